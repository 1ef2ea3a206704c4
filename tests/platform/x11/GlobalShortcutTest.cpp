// The global pause shortcut on the X display of scripts/ci-services, pressed
// for real through XTest from a connection of the test's own.

#include "actions/KeyMap.h"
#include "app/GlobalPauseShortcut.h"
#include "app/PreferenceCatalog.h"
#include "base/HotKey.h"
#include "base/Preferences.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "platform/linux/x11/Xlib.h"
#include "support/KeyRecorder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pm {
namespace {

// A key code in the Mac numbering, which keymap::evdevForMacKey translates for the grabber.
constexpr std::uint16_t macKeyP = 35;
// Its stored form has key code 35 and modifiers 6144, the two flags together; a later test writes
// these numbers out by hand.
const HotKey ctrlAltP{macKeyP, HotKey::controlFlag | HotKey::optionFlag};

// Presses keys as a user would, through XTest on a separate connection.
class Keyboard {
public:
    // Opens the display named by DISPLAY, or leaves a null pointer. Check ok() before calling
    // anything that uses the connection.
    Keyboard() : m_display(XOpenDisplay(nullptr)) {}
    ~Keyboard()
    {
        if (!m_display)
            return;
        // The lock state belongs to the server and outlasts this connection, so it would carry
        // over into the next test.
        setNumLock(false);
        XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }

    int code(KeySym sym) const { return XKeysymToKeycode(m_display, sym); }
    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, static_cast<unsigned>(code(sym)), down ? x11::xlibTrue : x11::xlibFalse, 0);
        // Xlib buffers requests. This sends the event and waits until the server has handled it,
        // which keeps presses and releases in step with what the test does next.
        XSync(m_display, x11::xlibFalse);
    }
    // Holds the modifiers, taps the key `taps` times, releases the modifiers.
    void chord(std::initializer_list<KeySym> modifiers, KeySym key, int taps = 1)
    {
        for (KeySym m : modifiers)
            this->key(m, true);
        // The modifiers stay down between taps, so two taps are two presses of the same held
        // combination.
        for (int i = 0; i < taps; ++i) {
            this->key(key, true);
            this->key(key, false);
        }
        for (KeySym m : modifiers)
            this->key(m, false);
    }
    bool numLockOn() const
    {
        unsigned state = 0;
        XkbGetIndicatorState(m_display, XkbUseCoreKbd, &state);
        return state & 2u; // indicator 1: Num Lock
    }
    void setNumLock(bool on)
    {
        // The Num Lock key toggles, so pressing it when the state is already right would turn it
        // the wrong way.
        if (numLockOn() == on)
            return;
        key(XK_Num_Lock, true);
        key(XK_Num_Lock, false);
        (void)QTest::qWaitFor([&] { return numLockOn() == on; }, 2000);
    }
    void setCapsLock(bool on)
    {
        // Sets the lock state outright instead of tapping a key, so repeating a call changes
        // nothing. The first mask names what may change, the second gives its new value.
        XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XSync(m_display, x11::xlibFalse);
    }

private:
    Display* m_display;
};

class GlobalShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails where other tests might skip, so a run without a display cannot pass unnoticed.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            FAIL() << "no X display: run under eval \"$(scripts/ci-services start)\"";
        ASSERT_TRUE(m_keys.ok());
    }
    // Caps Lock stays on in the server after a test; Num Lock is put back by Keyboard's
    // destructor.
    void TearDown() override { m_keys.setCapsLock(false); }
    static std::unique_ptr<HotKeyGrabber> grabber()
    {
        return std::make_unique<X11HotKeyGrabber>(&keymap::evdevForMacKey);
    }

    // Lets the grabber read what the server sent; the count is what is tested.
    int settle(const int& count, int atLeast)
    {
        (void)QTest::qWaitFor([&] { return count >= atLeast; }, 2000);
        // Waiting only until the count is reached would let a double delivery through, as it would
        // stop at the first.
        QTest::qWait(100); // a second, wrong delivery would arrive here
        return count;
    }

    // Declared before m_prefs, which takes its path from it.
    QTemporaryDir m_dir;
    Preferences m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    Keyboard m_keys;
};

