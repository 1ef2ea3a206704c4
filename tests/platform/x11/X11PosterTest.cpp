/*
 * Posts keys through XTest and compares them with the key events a recorder picks up from the X
 * server. The plain tests clear the recorder, post, wait for the expected number of events, then
 * check keycodes, order and modifier state. Later tests run a separate key posting program that is
 * killed, crashes or loses its server, and check which keys remain down or how it ends.
 * Throughout, no key may stay pressed after a test, as held keys belong to the server and would
 * leak into the next one.
 */
#include "actions/KeyMap.h"
#include "actions/RealCGEventPoster.h"
#include "core/KeyTable.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/Xlib.h"
#include "support/KeyRecorder.h"
#include "support/X11TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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
        // Takes in events still under way from earlier activity, then forgets them, so that counts
        // start from nothing.
        recorder.drain();
        recorder.clear();
    }
    void TearDown() override { EXPECT_EQ(recorder.keysDown(), std::vector<int>{}) << "a key stayed pressed"; }

    // X keycodes on an evdev keyboard are the kernel's codes plus 8: the A key is 30 there and 38
    // in X. The lookup result is dereferenced unchecked, so pass only keys that have a mapping.
    static int keycodeOf(std::uint16_t macKey) { return *keymap::evdevForMacKey(macKey) + 8; }
    std::string keysymName(int keycode) const
    {
        // XKeysymToString gives null for a keysym without a name, and a std::string must not be
        // built from null.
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
        // Labels are upper case while the keysyms are lower case, because the keys are posted
        // without Shift: label "A" expects "a".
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
    // Each key is posted without modifiers, so exactly two events are due: its press and its
    // release.
    for (const KeyOption& key : KeyOption::all()) {
        SCOPED_TRACE(key.label.toStdString());
        recorder.clear();
        ASSERT_TRUE(poster.post(key.code, {}).isSuccess());
        const auto events = recorder.waitFor(2);
        const int kc = keycodeOf(key.code);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].press && events[0].keycode == kc);
        EXPECT_TRUE(!events[1].press && events[1].keycode == kc);
        // The at() call throws for a label missing from the map, so a key added to the table needs
        // an entry in expectedKeysyms() too.
        EXPECT_EQ(keysymName(kc), expectedKeysyms().at(key.label));
    }
}

// Builds the expected events for each of the 32 subsets and compares whole sequences. X reports
// the modifier state as it was just before an event. For bits 5 (Control and Shift) that gives
// Control down with state 0, Shift down with 4, A down and up with 5, Shift up with 5 and Control
// up with 4.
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
            // Inserting at the front makes the release order the reverse of the pressing order.
            // The state 0 is only a placeholder, filled in once the full set is known.
            releases.insert(releases.begin(), {false, kc, 0, {}});
        }
        if (bits & 16)
            set.insert(ModifierSet::function());
        // The key's own press and release both see every chosen modifier down, as a key that is no
        // modifier does not alter the state.
        expected.push_back({true, key, state, {}});
        expected.push_back({false, key, state, {}});
        // Each release carries the state of the modifiers still down.
        unsigned left = state;
        for (Event& e : releases) {
            // The state is stored before this modifier's bit is taken out, because its own release
            // still reports it as down.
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

// Both cases ask for modifiers as well, so a poster that pressed those before finding out that the
// key has no mapping would leave events here.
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
        // There is no number of events to wait for, so drain() is used to collect whatever came.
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
        // One press and one release per key of the chord.
        const auto events = recorder.waitFor(keysyms.size() * 2);
        ASSERT_EQ(events.size(), keysyms.size() * 2);
        for (std::size_t i = 0; i < keysyms.size(); ++i) {
            EXPECT_TRUE(events[i].press);
            EXPECT_EQ(keysymName(events[i].keycode), keysyms[i]);
            // Releases mirror the presses. With three keys there are six events: event 0 presses
            // Control_L and event 5 releases it, 1 pairs with 4, and 2 with 3.
            EXPECT_FALSE(events[events.size() - 1 - i].press);
            EXPECT_EQ(events[events.size() - 1 - i].keycode, events[i].keycode);
        }
    }
    recorder.clear();
    // The first part of this chord is valid, so the empty recording shows that Super is not
    // pressed ahead of a key that cannot be resolved.
    EXPECT_FALSE(poster.postChord(QStringLiteral("Super+NoSuchKey")).isSuccess());
    EXPECT_EQ(recorder.drain(), std::vector<Event>{});
}

// A keyboard that is not XTest's, standing in for the one the user types
// on: the X server's own slave keyboard, pressed through XTest's device
// variant, which posts on the device it is given.
class UserKeyboard {
public:
    UserKeyboard() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
        // Stops at the first keyboard that opens. When there is none, m_device stays null and ok()
        // reports it, so key() must not be called before ok() has been checked.
        for (int i = 0; i < count && !m_device; ++i) {
            const QString name = QString::fromUtf8(devices[i].name);
            // The server also lists XTest's own slave keyboard, which has to be left out because
            // the poster's keys arrive on that one.
            if (devices[i].use == XISlaveKeyboard && !name.contains(QLatin1String("XTEST")))
                m_device = XOpenDevice(m_display, XID(devices[i].deviceid));
        }
        XIFreeDeviceInfo(devices);
    }
    ~UserKeyboard()
    {
        // The device is closed first because closing it needs the open connection.
        if (m_device)
            XCloseDevice(m_display, m_device);
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_device != nullptr; }
    void key(int keycode, bool down)
    {
        XTestFakeDeviceKeyEvent(m_display, m_device, unsigned(keycode), down, nullptr, 0, CurrentTime);
        // Waits until the server has handled the event, so the key is down or up by the time key()
        // returns.
        XSync(m_display, x11::xlibFalse);
    }

