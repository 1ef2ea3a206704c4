// The program's first launch on the test desktop of scripts/ci-services,
// from a clean home folder, driven with the keyboard as a user would: the
// onboarding window opens, nothing records before the user agreed, finishing
// writes the completion and the starter phrases, listens (a starter trigger
// spoken into the virtual microphone fires) and opens the settings window;
// the next launch goes straight to the tray.

#include "platform/linux/x11/Xlib.h"
#include "platform/pulse/PulseSupport.h"
#include "program/ProgramRun.h"
#include "program/XProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

const QString welcomeTitle = QStringLiteral("Welcome to Parlomatic");
const QString consentTitle = QStringLiteral("Parlomatic");
const QString settingsTitle = QStringLiteral("Parlomatic Settings");

// Asks the window manager to focus the window, then types Return into it.
bool pressReturnIn(unsigned long window)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", x11::xlibFalse);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: honoured at once
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), x11::xlibFalse, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
    // Focus moves asynchronously.
    const bool focused = QTest::qWaitFor(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            return focus == window;
        },
        3000);
    const KeyCode ret = XKeysymToKeycode(d, XK_Return);
    XTestFakeKeyEvent(d, ret, x11::xlibTrue, CurrentTime);
    XTestFakeKeyEvent(d, ret, x11::xlibFalse, CurrentTime);
    XFlush(d);
    XCloseDisplay(d);
    return focused;
}

std::optional<SeenWindow> waitForWindow(const QString& title, unsigned long notId = 0, int timeoutMs = 10'000)
{
    std::optional<SeenWindow> found;
    QTest::qWaitFor(
        [&] {
            found = findWindow(title);
            return found && found->id != notId;
        },
        timeoutMs);
    return found && found->id != notId ? found : std::nullopt;
}

// Sends the window manager a client message about `window` on the root.
void askManager(unsigned long window, const char* message, long first, long second = 0)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, message, x11::xlibFalse);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(d, DefaultRootWindow(d), x11::xlibFalse, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
    XCloseDisplay(d);
}

unsigned long activeWindow()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 0;
    unsigned long active = 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", x11::xlibFalse), 0, 1,
            x11::xlibFalse, AnyPropertyType, &type, &format, &count, &after, &data)
            == x11::success
        && data && count == 1)
        active = *reinterpret_cast<const unsigned long*>(data);
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return active;
}

// What a window asked the window manager for: whether it may be minimised
// or maximised (its Motif hints, as Qt writes them) and whether its size is
// fixed (equal minimum and maximum in its normal hints).
struct ManagerHints {
    bool minimise = true;
    bool maximise = true;
    QSize minimum, maximum;
};

ManagerHints managerHints(unsigned long window)
{
    ManagerHints hints;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return hints;
    const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", x11::xlibFalse);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            d, window, motif, 0, 5, x11::xlibFalse, AnyPropertyType, &type, &format, &count, &after, &data)
            == x11::success
        && data && count >= 3) {
        const auto* v = reinterpret_cast<const long*>(data);
        // flags: 1 functions given, 2 decorations given; "all" (bit 0) inverts the others.
        auto allows = [](long set, long bit) { return (set & 1) ? !(set & bit) : (set & bit) != 0; };
        const bool functions = v[0] & 1, decorations = v[0] & 2;
        hints.minimise = (!functions || allows(v[1], 8)) && (!decorations || allows(v[2], 32));
        hints.maximise = (!functions || allows(v[1], 16)) && (!decorations || allows(v[2], 64));
    }
    if (data)
        XFree(data);
    XSizeHints size{};
    long supplied = 0;
    if (XGetWMNormalHints(d, window, &size, &supplied)) {
        if (size.flags & PMinSize)
            hints.minimum = QSize(size.min_width, size.min_height);
        if (size.flags & PMaxSize)
            hints.maximum = QSize(size.max_width, size.max_height);
    }
    XCloseDisplay(d);
    return hints;
}

