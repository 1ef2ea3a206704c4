#pragma once

#include "actions/ActionTexts.h"
#include "core/Action.h"
#include "core/Commands.h"
#include "editor/ActionKind.h"

#include <QString>

namespace pm {

// What of the commands the pickers offer this desktop can do. A command it
// lacks is still shown, marked with why, and a stored step keeps it.
struct DesktopCommands {
    QString desktop; // an XDG_CURRENT_DESKTOP value: picks the desktop's chords
    bool hasShortcutsTool = true; // the `shortcuts` tool is on PATH
    // Why the session's windows are out of reach (GNOME on Wayland); empty
    // where the window manager can be asked.
    QString windowsUnreachable;

    // The running session's.
    static DesktopCommands current();

    // Why this desktop cannot do it; empty when it can.
    QString missing(WindowAction action) const;
    QString missing(SystemAction action) const;
    QString missing(ActionKind kind) const;
    // Why this desktop cannot run the action, by the checks above (the first
    // step of a macro that it cannot run); empty when it can.
    QString missing(const Action& action) const;

    // The window command a new window step starts with: the original
    // default where the desktop has it, else the first it has.
    WindowAction defaultWindowAction() const;
};

} // namespace pm