private:
    Display* m_display;
    XDevice* m_device = nullptr;
};

// Runs pm_key_posting_program in a mode until it says `word` (or ends).
std::unique_ptr<QProcess> startPostingProgram(const QStringList& arguments, const QByteArray& word)
{
    auto program = std::make_unique<QProcess>();
    // The program's error output goes straight to the test's own, leaving only standard output to
    // search for the word.
    program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program->start(QStringLiteral(PM_KEY_POSTING_PROGRAM), arguments);
    QByteArray out;
    // The word may arrive in pieces, so output is gathered until it is complete. The wait gives up
    // after ten seconds without output or when the program ends.
    while (!out.contains(word) && program->waitForReadyRead(10'000))
        out += program->readAllStandardOutput();
    // On failure the QProcess is destroyed here, which also kills a program that is still running.
    return out.contains(word) ? std::move(program) : nullptr;
}

// The keys a shortcut was holding when its program died, and one key the
// user holds on a real keyboard meanwhile.
class X11KeysLeftHeld : public X11Poster {
protected:
    void SetUp() override
    {
        X11Poster::SetUp();
        test::ensureApplication();
        ASSERT_TRUE(user.ok()) << "the display has no keyboard besides XTest's";
        for (const char* name : {"Control_L", "Alt_L", "Shift_L", "Super_L", "k"})
            shortcut.push_back(recorder.keycodeOf(name));
        // Sorted because keysDown() is compared with these lists as whole vectors, where order
        // counts.
        std::sort(shortcut.begin(), shortcut.end());
        userKey = recorder.keycodeOf("q");
        // Pressed before any program starts, so the key is already down when a program takes hold
        // of its own keys and when they are released.
        user.key(userKey, true);
    }
    void TearDown() override
    {
        // Must come before the base teardown, which fails the test if any key is still down.
        user.key(userKey, false);
        X11Poster::TearDown();
    }
    std::vector<int> heldWithUserKey() const
    {
        std::vector<int> all = shortcut;
        all.push_back(userKey);
        std::sort(all.begin(), all.end());
        return all;
    }

    UserKeyboard user;
    std::vector<int> shortcut;
    int userKey = 0;
};

TEST_F(X11KeysLeftHeld, AKilledRunsKeysAreReleasedByTheNextStartAndTheUsersKeyIsNot)
{
    auto killed = startPostingProgram({QStringLiteral("hold")}, "holding");
    ASSERT_TRUE(killed);
    killed->kill(); // SIGKILL: no handler of its own runs
    ASSERT_TRUE(killed->waitForFinished(5000));
    // Keys pressed through XTest stay down when their client dies. This confirms that there is
    // something left for the next start to release.
    ASSERT_EQ(recorder.keysDown(), heldWithUserKey());

    QProcess next;
    next.start(QStringLiteral(PM_KEY_POSTING_PROGRAM), {QStringLiteral("start")});
    ASSERT_TRUE(next.waitForFinished(10'000));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(recorder.keysDown(), std::vector<int>{userKey});
}

TEST_F(X11KeysLeftHeld, ACrashReleasesTheKeysItHeldAndNotTheUsers)
{
    QTemporaryDir crashes;
    auto crashed = startPostingProgram({QStringLiteral("crash"), crashes.path()}, "holding");
    ASSERT_TRUE(crashed);
    ASSERT_TRUE(crashed->waitForFinished(5000));
    // The process counts as a normal exit, since the handler ends it with _exit() and not by
    // letting the signal kill it.
    EXPECT_EQ(crashed->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(crashed->exitCode(), 11); // the crash handler's _exit(SIGSEGV)
    // No run started since: the crash handler released them.
    EXPECT_TRUE(test::waitUntil([&] { return recorder.keysDown() == std::vector<int>{userKey}; }))
        << testing::PrintToString(recorder.keysDown());
}

// The program on an X server of the test's own, killed while a worker thread
// posts keys: Qt's connection and the poster's both see the server go.
TEST(X11DisplayLoss, AProgramPostingKeysEndsOnceWithItsLogLine)
{
    test::ensureApplication();
    // The crash it mends was a race between two exit() calls, seen in two
    // runs of three: several runs.
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        QProcess server;
        // With -displayfd the server picks a free display number and writes it to the given
        // descriptor, here standard output, so no fixed number can clash.
        server.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-noreset")});
        ASSERT_TRUE(server.waitForStarted(5000));
        QByteArray number;
        // The number is complete only with its newline; a shorter read could cut 12 down to 1.
        while (!number.contains('\n') && server.waitForReadyRead(10'000))
            number += server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n'));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Output "7\n" becomes the display name ":7".
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        // The program has to connect to X through Qt as well, whatever platform the test itself
        // runs on.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(PM_KEY_POSTING_PROGRAM), {QStringLiteral("until-lost")});
        QByteArray out;
        while (!out.contains("posting") && program.waitForReadyRead(10'000))
            out += program.readAllStandardOutput();
        // Waiting for this word makes sure that keys are being posted when the server is killed.
        ASSERT_TRUE(out.contains("posting")) << program.readAllStandardError().constData();

        server.kill();
        ASSERT_TRUE(server.waitForFinished(5000));
        ASSERT_TRUE(program.waitForFinished(20'000));
        const QByteArray errors = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.constData();
        EXPECT_EQ(program.exitCode(), 1) << errors.constData();
        // Exactly one line is wanted: none would mean a silent end, and two that both connections
        // reported the loss.
        EXPECT_EQ(errors.count("The connection to the X server was lost; quitting"), 1) << errors.constData();
    }
}

} // namespace
} // namespace pm