QJsonObject preferencesOf(const ProgramHome& home)
{
    QFile f(home.configHome() + QStringLiteral("/Parlomatic/preferences.json"));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

QStringList storedTriggers(const ProgramHome& home)
{
    QFile f(home.dataHome() + QStringLiteral("/Parlomatic/config.json"));
    f.open(QIODevice::ReadOnly);
    QStringList triggers;
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array())
        triggers << v.toObject().value(QStringLiteral("trigger")).toString();
    return triggers;
}

TEST(FirstLaunch, OnboardingLeadsFromACleanHomeToAListeningProgramAndIsNotShownAgain)
{
    // Windows come and go while the test looks at them: an error about one
    // that is gone is expected, not the end of the test.
    XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PARLOMATIC_CI_MIC_FEED"))
        FAIL() << "no test desktop: run under eval \"$(scripts/ci-services start)\"";
    ProgramHome home;
    // One starter application installed: a file manager of our own that does nothing.
    QDir().mkpath(home.dataHome() + QStringLiteral("/applications"));
    {
        QFile entry(home.dataHome() + QStringLiteral("/applications/org.gnome.Nautilus.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Files\nExec=/bin/true\n");
    }

    {
        ProgramRun run(home);
        const auto welcome = waitForWindow(welcomeTitle);
        ASSERT_TRUE(welcome) << run.output().toStdString();
        QTest::qWait(500);
        EXPECT_FALSE(findWindow(consentTitle)) << "nothing asked over the welcome page";
        // Of one fixed size, so the window manager offers no minimise or maximise.
        const ManagerHints hints = managerHints(welcome->id);
        EXPECT_FALSE(hints.minimise);
        EXPECT_FALSE(hints.maximise);
        EXPECT_EQ(hints.minimum, QSize(720, 580));
        EXPECT_EQ(hints.maximum, QSize(720, 580));

        // Continue: the permissions page asks for the microphone, then speech.
        ASSERT_TRUE(pressReturnIn(welcome->id));
        const auto microphone = waitForWindow(consentTitle);
        ASSERT_TRUE(microphone) << run.output().toStdString();
        EXPECT_FALSE(run.hasLogged(QStringLiteral("Listening started OK"))) << "nothing records before agreeing";
        ASSERT_TRUE(pressReturnIn(microphone->id)); // Allow
        const auto speech = waitForWindow(consentTitle, microphone->id);
        ASSERT_TRUE(speech) << run.output().toStdString();
        ASSERT_TRUE(pressReturnIn(speech->id));
        QTest::qWaitFor([&] { return !findWindow(consentTitle); }, 5000);
        EXPECT_FALSE(run.hasLogged(QStringLiteral("Listening started OK")));

        // Continue: the starter phrases, the ready page, which starts listening.
        ASSERT_TRUE(pressReturnIn(welcome->id));
        ASSERT_TRUE(run.waitForLog(QStringLiteral("Onboarding seed step: auto-starting listening")))
            << run.output().toStdString();
        ASSERT_TRUE(run.waitForLog(QStringLiteral("Listening started OK"))) << run.output().toStdString();
        EXPECT_TRUE(run.hasLogged(QStringLiteral("seed: added 'open file manager' (org.gnome.Nautilus)")));

        // Start listening: completion recorded, the window gone, the settings up.
        ASSERT_TRUE(pressReturnIn(welcome->id));
        ASSERT_TRUE(run.waitForLog(QStringLiteral("Onboarding finish tapped"))) << run.output().toStdString();
        EXPECT_TRUE(waitForWindow(settingsTitle)) << run.output().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([] { return !findWindow(welcomeTitle); }, 5000));
        EXPECT_TRUE(run.waitForLog(QStringLiteral("Post-onboarding start: mic=granted speech=granted")));
        EXPECT_TRUE(preferencesOf(home).value(QStringLiteral("hasCompletedOnboarding")).toBool());
        // Launch at login was registered: the autostart entry names the program.
        QFile autostart(home.configHome() + QStringLiteral("/autostart/" PARLOMATIC_APP_ID ".desktop"));
        ASSERT_TRUE(autostart.open(QIODevice::ReadOnly)) << "no autostart entry";
        const QByteArray entry = autostart.readAll();
        EXPECT_TRUE(entry.contains("Exec="));
        // Removing the package leaves the entry; a desktop skips it then.
        EXPECT_TRUE(entry.contains("\nTryExec=/")) << entry.toStdString();
        // Openbox has no chord for the area or the recording: spares instead.
        const QStringList triggers = storedTriggers(home);
        EXPECT_EQ(triggers,
            (QStringList{"mute parlomatic", "open parlomatic", "take screenshot", "volume up", "volume down",
                "hide everything", "full screen", "lock screen", "open file manager"}));

        // A starter trigger said into the microphone fires.
        ASSERT_TRUE(run.waitForLog(QStringLiteral("Trigger model installed"), 30'000)) << run.output().toStdString();
        Speaker speaker;
        const QString spoken = speaker.say(QStringLiteral("open file manager"), QStringLiteral("starter"));
        const QString padded = spoken + QStringLiteral(".padded.wav");
        ASSERT_EQ(runTool(QStringLiteral("sox"), {spoken, padded, "pad", "0.4", "0.6"}).exitCode, 0);
        speaker.play(padded);
        EXPECT_TRUE(run.waitForLog(QStringLiteral("Match fired"), 30'000)) << run.output().toStdString();
    }

    // The next launch goes straight to the tray, listening by itself.
    ProgramRun again(home);
    ASSERT_TRUE(again.waitForLog(QStringLiteral("Launch: canPostEvents="))) << again.output().toStdString();
    EXPECT_TRUE(again.waitForLog(QStringLiteral("Listening started OK"))) << again.output().toStdString();
    QTest::qWait(1500);
    EXPECT_FALSE(findWindow(welcomeTitle));
    EXPECT_FALSE(findWindow(settingsTitle));
    EXPECT_EQ(storedTriggers(home).size(), 9) << "no second seeding";
}

// Openbox offers a minimise button whatever the hints say, and has no
// taskbar to bring a minimised window back: the window comes back by itself.
// A second start, on the real single-instance channel, brings the onboarding
// window forward (also after it was closed), never the settings.
TEST(FirstLaunch, TheOnboardingWindowIsNeverLostAndASecondStartBringsItForward)
{
    XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        FAIL() << "no test desktop: run under eval \"$(scripts/ci-services start)\"";
    ProgramHome home;
    ProgramRun run(home);
    // This run's windows only (shown again after a close, the window may be
    // a new X window).
    const auto shown = [&](const QString& title) -> std::optional<SeenWindow> {
        for (const SeenWindow& w : allWindows())
            if (w.mapped && w.title == title && w.pid == run.pid())
                return w;
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(welcomeTitle).has_value(); }, 10'000)) << run.output().toStdString();
    const auto welcome = shown(welcomeTitle);
    const auto shownAndActive = [&] {
        return QTest::qWaitFor(
            [&] {
                const auto w = shown(welcomeTitle);
                return w && activeWindow() == w->id;
            },
            5000);
    };
    ASSERT_TRUE(shownAndActive());

    askManager(welcome->id, "WM_CHANGE_STATE", 3); // IconicState: what the minimise button does
    EXPECT_TRUE(run.waitForLog(QStringLiteral("The onboarding window was minimised: restoring it"), 5000))
        << run.output().toStdString();
    EXPECT_TRUE(shownAndActive()) << "the minimised window came back";

    // Closed, then a second start.
    askManager(shown(welcomeTitle)->id, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(welcomeTitle); }, 5000)) << "closed";
    ProgramRun second(home);
    ASSERT_TRUE(second.waitForExit()) << second.output().toStdString();
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(run.waitForLog(QStringLiteral("Another start asked for"))) << run.output().toStdString();
    EXPECT_TRUE(shownAndActive()) << "the second start brings onboarding back";
    QTest::qWait(500);
    EXPECT_FALSE(shown(settingsTitle)) << "no settings window with no phrases in front of it";
}

} // namespace
} // namespace pm::test