TEST_F(GlobalShortcutTest, EachPressTogglesOnceWhateverTheLockKeys)
{
    // Stored before the shortcut is made, so this also shows that an existing value is picked up
    // at construction.
    m_prefs.setValue(catalog::globalPauseShortcut.name(), ctrlAltP.toStored());
    int toggles = 0;
    GlobalPauseShortcut shortcut(m_prefs, grabber(), [&] { ++toggles; });
    ASSERT_TRUE(shortcut.status()) << shortcut.status().error().toStdString();
    ASSERT_EQ(shortcut.registered(), ctrlAltP);

    struct Locks {
        bool numLock;
        bool capsLock;
    };
    int expected = 0;
    // X matches a key grab against the exact modifier state, and both locks count as modifiers. A
    // grab for Ctrl+Alt alone would miss the press in three of these four rounds.
    for (const Locks locks : {Locks{false, false}, Locks{true, false}, Locks{false, true}, Locks{true, true}}) {
        m_keys.setNumLock(locks.numLock);
        m_keys.setCapsLock(locks.capsLock);
        m_keys.chord({XK_Control_L, XK_Alt_L}, XK_p);
        ++expected;
        // The count runs on over the rounds, so comparing for equality catches a press that
        // toggles twice as well as one that is lost.
        EXPECT_EQ(settle(toggles, expected), expected) << "NumLock " << locks.numLock << " CapsLock " << locks.capsLock;
    }

    // Two taps while the modifiers stay down are two presses.
    m_keys.setNumLock(false);
    m_keys.setCapsLock(false);
    m_keys.chord({XK_Control_L, XK_Alt_L}, XK_p, 2);
    expected += 2;
    // Four rounds and two taps make six.
    EXPECT_EQ(settle(toggles, expected), expected);
}

TEST_F(GlobalShortcutTest, HoldingTheKeysDownTogglesOnce)
{
    m_prefs.setValue(catalog::globalPauseShortcut.name(), ctrlAltP.toStored());
    int toggles = 0;
    GlobalPauseShortcut shortcut(m_prefs, grabber(), [&] { ++toggles; });
    test::KeyRecorder recorder;
    // Comes before any key goes down, since leaving the test here later would leave keys held in
    // the server.
    ASSERT_TRUE(recorder.ok());

    m_keys.key(XK_Control_L, true);
    m_keys.key(XK_Alt_L, true);
    m_keys.key(XK_p, true);
    // Held past the server's repeat delay, the key repeats.
    const int p = m_keys.code(XK_p);
    // Adds up the presses of P that have come since the last call; the wait below sums these over
    // its polls.
    auto presses = [&] {
        int n = 0;
        for (const auto& e : recorder.drain())
            n += e.press && e.keycode == p;
        return n;
    };
    int seen = 0;
    (void)QTest::qWaitFor([&] { return (seen += presses()) >= 3; }, 3000);
    // Released before anything is checked, so that the keys are up whatever the outcome.
    m_keys.key(XK_p, false);
    m_keys.key(XK_Alt_L, false);
    m_keys.key(XK_Control_L, false);
    // Proves that there were repeats to ignore. Without it, a single toggle would also be right on
    // a server that never repeats.
    EXPECT_GE(seen, 3) << "the server did not repeat the held key";
    EXPECT_EQ(settle(toggles, 1), 1);
}

TEST_F(GlobalShortcutTest, OtherCombinationsDoNothing)
{
    m_prefs.setValue(catalog::globalPauseShortcut.name(), ctrlAltP.toStored());
    int toggles = 0;
    GlobalPauseShortcut shortcut(m_prefs, grabber(), [&] { ++toggles; });
    // One modifier too few, one too many, and the right modifiers with another key.
    m_keys.chord({XK_Control_L}, XK_p);
    m_keys.chord({XK_Control_L, XK_Alt_L, XK_Shift_L}, XK_p);
    m_keys.chord({XK_Control_L, XK_Alt_L}, XK_o);
    // Waits for a toggle that must not come, so a passing run takes the full two seconds and a
    // little more.
    EXPECT_EQ(settle(toggles, 1), 0);
}

