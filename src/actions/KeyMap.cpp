/*
 * Translates between macOS virtual key codes and Linux evdev codes, and lists the modifiers with
 * the keys that press them. One table, filled at compile time and indexed by the macOS code,
 * serves both directions: the forward lookup reads one entry, the inverse searches the whole
 * table. Zero marks a macOS code without a key, so both lookups must keep it from passing as a
 * real evdev code.
 */
#include "actions/KeyMap.h"

#include <array>
#include <linux/input-event-codes.h>

namespace pm::keymap {
namespace {

// Index: macOS virtual key code; value: evdev code, 0 for none. Physical
// position decides, so the ISO section key is KEY_102ND and Help (where a PC
// keyboard has Insert) is KEY_INSERT.
constexpr std::array<std::uint16_t, 127> macToEvdev = [] {
    // Value initialisation leaves each index not set below at 0, the mark for no key; 66 and 77
    // stay that way.
    std::array<std::uint16_t, 127> m{};
    // The table is built during constant evaluation, so an index above 126 stops compilation
    // instead of writing past the array.
    auto set = [&m](int mac, int evdev) { m[static_cast<std::size_t>(mac)] = static_cast<std::uint16_t>(evdev); };
    set(0, KEY_A), set(1, KEY_S), set(2, KEY_D), set(3, KEY_F), set(4, KEY_H), set(5, KEY_G), set(6, KEY_Z);
    set(7, KEY_X), set(8, KEY_C), set(9, KEY_V), set(10, KEY_102ND), set(11, KEY_B), set(12, KEY_Q);
    set(13, KEY_W), set(14, KEY_E), set(15, KEY_R), set(16, KEY_Y), set(17, KEY_T), set(18, KEY_1);
    set(19, KEY_2), set(20, KEY_3), set(21, KEY_4), set(22, KEY_6), set(23, KEY_5), set(24, KEY_EQUAL);
    set(25, KEY_9), set(26, KEY_7), set(27, KEY_MINUS), set(28, KEY_8), set(29, KEY_0);
    set(30, KEY_RIGHTBRACE), set(31, KEY_O), set(32, KEY_U), set(33, KEY_LEFTBRACE), set(34, KEY_I);
    set(35, KEY_P), set(36, KEY_ENTER), set(37, KEY_L), set(38, KEY_J), set(39, KEY_APOSTROPHE), set(40, KEY_K);
    set(41, KEY_SEMICOLON), set(42, KEY_BACKSLASH), set(43, KEY_COMMA), set(44, KEY_SLASH), set(45, KEY_N);
    set(46, KEY_M), set(47, KEY_DOT), set(48, KEY_TAB), set(49, KEY_SPACE), set(50, KEY_GRAVE);
    set(51, KEY_BACKSPACE), set(52, KEY_KPENTER), set(53, KEY_ESC), set(54, KEY_RIGHTMETA);
    set(55, KEY_LEFTMETA), set(56, KEY_LEFTSHIFT), set(57, KEY_CAPSLOCK), set(58, KEY_LEFTALT);
    set(59, KEY_LEFTCTRL), set(60, KEY_RIGHTSHIFT), set(61, KEY_RIGHTALT), set(62, KEY_RIGHTCTRL);
    // 63 Function: KEY_FN is beyond the X keycode range, so it stays unmapped.
    set(64, KEY_F17), set(65, KEY_KPDOT), set(67, KEY_KPASTERISK), set(69, KEY_KPPLUS), set(71, KEY_NUMLOCK);
    set(72, KEY_VOLUMEUP), set(73, KEY_VOLUMEDOWN), set(74, KEY_MUTE), set(75, KEY_KPSLASH);
    set(76, KEY_KPENTER), set(78, KEY_KPMINUS), set(79, KEY_F18), set(80, KEY_F19), set(81, KEY_KPEQUAL);
    set(82, KEY_KP0), set(83, KEY_KP1), set(84, KEY_KP2), set(85, KEY_KP3), set(86, KEY_KP4), set(87, KEY_KP5);
    set(88, KEY_KP6), set(89, KEY_KP7), set(90, KEY_F20), set(91, KEY_KP8), set(92, KEY_KP9), set(93, KEY_YEN);
    set(94, KEY_RO), set(95, KEY_KPJPCOMMA), set(96, KEY_F5), set(97, KEY_F6), set(98, KEY_F7), set(99, KEY_F3);
    set(100, KEY_F8), set(101, KEY_F9), set(102, KEY_HANJA), set(103, KEY_F11), set(104, KEY_HANGEUL);
    set(105, KEY_F13), set(106, KEY_F16), set(107, KEY_F14), set(109, KEY_F10), set(110, KEY_COMPOSE);
    set(111, KEY_F12), set(113, KEY_F15), set(114, KEY_INSERT), set(115, KEY_HOME), set(116, KEY_PAGEUP);
    set(117, KEY_DELETE), set(118, KEY_F4), set(119, KEY_END), set(120, KEY_F2), set(121, KEY_PAGEDOWN);
    set(122, KEY_F1), set(123, KEY_LEFT), set(124, KEY_RIGHT), set(125, KEY_DOWN), set(126, KEY_UP);
    return m;
}();

constexpr std::array<ModifierKey, 5> modifiers{{
    {ModifierSet::control(), KEY_LEFTCTRL},
    {ModifierSet::option(), KEY_LEFTALT},
    {ModifierSet::shift(), KEY_LEFTSHIFT},
    {ModifierSet::command(), KEY_LEFTMETA},
    {ModifierSet::function(), -1},
}};

} // namespace

std::optional<int> evdevForMacKey(std::uint16_t macKeyCode)
{
    // The size test must come first: it keeps a code such as 200 from indexing past the last
    // entry, 126.
    if (macKeyCode >= macToEvdev.size() || macToEvdev[macKeyCode] == 0)
        return std::nullopt;
    return macToEvdev[macKeyCode];
}

// KEY_A yields 0, which is a valid macOS code, so callers must test whether the optional holds a
// value, not whether the number is non-zero.
std::optional<std::uint16_t> macKeyForEvdev(int evdevCode)
{
    // Without this test, 0 would match the unset entries and come back as macOS code 112, the last
    // gap in the table.
    if (evdevCode <= 0)
        return std::nullopt;
    std::optional<std::uint16_t> found;
    for (std::size_t mac = 0; mac < macToEvdev.size(); ++mac)
        if (macToEvdev[mac] == evdevCode)
            found = static_cast<std::uint16_t>(mac); // the last one: the keypad's Enter is 76, not 52
    return found;
}

// The span refers to a constant with static storage, so it stays valid for as long as a caller
// keeps it.
std::span<const ModifierKey> modifierKeys() { return modifiers; }

} // namespace pm::keymap
