#pragma once

#include "core/ModifierSet.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace pm::keymap {

// The Linux evdev code of the key at the same place as this macOS virtual
// key code on an ANSI/ISO/JIS keyboard; none for keys Linux has no code for
// in the X keycode range (Function) and for unassigned codes.
std::optional<int> evdevForMacKey(std::uint16_t macKeyCode);

// The inverse: the macOS virtual key code of the key at this evdev code's
// place (X keycode minus 8); none for a key without one. Where two codes
// share a key (Enter on the keypad), the keypad's own code.
std::optional<std::uint16_t> macKeyForEvdev(int evdevCode);

// A modifier of a stored shortcut with the key that presses it on Linux.
struct ModifierKey {
    ModifierSet member;
    int evdevCode; // -1: no key on this host; posting leaves it out
};
// In pressing order: control, option, shift, command, function.
std::span<const ModifierKey> modifierKeys();

} // namespace pm::keymap
