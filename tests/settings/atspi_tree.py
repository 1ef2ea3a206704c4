#!/usr/bin/env python3
"""Lists a program's windows as a screen reader reads them over AT-SPI.

Usage: atspi_tree.py PID
One line per object shown on screen: depth, role, name, states (tab-separated).
"""
import sys
import time

import pyatspi


def find_app(pid, limit_s=20.0):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:  # an application that left while we looked
                continue
        time.sleep(0.2)
    return None


def states_of(node):
    state = node.getState()
    flags = []
    for name, value in (("checked", pyatspi.STATE_CHECKED), ("selected", pyatspi.STATE_SELECTED),
                        ("focusable", pyatspi.STATE_FOCUSABLE), ("focused", pyatspi.STATE_FOCUSED)):
        if state.contains(value):
            flags.append(name)
    return flags, state.contains(pyatspi.STATE_SHOWING)


def walk(node, depth, out):
    flags, showing = states_of(node)
    if depth > 1 and not showing:
        return
    name = (node.name or "").replace("\t", " ").replace("\n", " ")
    out.append(f"{depth}\t{node.getRoleName()}\t{name}\t{','.join(flags)}")
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    app = find_app(int(sys.argv[1]))
    if app is None:
        print("no such application on the accessibility bus", file=sys.stderr)
        return 2
    out = []
    walk(app, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
