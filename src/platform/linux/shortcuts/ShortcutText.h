#pragma once

#include "base/HotKey.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace pm::shortcuts {

// The evdev code of the key at a stored key code's place (the caller brings
// the table: the stored codes are the other platform's).
using EvdevForKey = std::function<std::optional<int>(std::uint16_t keyCode)>;

// A stored combination as a desktop names it: its key's keysym on the
// session's keyboard layout ("p", "F5") and its modifiers.
struct ShortcutText {
    QString keysym;
    bool control = false, alt = false, shift = false, super = false;

    // "CTRL+ALT+p", the GlobalShortcuts portal's preferred trigger.
    QString portalTrigger() const;
    // "<Control><Alt>p", as GNOME's key bindings store it.
    QString gtkAccelerator() const;
    // "Ctrl+Mod1+p", as sway's bindsym takes it.
    QString swayBinding() const;
    // Qt's key code with its modifier bits (Ctrl+Alt+P), as KDE's global
    // shortcuts store it; 0 where Qt has no name for the key.
    int qtKeyCode() const;

private:
    // The held modifiers by these names, in this order.
    QStringList modifiers(const char* control, const char* alt, const char* shift, const char* super) const;
};

// None for a key this host has no code or keysym for.
std::optional<ShortcutText> shortcutText(const HotKey& hotKey, const EvdevForKey& evdevForKey);

} // namespace pm::shortcuts
