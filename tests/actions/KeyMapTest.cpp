/*
 * Checks the table of keys and the mapping between its Mac key codes and Linux evdev codes. The
 * first tests pin the table and its labels; later ones walk the same table through the map in both
 * directions, so that a table key without a mapping fails here. The last test pins the order of
 * the modifiers.
 */
#include "actions/KeyMap.h"
#include "core/KeyTable.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <set>

namespace pm {
namespace {

TEST(KeyTable, HasSixtyEightDistinctKeysInFiveGroupsInOrder)
{
    const auto groups = keyGroups();
    ASSERT_EQ(groups.size(), 5u);
    const std::pair<const char*, std::size_t> expected[]
        = {{"Letters", 26}, {"Digits", 10}, {"Function", 12}, {"Keys", 9}, {"Punctuation", 11}};
    // Runs through 0, 26, 36, 48 and 57 and ends at 68; each group must be a view into the one
    // array, not a copy.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].title, QString::fromUtf8(expected[i].first));
        ASSERT_EQ(groups[i].options.size(), expected[i].second);
        // all() is the groups joined, so the sections and the lookup agree.
        EXPECT_EQ(groups[i].options.data(), KeyOption::all().data() + offset);
        offset += expected[i].second;
    }
    EXPECT_EQ(KeyOption::all().size(), 68u);
    // A set drops repeats, so 68 entries mean that no two keys share a code.
    std::set<std::uint16_t> codes;
    for (const KeyOption& k : KeyOption::all())
        codes.insert(k.code);
    EXPECT_EQ(codes.size(), 68u);
    EXPECT_EQ(KeyOption::letters().front(), (KeyOption{QStringLiteral("A"), 0}));
    EXPECT_EQ(KeyOption::punctuation().back(), (KeyOption{QStringLiteral("="), 24}));
}

TEST(KeyTable, Labels)
{
    struct Case {
        std::uint16_t code;
        const char* label;
    };
    // How the modifiers are named with them: tests/editor/WidgetLogicTest.cpp.
    const Case cases[]
        = {{0, "A"}, {51, "Delete"}, {123, "\u2190"}, {200, "#200"}, {20, "3"}, {53, "Esc"}, {42, "\\"}, {50, "`"}};
    // A code outside the table falls back to its number, as 200 does with "#200".
    for (const Case& c : cases)
        EXPECT_EQ(keyLabel(c.code), QString::fromUtf8(c.label)) << c.code;
}

TEST(KeyMap, EveryTableKeyHasItsOwnLinuxKey)
{
    std::set<int> seen;
    for (const KeyOption& k : KeyOption::all()) {
        const auto evdev = keymap::evdevForMacKey(k.code);
        ASSERT_TRUE(evdev.has_value()) << k.label.toStdString();
        EXPECT_TRUE(seen.insert(*evdev).second) << k.label.toStdString() << " shares a key";
        // X keycodes are evdev codes plus 8 and end at 255, so 247 is the highest evdev code that
        // fits.
        EXPECT_LE(*evdev + 8, 255) << "outside the X keycode range";
    }
}

TEST(KeyMap, MapsByPhysicalPosition)
{
    const std::pair<std::uint16_t, int> cases[] = {{0, KEY_A}, {6, KEY_Z}, {12, KEY_Q}, {13, KEY_W}, {16, KEY_Y},
        {18, KEY_1}, {29, KEY_0}, {27, KEY_MINUS}, {24, KEY_EQUAL}, {33, KEY_LEFTBRACE}, {30, KEY_RIGHTBRACE},
        {50, KEY_GRAVE}, {10, KEY_102ND}, {51, KEY_BACKSPACE}, {117, KEY_DELETE}, {36, KEY_ENTER}, {76, KEY_KPENTER},
        {53, KEY_ESC}, {122, KEY_F1}, {111, KEY_F12}, {105, KEY_F13}, {123, KEY_LEFT}, {126, KEY_UP},
        {55, KEY_LEFTMETA}, {54, KEY_RIGHTMETA}, {58, KEY_LEFTALT}, {59, KEY_LEFTCTRL}, {114, KEY_INSERT}};
    // An empty optional never equals a plain number, so a missing mapping fails here as well as a
    // wrong one.
    for (const auto& [mac, evdev] : cases)
        EXPECT_EQ(keymap::evdevForMacKey(mac), evdev) << "mac key " << mac;
}

TEST(KeyMap, UnassignedCodesAndFunctionHaveNoKey)
{
    // 63 is the Function key; 0xffff is the largest code the type can hold.
    for (std::uint16_t code : {63, 66, 68, 70, 77, 108, 112, 127, 200, 0xffff})
        EXPECT_FALSE(keymap::evdevForMacKey(code).has_value()) << code;
}

TEST(KeyMap, EveryKeyMapsBackToItsOwnCode)
{
    // What the shortcut recorder reads from a pressed key is what the poster
    // and the global grab turn back into that key.
    for (const KeyOption& k : KeyOption::all()) {
        const auto evdev = keymap::evdevForMacKey(k.code);
        ASSERT_TRUE(evdev.has_value()) << k.label.toStdString();
        EXPECT_EQ(keymap::macKeyForEvdev(*evdev), k.code) << k.label.toStdString();
    }
    // Every Linux key of the map goes back to a code at that same key.
    for (int evdev = 1; evdev < 256; ++evdev) {
        // The range also covers keys without a Mac code, which are skipped. For the rest, the
        // reverse map must not name a code that leads to a different key.
        const auto mac = keymap::macKeyForEvdev(evdev);
        if (mac) {
            EXPECT_EQ(keymap::evdevForMacKey(*mac), evdev) << "evdev " << evdev;
        }
    }
    EXPECT_EQ(keymap::macKeyForEvdev(KEY_KPENTER), 76);
    // Includes values below and above the range walked in the loop.
    for (int evdev : {0, -1, KEY_FN, KEY_PRINT, 4000})
        EXPECT_FALSE(keymap::macKeyForEvdev(evdev).has_value()) << evdev;
}

TEST(KeyMap, ModifiersPressInTheStoredOrder)
{
    const auto mods = keymap::modifierKeys();
    ASSERT_EQ(mods.size(), 5u);
    // Function keeps its place with -1, meaning no key. The poster presses in this order and
    // releases in reverse.
    const std::pair<ModifierSet, int> expected[] = {{ModifierSet::control(), KEY_LEFTCTRL},
        {ModifierSet::option(), KEY_LEFTALT}, {ModifierSet::shift(), KEY_LEFTSHIFT},
        {ModifierSet::command(), KEY_LEFTMETA}, {ModifierSet::function(), -1}};
    for (std::size_t i = 0; i < mods.size(); ++i) {
        EXPECT_EQ(mods[i].member, expected[i].first);
        EXPECT_EQ(mods[i].evdevCode, expected[i].second);
    }
}

} // namespace
} // namespace pm