TEST_F(GlobalShortcutTest, RegisteredOnceAndFollowsTheStoredValue)
{
    int toggles = 0;
    GlobalPauseShortcut shortcut(m_prefs, grabber(), [&] { ++toggles; });
    EXPECT_FALSE(shortcut.registered()); // no default shortcut

    // Recording a shortcut in the settings stores it; that alone registers it.
    m_prefs.setValue(catalog::globalPauseShortcut.name(), ctrlAltP.toStored());
    // Checked with no wait in between: the change is taken up within setValue.
    ASSERT_EQ(shortcut.registered(), ctrlAltP);
    // Storing the same value again (a settings page shown again) changes nothing.
    m_prefs.setValue(
        catalog::globalPauseShortcut.name(), QStringLiteral("{\"carbonModifiers\":6144,\"carbonKeyCode\":35}"));
    // ...and so does the same combination written as a JSON object by hand.
    m_prefs.setValue(
        catalog::globalPauseShortcut.name(), QVariantMap{{"carbonKeyCode", 35}, {"carbonModifiers", 6144}});
    // Neither the other order of the JSON keys nor the map form counts as a new shortcut, and the
    // single toggle below shows that one press is still delivered once.
    ASSERT_EQ(shortcut.registered(), ctrlAltP);
    m_keys.chord({XK_Control_L, XK_Alt_L}, XK_p);
    EXPECT_EQ(settle(toggles, 1), 1);

    // A new combination replaces the old one.
    const HotKey ctrlShiftO{31, HotKey::controlFlag | HotKey::shiftFlag};
    m_prefs.setValue(catalog::globalPauseShortcut.name(), ctrlShiftO.toStored());
    m_keys.chord({XK_Control_L, XK_Alt_L}, XK_p);
    m_keys.chord({XK_Control_L, XK_Shift_L}, XK_o);
    // Only the second chord counts: one toggle from before and one for Ctrl+Shift+O. A grab left
    // over from the old combination would make it three.
    EXPECT_EQ(settle(toggles, 2), 2);

    // Removing it releases the keys.
    m_prefs.remove(catalog::globalPauseShortcut.name());
    EXPECT_FALSE(shortcut.registered());
    m_keys.chord({XK_Control_L, XK_Shift_L}, XK_o);
    // Waits for a third toggle that must not come; the count stays at two.
    EXPECT_EQ(settle(toggles, 3), 2);
}

TEST_F(GlobalShortcutTest, ACombinationAnotherProgramHoldsIsAFailureThatNamesIt)
{
    // Plays the other program. It has to take the keys first and keep them until the end of the
    // test.
    X11HotKeyGrabber other(&keymap::evdevForMacKey);
    ASSERT_TRUE(other.set(ctrlAltP));
    m_prefs.setValue(catalog::globalPauseShortcut.name(), ctrlAltP.toStored());
    GlobalPauseShortcut shortcut(m_prefs, grabber(), [] {});
    EXPECT_FALSE(shortcut.status());
    EXPECT_NE(shortcut.status().error().indexOf(QStringLiteral("taken by another program")), -1)
        << shortcut.status().error().toStdString();
    // A failed grab must not leave the combination looking registered.
    EXPECT_FALSE(shortcut.registered());
}

// Needs no display, so it does without the fixture.
TEST(HotKeyStoredForm, ReadsOnlyWhatTheComponentWrites)
{
    EXPECT_EQ(HotKey::fromStored(ctrlAltP.toStored()), ctrlAltP);
    EXPECT_EQ(HotKey::fromStored(QStringLiteral("{\"carbonKeyCode\":49,\"carbonModifiers\":256}")),
        (HotKey{49, HotKey::commandFlag}));
    // Besides what is no object at all: a missing field, a number given as text, 70000, which is
    // above the 65535 a 16-bit code can hold, a fraction and a negative code.
    for (const char* bad : {"", "null", "[]", "{\"carbonKeyCode\":49}",
             "{\"carbonKeyCode\":\"49\",\"carbonModifiers\":0}", "{\"carbonKeyCode\":70000,\"carbonModifiers\":0}",
             "{\"carbonKeyCode\":1.5,\"carbonModifiers\":0}", "{\"carbonKeyCode\":-1,\"carbonModifiers\":0}"})
        EXPECT_FALSE(HotKey::fromStored(QString::fromLatin1(bad))) << bad;
}

} // namespace
} // namespace pm
