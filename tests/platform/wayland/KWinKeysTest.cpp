/*
 * Checks that keys posted by the program reach a focused native window through KWin's fake input.
 * main runs the tests through runOnKWin and gives it the addresses of two globals, which the
 * fixture reads before each of its tests. SetUp then starts wev, waits for its window to be active
 * and skips the output so far, so the tests search just what their own keys caused. One test fills
 * in the chooser's probes by hand, one lets makeKeyInjector read the real environment, and the
 * last asks sway, without the fixture.
 */
#include "EventClient.h"
#include "base/Logger.h"
#include "platform/linux/keys/KeyWays.h"
#include "platform/linux/uinput/UInputKeyInjector.h"
#include "platform/linux/wayland/WaylandKeyboard.h"
#include "support/KWinSession.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {
namespace {

// Passed by address to runOnKWin in main; while it is false SetUp fails the test and prints g_why.
bool g_onKWin = false;
QString g_why;

// Keys to wev, a native client, on the headless KWin of scripts/ci-services,
// whose desktop entry for this test grants it KWin's fake input.
class KWinKeys : public testing::Test {
protected:
    void SetUp() override
    {
        // No KWin configured is a skip, but a configured one that the tests do not run on is a
        // failure, so a broken session cannot pass for a missing one.
        if (!test::KWinSession::configured())
            GTEST_SKIP() << "needs the headless KWin of scripts/ci-services (PARLOMATIC_CI_KWIN=1)";
        ASSERT_TRUE(g_onKWin) << g_why.toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("wev")).isEmpty())
            FAIL() << "wev is missing (run scripts/install-deps)";
        m_client = std::make_unique<test::EventClient>(m_display);
        ASSERT_TRUE(m_client->waitForActivation()) << "wev's window never became active:\n"
                                                   << m_client->output().toStdString();
        // This looks at the output already read and waits for nothing more.
        ASSERT_TRUE(m_client->output().contains(QLatin1String("wl_keyboard] enter")))
            << "wev's window never got the keyboard:\n"
            << m_client->output().toStdString();
        m_client->skipSeen();
    }

    const QString m_display = qEnvironmentVariable("PARLOMATIC_CI_KWIN_DISPLAY");
    std::unique_ptr<test::EventClient> m_client;
};

// KWin 5.27 offers no virtual keyboard and this kernel no uinput: the
// chooser takes KWin's fake input, and a shortcut arrives whole.
TEST_F(KWinKeys, AShortcutReachesTheFocusedNativeWindowThroughKWinsFakeInput)
{
    keys::SessionProbes probes;
    probes.xServer = keys::XServer::none;
    probes.waylandCompositor = wayland::compositorAnswers(m_display);
    // The path does not exist, so uinput is refused whatever the kernel offers and the choice does
    // not depend on the machine.
    probes.uinput = [](QString& why) { return uinput::openKeyInjector(QStringLiteral("/nonexistent/uinput"), why); };
    const QString display = m_display;
    probes.virtualKeyboard = [display](QString& why) { return wayland::openVirtualKeyboard(why, display); };
    probes.kwinFakeInput = [display](QString& why) { return wayland::openKWinFakeInput(why, display); };
    keys::Choice choice = keys::choose(probes);
    ASSERT_TRUE(choice.injector->canPostEvents()) << choice.injector->unavailableReason().toStdString();
    EXPECT_EQ(choice.injector->way(), QLatin1String("KWin's fake input (Wayland)"));
    // Asserted, not expected, because the next check reads index 1.
    ASSERT_EQ(choice.notTaken.size(), 2) << choice.notTaken.join('\n').toStdString();
    EXPECT_TRUE(choice.notTaken[1].startsWith(QLatin1String("virtual keyboard: the compositor offers no virtual")))
        << choice.notTaken[1].toStdString();

    test::expectShortcutsArrive(std::move(choice.injector), *m_client);
}

// The program's own chooser in a Plasma session without XWayland logs the way.
TEST_F(KWinKeys, TheProgramsChooserTakesTheFakeInputAndSaysSo)
{
    QTemporaryDir dir;
    LogStore::setFilePath(dir.filePath(QStringLiteral("keys.log")));
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    std::unique_ptr<KeyInjector> injector = makeKeyInjector();
    qputenv("DISPLAY", display);
    QStringList logged;
    for (const LogEntry& e : LogStore::recent(10))
        logged << e.message;
    // The log leaves the temporary file before the skip below can end the test and remove the
    // directory.
    LogStore::setFilePath({});
    const QString lines = logged.join(u'\n');
    QString uinputWhy;
    // Tries the real node, since makeKeyInjector was free to take it; the way is then not the one
    // checked below.
    if (uinput::openKeyInjector(QStringLiteral("/dev/uinput"), uinputWhy))
        GTEST_SKIP() << "this kernel lets us make a uinput keyboard, which goes first";
    EXPECT_EQ(injector->way(), QLatin1String("KWin's fake input (Wayland)")) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Keys go through KWin's fake input (Wayland)"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("XDG_CURRENT_DESKTOP=KDE"))) << lines.toStdString();

    RealCGEventPoster poster(std::move(injector));
    ASSERT_TRUE(poster.postChord(QStringLiteral("Escape")).isSuccess());
    EXPECT_TRUE(m_client->waitFor(test::key(KEY_ESC, false))) << m_client->seenSinceSkip().toStdString();
}

// Elsewhere (sway here) no fake input is offered, and the reason says how
// KWin would give it.
TEST(KWinFakeInput, WhereItIsNotOfferedTheReasonSaysHowKWinGrantsIt)
{
    const QString sway = qEnvironmentVariable("PARLOMATIC_CI_WAYLAND_DISPLAY");
    if (sway.isEmpty())
        GTEST_SKIP() << "needs the headless sway of scripts/ci-services (PARLOMATIC_CI_WAYLAND=1)";
    QString why;
    // The compositor is reached here but lacks the interface; the second call finds no compositor,
    // and why must tell the two apart.
    EXPECT_EQ(wayland::openKWinFakeInput(why, sway), nullptr);
    EXPECT_TRUE(why.contains(QLatin1String("X-KDE-Wayland-Interfaces"))) << why.toStdString();
    EXPECT_EQ(wayland::openKWinFakeInput(why, QStringLiteral("/nonexistent/wayland-9")), nullptr);
    EXPECT_TRUE(why.contains(QLatin1String("no Wayland compositor"))) << why.toStdString();
}

} // namespace
} // namespace pm

int main(int argc, char** argv) { return pm::test::runOnKWin(argc, argv, &pm::g_onKWin, &pm::g_why); }
