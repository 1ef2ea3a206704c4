#!/usr/bin/env python3
"""Reads a program's windows as a screen reader does, over AT-SPI.

Usage: atspi_tree.py PID
    One line per object shown on screen: depth, role, name, states,
    description, value (tab-separated).
Usage: atspi_tree.py --listen PID
    Listens to the events a screen reader acts on (focus, names,
    descriptions, values, objects shown) and prints "ready". Then reads
    commands on stdin, each answered by lines and a line "end":
      walk    the tree as above
      events  the events since the last "events": type, role, name, detail,
              and what a screen reader would say for it (a notification's
              labels, else the description or value)
      key K   presses and releases the key K (Tab, Return, space), as the
              screen reader's registry posts keys
    It ends when stdin closes.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

KEYSYMS = {"Tab": 0xFF09, "Return": 0xFF0D, "space": 0x20}
LISTENED = ("object:state-changed:focused", "object:state-changed:showing",
            "object:property-change:accessible-name", "object:property-change:accessible-description",
            "object:property-change:accessible-value")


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


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def states_of(node):
    state = node.getState()
    flags = []
    for name, value in (("checked", pyatspi.STATE_CHECKED), ("selected", pyatspi.STATE_SELECTED),
                        ("focusable", pyatspi.STATE_FOCUSABLE), ("focused", pyatspi.STATE_FOCUSED)):
        if state.contains(value):
            flags.append(name)
    return flags, state.contains(pyatspi.STATE_SHOWING)


def value_of(node):
    try:
        return str(node.queryValue().currentValue)
    except Exception:  # no value interface
        return ""


def walk(node, depth, out):
    flags, showing = states_of(node)
    if depth > 1 and not showing:
        return
    out.append(f"{depth}\t{node.getRoleName()}\t{clean(node.name)}\t{','.join(flags)}\t"
               f"{clean(node.description)}\t{value_of(node)}")
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def labels_under(node):
    """The words of the labels under `node`, as a screen reader says a notification."""
    words = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_LABEL and child.name:
            words.append(child.name)
        words.extend(labels_under(child))
    return words


class Listener:
    def __init__(self, pid):
        self.pid = pid
        self.events = []

    def on_event(self, event):
        try:
            source = event.source
            if source.get_process_id() != self.pid:
                return
            role = source.getRoleName()
            if event.type.startswith("object:state-changed:showing"):
                said = " ".join(labels_under(source)) if source.getRole() == pyatspi.ROLE_NOTIFICATION else ""
            elif event.type.endswith("accessible-value"):
                said = value_of(source)
            else:
                said = source.description or ""
            self.events.append(f"{event.type}\t{role}\t{clean(source.name)}\t{event.detail1}\t{clean(said)}")
        except Exception as error:  # an object gone before we asked
            self.events.append(f"gone\t\t{clean(str(error))}\t0\t")

    def on_command(self, app, line):
        command = line.strip()
        if command == "walk":
            out = []
            walk(app, 0, out)
            print("\n".join(out))
        elif command == "events":
            print("\n".join(self.events))
            self.events = []
        elif command.startswith("key "):
            pyatspi.Registry.generateKeyboardEvent(KEYSYMS[command[4:]], None, pyatspi.KEY_SYM)
        print("end", flush=True)


def listen(pid):
    app = find_app(pid)
    if app is None:
        print("no such application on the accessibility bus", file=sys.stderr)
        return 2
    listener = Listener(pid)
    pyatspi.Registry.registerEventListener(listener.on_event, *LISTENED)

    def on_stdin(channel, condition):
        line = sys.stdin.readline()
        if not line:
            pyatspi.Registry.stop()
            return False
        listener.on_command(app, line)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_stdin)
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


def main():
    if sys.argv[1] == "--listen":
        return listen(int(sys.argv[2]))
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
