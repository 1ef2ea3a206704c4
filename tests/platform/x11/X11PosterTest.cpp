#include "actions/KeyMap.h"
#include "actions/RealCGEventPoster.h"
#include "core/KeyTable.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/Xlib.h"
#include "support/KeyRecorder.h"
#include "support/X11TestEnv.h"

#include <gtest/gtest.h>

#include <map>

namespace pm {
namespace {

using test::KeyRecorder;
using Event = KeyRecorder::Event;

class X11Poster : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::haveX11Desktop());
        ASSERT_TRUE(recorder.ok()) << "XRecord is not available on this display";
        ASSERT_TRUE(poster.isTrusted());
        recorder.drain();
        recorder.clear();
    }
    void TearDown() override { EXPECT_EQ(recorder.keysDown(), std::vector<int>{}) << "a key stayed pressed"; }

    static int keycodeOf(std::uint16_t macKey) { return *keymap::evdevForMacKey(macKey) + 8; }
    std::string keysymName(int keycode) const
    {
        const char* name = XKeysymToString(recorder.keysymOf(keycode));
        return name ? name : "NoSymbol";
    }

    KeyRecorder recorder;
    RealCGEventPoster poster{x11::makeXTestKeyInjector()};
};

// What each key of the table types on the US layout of the test display.
const std::map<QString, const char*>& expectedKeysyms()
{
    static const std::map<QString, const char*> m = [] {
        std::map<QString, const char*> t{{"Space", "space"}, {"Return", "Return"}, {"Tab", "Tab"}, {"Esc", "Escape"},
            {"Delete", "BackSpace"}, {"\u2190", "Left"}, {"\u2192", "Right"}, {"\u2193", "Down"}, {"\u2191", "Up"},
            {",", "comma"}, {".", "period"}, {"/", "slash"}, {";", "semicolon"}, {"'", "apostrophe"},
            {"[", "bracketleft"}, {"]", "bracketright"}, {"\\", "backslash"}, {"`", "grave"}, {"-", "minus"},
            {"=", "equal"}};
        static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
            "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
        for (int i = 0; i < 26; ++i)
            t[QString(QChar('A' + i))] = letters[i];
        static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int i = 0; i < 10; ++i)
            t[QString::number(i)] = digits[i];
        static const char* fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
        for (int i = 0; i < 12; ++i)
            t[QStringLiteral("F%1").arg(i + 1)] = fkeys[i];
        return t;
    }();
    return m;
}

TEST_F(X11Poster, EveryKeyOfTheTableArrivesAsItsKey)
{
    for (const KeyOption& key : KeyOption::all()) {
        SCOPED_TRACE(key.label.toStdString());
        recorder.clear();
        ASSERT_TRUE(poster.post(key.code, {}).isSuccess());
        const auto events = recorder.waitFor(2);
        const int kc = keycodeOf(key.code);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].press && events[0].keycode == kc);
        EXPECT_TRUE(!events[1].press && events[1].keycode == kc);
        EXPECT_EQ(keysymName(kc), expectedKeysyms().at(key.label));
    }
}

TEST_F(X11Poster, EveryModifierCombinationArrivesPressedAroundTheKey)
{
    struct Mod {
        ModifierSet member;
        const char* keysym;
        unsigned mask;
    };
    // Pressing order; X sees Super as Mod4 and Alt as Mod1.
    const Mod mods[] = {{ModifierSet::control(), "Control_L", ControlMask}, {ModifierSet::option(), "Alt_L", Mod1Mask},
        {ModifierSet::shift(), "Shift_L", ShiftMask}, {ModifierSet::command(), "Super_L", Mod4Mask}};
    const int key = keycodeOf(0); // A
    // Bit 4 adds Function, which has no key here and must not change what arrives.
    for (int bits = 0; bits < 32; ++bits) {
        SCOPED_TRACE(bits);
        ModifierSet set;
        std::vector<Event> expected;
        std::vector<Event> releases;
        unsigned state = 0;
        for (int i = 0; i < 4; ++i) {
            if (!(bits & (1 << i)))
                continue;
            set.insert(mods[i].member);
            const int kc = recorder.keycodeOf(mods[i].keysym);
            expected.push_back({true, kc, state, {}});
            state |= mods[i].mask;
            releases.insert(releases.begin(), {false, kc, 0, {}});
        }
        if (bits & 16)
            set.insert(ModifierSet::function());
        expected.push_back({true, key, state, {}});
        expected.push_back({false, key, state, {}});
        // Each release carries the state of the modifiers still down.
        unsigned left = state;
        for (Event& e : releases) {
            e.state = left;
            for (const Mod& m : mods)
                if (keysymName(e.keycode) == m.keysym)
                    left &= ~m.mask;
        }
        expected.insert(expected.end(), releases.begin(), releases.end());

        recorder.clear();
        ASSERT_TRUE(poster.post(0, set).isSuccess());
        const auto events = recorder.waitFor(expected.size());
        EXPECT_EQ(events, expected);
    }
}

TEST_F(X11Poster, NothingIsPressedWhenAKeyCannotBePosted)
{
    struct Case {
        const char* name;
        std::uint16_t keyCode;
        ModifierSet modifiers;
    };
    const Case cases[] = {
        {"a code without a key", 200, ModifierSet{ModifierSet::command(), ModifierSet::shift()}},
        {"the Function key", 63, ModifierSet::control()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        EXPECT_FALSE(poster.post(c.keyCode, c.modifiers).isSuccess());
        EXPECT_EQ(recorder.drain(), std::vector<Event>{});
        EXPECT_EQ(recorder.keysDown(), std::vector<int>{});
    }
}

TEST_F(X11Poster, DesktopChordsArriveAsTheirKeysyms)
{
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"Super+L", {"Super_L", "l"}},
        {"Print", {"Print"}},
        {"Shift+Print", {"Shift_L", "Print"}},
        {"Ctrl+Alt+Delete", {"Control_L", "Alt_L", "Delete"}},
        {"XF86AudioPlay", {"XF86AudioPlay"}},
        {"XF86AudioNext", {"XF86AudioNext"}},
        {"XF86AudioPrev", {"XF86AudioPrev"}},
    };
    for (const auto& [chord, keysyms] : cases) {
        SCOPED_TRACE(chord);
        recorder.clear();
        ASSERT_TRUE(poster.postChord(QString::fromUtf8(chord)).isSuccess());
        const auto events = recorder.waitFor(keysyms.size() * 2);
        ASSERT_EQ(events.size(), keysyms.size() * 2);
        for (std::size_t i = 0; i < keysyms.size(); ++i) {
            EXPECT_TRUE(events[i].press);
            EXPECT_EQ(keysymName(events[i].keycode), keysyms[i]);
            EXPECT_FALSE(events[events.size() - 1 - i].press);
            EXPECT_EQ(events[events.size() - 1 - i].keycode, events[i].keycode);
        }
    }
    recorder.clear();
    EXPECT_FALSE(poster.postChord(QStringLiteral("Super+NoSuchKey")).isSuccess());
    EXPECT_EQ(recorder.drain(), std::vector<Event>{});
}

} // namespace
} // namespace pm
