/*
 * Checks how keys reach windows on a headless Wayland compositor, and which way the program picks
 * for them. WaylandKeys starts wev and chooses with uinput ruled out, so its keys go through the
 * virtual keyboard. XWaylandKeys points DISPLAY at XWayland, uses xev as the X11 window and moves
 * the focus to a native one to see a chord refused. SessionKeys rewrites the session's environment
 * variables row by row and compares the log and the chosen way. A client's output is searched from
 * the last skipSeen on, so the tests with a client skip what came before their keys.
 */
#include "EventClient.h"
#include "actions/RealCGEventPoster.h"
#include "base/Logger.h"
#include "platform/linux/keys/KeyWays.h"
#include "platform/linux/uinput/UInputKeyInjector.h"
#include "platform/linux/wayland/WaylandKeyboard.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11Session.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm {
namespace {

// The client is started and active before a test runs, but the keyboard is not waited for here:
// the seat may have none until a test opens the virtual keyboard.
class WaylandKeys : public testing::Test {
protected:
    void SetUp() override
    {
        m_display = qEnvironmentVariable("PARLOMATIC_CI_WAYLAND_DISPLAY");
        if (m_display.isEmpty() || qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            FAIL() << "no headless compositor: run under PARLOMATIC_CI_WAYLAND=1 eval \"$(scripts/ci-services start)\"";
        if (QStandardPaths::findExecutable(QStringLiteral("wev")).isEmpty())
            FAIL() << "wev is missing (run scripts/install-deps)";
        m_client = std::make_unique<test::EventClient>(m_display);
        ASSERT_TRUE(m_client->waitForActivation()) << "wev's window never became active:\n"
                                                   << m_client->output().toStdString();
    }

    // The way the program takes on this compositor: uinput cannot be had
    // (the node is a stand-in that does not exist), so the virtual keyboard.
    keys::Choice choose()
    {
        // The probes for XTest and KWin's fake input stay unset; together with no X server this
        // leaves the virtual keyboard as the one way that can work.
        keys::SessionProbes probes;
        probes.xServer = keys::XServer::none;
        probes.waylandCompositor = wayland::compositorAnswers(m_display);
        probes.uinput
            = [](QString& why) { return uinput::openKeyInjector(QStringLiteral("/nonexistent/uinput"), why); };
        // Copied so that the probe holds the name itself and not a pointer to the fixture.
        const QString display = m_display;
        probes.virtualKeyboard = [display](QString& why) { return wayland::openVirtualKeyboard(why, display); };
        return keys::choose(probes);
    }

    QString m_display;
    std::unique_ptr<test::EventClient> m_client;
};

TEST_F(WaylandKeys, AShortcutReachesTheFocusedNativeWindowWithItsModifiers)
{
    keys::Choice choice = choose();
    ASSERT_TRUE(choice.injector->canPostEvents()) << choice.injector->unavailableReason().toStdString();
    EXPECT_EQ(choice.injector->way(), QLatin1String("the compositor's virtual keyboard (Wayland)"));
    // A seat with no keyboard gains one with ours; the window is entered then.
    ASSERT_TRUE(m_client->waitFor(QRegularExpression(QStringLiteral("wl_keyboard\\] enter"))))
        << m_client->output().toStdString();
    // From here a match comes from the posted keys and no longer from the window being entered.
    m_client->skipSeen();

    test::expectShortcutsArrive(std::move(choice.injector), *m_client);
}

TEST_F(WaylandKeys, AKeyTheLayoutLacksIsRefusedBeforeAnythingIsPressed)
{
    keys::Choice choice = choose();
    ASSERT_TRUE(choice.injector->canPostEvents());
    ASSERT_TRUE(m_client->waitFor(QRegularExpression(QStringLiteral("wl_keyboard\\] enter"))));
    m_client->skipSeen();
    RealCGEventPoster poster(std::move(choice.injector));
    // Ctrl stands first in the chord, so a poster that pressed keys while still looking them up
    // would leave a Ctrl press in wev's output.
    EXPECT_FALSE(poster.postChord(QStringLiteral("Ctrl+NoSuchKey")).isSuccess());
    // A later chord still arrives, and nothing came before it.
    ASSERT_TRUE(poster.postChord(QStringLiteral("Escape")).isSuccess());
    // Escape's release marks the end: events come in order, so a stray Ctrl press would have been
    // read by now and its absence needs no timeout.
    ASSERT_TRUE(m_client->waitFor(test::key(KEY_ESC, false))) << m_client->seenSinceSkip().toStdString();
    EXPECT_FALSE(test::key(KEY_LEFTCTRL, true).match(m_client->seenSinceSkip()).hasMatch())
        << m_client->seenSinceSkip().toStdString();
}

// XTest through XWayland: keys reach an X11 window while it has the focus,
// and a chord is refused, not typed into XWayland, once a native window has
// it.
class XWaylandKeys : public testing::Test {
protected:
    void SetUp() override
    {
        m_display = qEnvironmentVariable("PARLOMATIC_CI_WAYLAND_DISPLAY");
        m_xwayland = qEnvironmentVariable("PARLOMATIC_CI_XWAYLAND_DISPLAY");
        if (m_display.isEmpty() || m_xwayland.isEmpty())
            FAIL() << "no headless compositor with XWayland: run under PARLOMATIC_CI_WAYLAND=1 eval "
                      "\"$(scripts/ci-services start)\"";
        // The environment belongs to the whole process, so the old value is kept for TearDown to
        // put back.
        m_savedDisplay = qgetenv("DISPLAY");
        // The program's X connections go to $DISPLAY, as under a Wayland desktop.
        qputenv("DISPLAY", m_xwayland.toLocal8Bit());
    }
    void TearDown() override { qputenv("DISPLAY", m_savedDisplay); }

