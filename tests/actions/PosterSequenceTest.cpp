/*
 * Runs the key event poster against a keyboard held in memory and compares the sequence of presses
 * and releases. Each case gets a fresh fixture, sets the faults it wants on the keyboard, posts
 * one shortcut or chord and reads the log. The log keeps two views, the calls in order and the
 * keys the server would still hold, so that a release that was sent but lost shows up. After a
 * fault no key may stay down, unless the key state cannot be asked for.
 */
#include "actions/RealCGEventPoster.h"
#include "platform/Keyboard.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <map>
#include <set>

namespace pm {
namespace {

// A keyboard that logs presses and releases and can be told to fail.
struct FakeKeyboard final : KeyInjector {
    // Lives in the fixture, not in the keyboard, because the poster owns the keyboard.
    struct Log {
        std::vector<std::pair<char, int>> events; // '+' press, '-' release
        std::set<int> down; // as the server holds them
        int flushes = 0;
        int stateQueries = 0;
    };
    explicit FakeKeyboard(Log& log) : log(log) {}

    bool canPostEvents() override { return trusted; }
    QString unavailableReason() override { return trusted ? QString() : QStringLiteral("no keyboard here"); }
    Result<int> codeForKeysym(const QString& name) override
    {
        auto it = keysyms.find(name);
        if (it == keysyms.end())
            return Result<int>::failure(QStringLiteral("Unknown key name \"%1\"").arg(name));
        return it->second;
    }
    // Refuses without logging, so an empty log shows that the check came before any press.
    Status checkCode(int code) override
    {
        return refused.contains(code) ? failed(QStringLiteral("key %1 refused").arg(code)) : succeeded();
    }
    // A press that fails is still logged and still marks the key as down: the server may have
    // taken it, so the poster has to release that key too.
    Status press(int code) override
    {
        log.events.push_back({'+', code});
        log.down.insert(code);
        return failPress == code ? failed(QStringLiteral("press failed")) : succeeded();
    }
    Status release(int code) override
    {
        log.events.push_back({'-', code});
        // Each failing release uses up one of the failures set for its code and leaves the key
        // down; with 2 set, the third try gets through.
        if (auto it = failReleases.find(code); it != failReleases.end() && it->second > 0) {
            --it->second;
            return failed(QStringLiteral("release failed"));
        }
        if (releasesWaitForFlush)
            unsent.insert(code);
        else
            log.down.erase(code);
        return succeeded();
    }
    Status flush() override
    {
        ++log.flushes;
        // Counts down by one per flush: with 2 the first succeeds and the second fails; with 0 it
        // goes negative and none fails.
        const bool fails = failFlush-- == 1;
        // A flush that fails loses what it carried.
        if (!fails)
            for (int code : unsent)
                log.down.erase(code);
        // Cleared after a failed flush too, so lost releases take effect only if they are sent
        // again.
        unsent.clear();
        return fails ? failed(QStringLiteral("server said no")) : succeeded();
    }
    Result<bool> isDown(int code) override
    {
        // Falls back to the interface's own answer and counts no query.
        if (!knowsKeyState)
            return KeyInjector::isDown(code);
        ++log.stateQueries;
        return log.down.contains(code);
    }