    QString m_display;
    QString m_xwayland;
    QByteArray m_savedDisplay;
};

TEST_F(XWaylandKeys, KeysReachAnX11WindowOnlyWhileItHasTheFocus)
{
    test::EventClient x11Window(m_display, m_xwayland);
    // Waited for because the focus probe below must already find an X11 window focused.
    ASSERT_TRUE(x11Window.waitFor(QRegularExpression(QStringLiteral("FocusIn event"))))
        << x11Window.output().toStdString();
    x11Window.skipSeen();

    keys::SessionProbes probes;
    probes.xServer = x11::probeXServer();
    EXPECT_EQ(probes.xServer, keys::XServer::xwayland);
    probes.waylandCompositor = wayland::compositorAnswers(m_display);
    probes.uinput = [](QString& why) { return uinput::openKeyInjector(QStringLiteral("/nonexistent/uinput"), why); };
    probes.xtest = &x11::openXTestKeyInjector;
    // A callable, asked once now and again after the focus has moved; it must give the state at
    // the time of the call.
    probes.x11WindowFocused = x11::makeX11FocusProbe();
    EXPECT_EQ(probes.x11WindowFocused(), std::optional<bool>(true));
    keys::Choice choice = keys::choose(probes);
    EXPECT_TRUE(choice.injector->way().contains(QLatin1String("X11 windows only")))
        << choice.injector->way().toStdString();
    RealCGEventPoster poster(std::move(choice.injector));

    // KEY_T is 20, so xev should name keycode 28; the space after the number keeps a longer one
    // from matching.
    ASSERT_TRUE(poster.post(17 /* T */, ModifierSet::control()).isSuccess());
    // xev prints X keycodes: evdev + 8.
    EXPECT_TRUE(
        x11Window.waitFor(QRegularExpression(QStringLiteral("KeyRelease event(.|\\n)*keycode %1 ").arg(KEY_T + 8))))
        << x11Window.seenSinceSkip().toStdString();

    // A native window takes the focus: nothing is typed, and the result says so.
    test::EventClient native(m_display);
    ASSERT_TRUE(native.waitForActivation());
    // Both sides of the change are awaited, the native window's activation and xev's loss of
    // focus, so the probe and the post below do not run in between.
    ASSERT_TRUE(x11Window.waitFor(QRegularExpression(QStringLiteral("FocusOut event"))))
        << x11Window.seenSinceSkip().toStdString();
    EXPECT_EQ(probes.x11WindowFocused(), std::optional<bool>(false));
    // Drops the T typed earlier, whose KeyPress would otherwise fail the last check.
    x11Window.skipSeen();
    const ActionResult refused = poster.post(17 /* T */, ModifierSet::control());
    EXPECT_FALSE(refused.isSuccess());
    // Null when there is no error or it is of another kind; the next line tests it before reading
    // the message.
    const auto* unknown = refused.error ? refused.error->as<action_errors::Unknown>() : nullptr;
    EXPECT_TRUE(unknown && unknown->message.contains(QLatin1String("Wayland one")));
    // The result is ignored: a stray press gets half a second to show, and waitFor is also what
    // reads xev's output into the text checked next.
    x11Window.waitFor(QRegularExpression(QStringLiteral("KeyPress")), 500);
    EXPECT_FALSE(x11Window.seenSinceSkip().contains(QLatin1String("KeyPress")))
        << x11Window.seenSinceSkip().toStdString();
}

// The program's own chooser on this machine's sessions: what it logs at
// start names the session and the way keys go, and a Wayland session whose
// type is not set (KWin's XWayland case) still does not type through XTest.
TEST(SessionKeys, TheProgramsChooserLogsTheSessionAndTakesTheWayThatWorks)
{
    const QString wayland = qEnvironmentVariable("PARLOMATIC_CI_WAYLAND_DISPLAY");
    const QString xwayland = qEnvironmentVariable("PARLOMATIC_CI_XWAYLAND_DISPLAY");
    const QString xvfb = qEnvironmentVariable("DISPLAY");
    if (wayland.isEmpty() || xwayland.isEmpty() || xvfb.isEmpty())
        FAIL() << "no desktop services: run under PARLOMATIC_CI_WAYLAND=1 eval \"$(scripts/ci-services start)\"";
    QTemporaryDir dir;
    // Where this kernel lets us make a uinput keyboard, that goes first on Wayland.
    QString uinputWhy;
    // The injector made here is destroyed at the end of the statement, so no trial keyboard is
    // left open while the rows run.
    const bool uinput = uinput::openKeyInjector(QStringLiteral("/dev/uinput"), uinputWhy) != nullptr;
    const QString nativeWay = uinput ? QStringLiteral("the kernel's uinput device (/dev/uinput)")
                                     : QStringLiteral("the compositor's virtual keyboard (Wayland)");
    // Each row holds the three variables to set, where an empty waylandDisplay or sessionType
    // means unset, then what the log and the chooser must say.
    const struct {
        const char* name;
        QString display, waylandDisplay, sessionType;
        QString session; // as logged
        QString way;
    } sessions[] = {
        {"X11", xvfb, {}, QStringLiteral("x11"), QStringLiteral("Wayland compositor: no; X server: X11"),
            QStringLiteral("the X server's XTest extension")},
        {"Wayland", xwayland, wayland, QStringLiteral("wayland"),
            QStringLiteral("Wayland compositor: yes; X server: XWayland"), nativeWay},
        {"Wayland without a session type", xwayland, wayland, {},
            QStringLiteral("Wayland compositor: yes; X server: XWayland"), nativeWay},
        // DISPLAY on Xvfb, not the compositor's XWayland: its XTest would
        // reach none of the session's windows.
        {"Wayland beside a stray X server", xvfb, wayland, QStringLiteral("wayland"),
            QStringLiteral("Wayland compositor: yes; X server: X11"), nativeWay},
    };
    const QByteArray saved[3] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE")};
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.name);
        LogStore::setFilePath(dir.filePath(QString::fromLatin1(s.name) + QStringLiteral(".log")));
        qputenv("DISPLAY", s.display.toLocal8Bit());
        qputenv("WAYLAND_DISPLAY", s.waylandDisplay.toLocal8Bit());
        qputenv("XDG_SESSION_TYPE", s.sessionType.toLocal8Bit());
        // qputenv with an empty value still leaves the variable defined, so it is removed to look
        // like a session that never had it.
        if (s.waylandDisplay.isEmpty())
            qunsetenv("WAYLAND_DISPLAY");
        if (s.sessionType.isEmpty())
            qunsetenv("XDG_SESSION_TYPE");
        std::unique_ptr<KeyInjector> injector = makeKeyInjector();
        EXPECT_TRUE(injector->canPostEvents()) << injector->unavailableReason().toStdString();
        // The loop uses EXPECT alone: an ASSERT would return from the test before the variables
        // are restored.
        EXPECT_EQ(injector->way(), s.way);
        QStringList logged;
        for (const LogEntry& e : LogStore::recent(10))
            logged << e.message;
        const QString lines = logged.join(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("Session: "))) << lines.toStdString();
        EXPECT_TRUE(lines.contains(s.session)) << lines.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Keys go through ") + s.way)) << lines.toStdString();
    }
    qputenv("DISPLAY", saved[0]);
    qputenv("WAYLAND_DISPLAY", saved[1]);
    qputenv("XDG_SESSION_TYPE", saved[2]);
    LogStore::setFilePath({});
}

TEST(WaylandDisplay, NoCompositorAnswersOnASocketThatIsNotThere)
{
    EXPECT_FALSE(wayland::compositorAnswers(QStringLiteral("/nonexistent/wayland-9")));
    QString why;
    // A failed open gives null and puts the reason in why.
    EXPECT_EQ(wayland::openVirtualKeyboard(why, QStringLiteral("/nonexistent/wayland-9")), nullptr);
    EXPECT_TRUE(why.contains(QLatin1String("no Wayland compositor"))) << why.toStdString();
}

} // namespace
} // namespace pm