    Log& log;
    bool trusted = true;
    std::set<int> refused;
    int failPress = -1;
    int failFlush = 0; // fail the n-th flush from now
    std::map<int, int> failReleases; // code: how many of its releases fail
    bool releasesWaitForFlush = false; // a release reaches the server only with a flush that succeeds
    bool knowsKeyState = true;
    std::set<int> unsent;
    std::map<QString, int> keysyms{{"Super_L", KEY_LEFTMETA}, {"Shift_L", KEY_LEFTSHIFT}, {"Control_L", KEY_LEFTCTRL},
        {"Alt_L", KEY_LEFTALT}, {"l", KEY_L}, {"Print", KEY_SYSRQ}, {"XF86AudioPlay", KEY_PLAYPAUSE}};
};

struct Fixture {
    // Declared first so that it exists before the keyboard that refers to it and outlives the
    // poster.
    FakeKeyboard::Log log;
    // Owned by the poster; the raw pointer lets a test set faults and is valid as long as the
    // poster lives.
    FakeKeyboard* keyboard;
    RealCGEventPoster poster;
    Fixture() : keyboard(new FakeKeyboard(log)), poster(std::unique_ptr<KeyInjector>(keyboard)) {}
};

using Events = std::vector<std::pair<char, int>>;

// Gives an empty string for success, and also for an error of another kind than Unknown.
QString errorText(const ActionResult& r)
{
    const auto* unknown = r.error ? r.error->as<action_errors::Unknown>() : nullptr;
    return unknown ? unknown->message : QString();
}

TEST(RealCGEventPoster, PressesModifiersInOrderAndReleasesInReverse)
{
    struct Case {
        ModifierSet modifiers;
        Events expected;
    };
    const int w = KEY_W;
    // 15 sets the four modifiers that have a key and 31 adds Function, so both give the same
    // events.
    const Case cases[] = {
        {{}, {{'+', w}, {'-', w}}},
        {ModifierSet{ModifierSet::command(), ModifierSet::shift()},
            {{'+', KEY_LEFTSHIFT}, {'+', KEY_LEFTMETA}, {'+', w}, {'-', w}, {'-', KEY_LEFTMETA}, {'-', KEY_LEFTSHIFT}}},
        {ModifierSet(15),
            {{'+', KEY_LEFTCTRL}, {'+', KEY_LEFTALT}, {'+', KEY_LEFTSHIFT}, {'+', KEY_LEFTMETA}, {'+', w}, {'-', w},
                {'-', KEY_LEFTMETA}, {'-', KEY_LEFTSHIFT}, {'-', KEY_LEFTALT}, {'-', KEY_LEFTCTRL}}},
        // Bits beyond the five members mean nothing here and are left alone.
        {ModifierSet(64 | 4), {{'+', KEY_LEFTCTRL}, {'+', w}, {'-', w}, {'-', KEY_LEFTCTRL}}},
        // Function has no key here; the rest of the chord is posted.
        {ModifierSet{ModifierSet::command(), ModifierSet::function()},
            {{'+', KEY_LEFTMETA}, {'+', w}, {'-', w}, {'-', KEY_LEFTMETA}}},
        {ModifierSet::function(), {{'+', w}, {'-', w}}},
        {ModifierSet(31),
            {{'+', KEY_LEFTCTRL}, {'+', KEY_LEFTALT}, {'+', KEY_LEFTSHIFT}, {'+', KEY_LEFTMETA}, {'+', w}, {'-', w},
                {'-', KEY_LEFTMETA}, {'-', KEY_LEFTSHIFT}, {'-', KEY_LEFTALT}, {'-', KEY_LEFTCTRL}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers.rawValue);
        Fixture f;
        EXPECT_TRUE(f.poster.post(13, c.modifiers).isSuccess());
        EXPECT_EQ(f.log.events, c.expected);
        // The press needs a flush of its own; with one flush for everything, press and release
        // would reach the server together.
        EXPECT_GE(f.log.flushes, 2) << "the key down is delivered before the gap";
    }
}

TEST(RealCGEventPoster, RefusesBeforePressingAnything)
{
    struct Case {
        const char* name;
        std::uint16_t keyCode;
        ModifierSet modifiers;
        std::function<void(FakeKeyboard&)> setup;
        const char* text;
    };
    // In the refused-modifier case Control would be accepted and still must not be pressed: the
    // checks come before the first press. A refused key gets its key code in the text, a refused
    // modifier does not.
    const Case cases[] = {
        {"unmapped code", 200, ModifierSet::command(), {}, "Key code 200 has no key on this desktop"},
        {"Function key itself", 63, {}, {}, "Key code 63 has no key on this desktop"},
        {"untrusted", 0, ModifierSet::command(), [](FakeKeyboard& k) { k.trusted = false; }, "no keyboard here"},
        {"modifier refused", 0, ModifierSet{ModifierSet::control(), ModifierSet::shift()},
            [](FakeKeyboard& k) { k.refused.insert(KEY_LEFTSHIFT); }, "key 42 refused"},
        {"key refused", 0, ModifierSet::control(), [](FakeKeyboard& k) { k.refused.insert(KEY_A); },
            "Key code 0: key 30 refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.setup)
            c.setup(*f.keyboard);
        const ActionResult r = f.poster.post(c.keyCode, c.modifiers);
        EXPECT_EQ(errorText(r), QString::fromUtf8(c.text));
        EXPECT_TRUE(f.log.events.empty());
    }
}

TEST(RealCGEventPoster, ReleasesEverythingPressedWhenPostingFails)
{
    struct Case {
        const char* name;
        std::function<void(FakeKeyboard&)> setup;
        const char* text;
    };
    // Control and Alt go down before T. When Alt's press fails, Alt itself still has to be
    // released, and before Control.
    const Case cases[] = {
        {"the key's press fails", [](FakeKeyboard& k) { k.failPress = KEY_T; }, "press failed"},
        {"a modifier's press fails", [](FakeKeyboard& k) { k.failPress = KEY_LEFTALT; }, "press failed"},
        {"the server refuses the key down", [](FakeKeyboard& k) { k.failFlush = 1; }, "server said no"},
        {"the server refuses the releases", [](FakeKeyboard& k) { k.failFlush = 2; }, "server said no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.setup(*f.keyboard);
        const ActionResult r = f.poster.post(17, ModifierSet{ModifierSet::control(), ModifierSet::option()});
        EXPECT_EQ(errorText(r), QString::fromUtf8(c.text));
        EXPECT_TRUE(f.log.down.empty()) << "a key stayed pressed";
        // Releases run backwards from the last key pressed.
        std::vector<int> pressed, released;
        for (const auto& [kind, code] : f.log.events)
            (kind == '+' ? pressed : released).push_back(code);
        // Exact equality also rules out a second release of the same key, so repeating releases
        // without need fails here.
        EXPECT_EQ(released, std::vector<int>(pressed.rbegin(), pressed.rend()));
    }
}

// A release that fails, or that is lost on its way, still ends with no key
// held: failed releases are tried again, and after any fault the keys the
// server holds are released again.
TEST(RealCGEventPoster, AReleaseThatFailsIsRetriedUntilTheServerHoldsNoKey)
{
    struct Case {
        const char* name;
        std::function<void(FakeKeyboard&)> setup;
        const char* text; // empty: the shortcut succeeded
        bool keyStateAsked;
    };
    // A retry that succeeds is no fault, so the key state is asked for only in the cases with an
    // error text.
    const Case cases[] = {
        {"a modifier's release fails once", [](FakeKeyboard& k) { k.failReleases[KEY_LEFTCTRL] = 1; }, "", false},
        {"the key's release fails twice", [](FakeKeyboard& k) { k.failReleases[KEY_T] = 2; }, "", false},
        {"the flush carrying the releases fails",
            [](FakeKeyboard& k) {
                k.releasesWaitForFlush = true;
                // The first flush carries the key down and the second the releases. Losing the
                // second leaves Control, Alt and T held until they are released again.
                k.failFlush = 2;
            },
            "server said no", true},
        {"a press fails and the flush of its releases too",
            [](FakeKeyboard& k) {
                k.releasesWaitForFlush = true;
                k.failPress = KEY_T;
                // With the press failed there is no key down to deliver, so the first flush is
                // already that of the releases. The text stays "press failed": the earlier error
                // wins over that of the flush.
                k.failFlush = 1;
            },
            "press failed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.setup(*f.keyboard);
        const ActionResult r = f.poster.post(17, ModifierSet{ModifierSet::control(), ModifierSet::option()});
        EXPECT_EQ(errorText(r), QString::fromUtf8(c.text));
        EXPECT_TRUE(f.log.down.empty()) << "a key stayed held on the server";
        EXPECT_EQ(f.log.stateQueries > 0, c.keyStateAsked);
    }

    // Where the session cannot tell the key state, what could be sent is all.
    Fixture f;
    f.keyboard->knowsKeyState = false;
    // More failures than the poster makes tries, so it gives up with Alt still down.
    f.keyboard->failReleases[KEY_LEFTALT] = 99;
    const ActionResult r = f.poster.post(17, ModifierSet{ModifierSet::control(), ModifierSet::option()});
    EXPECT_EQ(errorText(r), QStringLiteral("release failed"));
    // Only Alt is left: a release that cannot be sent does not keep T and Control from being
    // released.
    EXPECT_EQ(f.log.down, std::set<int>{KEY_LEFTALT});
}

TEST(RealCGEventPoster, PostsNamedChords)
{
    struct Case {
        const char* chord;
        Events expected;
        const char* error;
    };
    // Super+L has to find the name l in lower case and adds no Shift. Super+Nonsense logs nothing,
    // so the key's name is looked up before Super is pressed.
    const Case cases[] = {
        {"Super+L", {{'+', KEY_LEFTMETA}, {'+', KEY_L}, {'-', KEY_L}, {'-', KEY_LEFTMETA}}, ""},
        {"Print", {{'+', KEY_SYSRQ}, {'-', KEY_SYSRQ}}, ""},
        {"Ctrl+Shift+Print",
            {{'+', KEY_LEFTCTRL}, {'+', KEY_LEFTSHIFT}, {'+', KEY_SYSRQ}, {'-', KEY_SYSRQ}, {'-', KEY_LEFTSHIFT},
                {'-', KEY_LEFTCTRL}},
            ""},
        {"XF86AudioPlay", {{'+', KEY_PLAYPAUSE}, {'-', KEY_PLAYPAUSE}}, ""},
        {"Super+Nonsense", {}, "Unknown key name \"Nonsense\""},
        {"Ctrl+", {}, "Not a key chord: \"Ctrl+\""},
        {"", {}, "Not a key chord: \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chord);
        Fixture f;
        const ActionResult r = f.poster.postChord(QString::fromUtf8(c.chord));
        EXPECT_EQ(errorText(r), QString::fromUtf8(c.error));
        EXPECT_EQ(f.log.events, c.expected);
    }
}

} // namespace
} // namespace pm
