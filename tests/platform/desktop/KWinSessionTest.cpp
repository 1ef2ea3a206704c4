/*
 * Drives the window system, the window commands and the app launcher against a running KWin and
 * checks what happens to real Wayland windows. main passes the two status globals to runOnKWin;
 * the tests skip when no KWin session is configured and fail with g_why when g_onKWin is still
 * false. The fixture opens two widgets with titles of their own and waits until KWin lists both,
 * after which the tests look them up by title. KWin acts in its own time, so effects that may come
 * late are polled with qWaitFor, which also keeps this process's windows responding to events.
 */
#include "actions/RealAppLauncher.h"
#include "actions/WindowSystemCommands.h"
#include "platform/Applications.h"
#include "platform/linux/desktop/KWinWindowSystem.h"
#include "support/AppsSandbox.h"
#include "support/KWinSession.h"

#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace pm {
namespace {

bool g_onKWin = false;
QString g_why;
int g_serial = 0; // each test's windows have titles of their own

// A native Wayland window of this test, named by its title.
class Window final : public QWidget {
public:
    explicit Window(const QString& title) { setWindowTitle(title); }
};

// What a failed command says.
std::string said(const ActionResult& r)
{
    // Success and any error other than Unknown both give an empty string, so an empty message does
    // not mean the command worked.
    const auto* unknown = r.error ? r.error->as<action_errors::Unknown>() : nullptr;
    return unknown ? unknown->message.toStdString() : std::string();
}

std::optional<ClientWindow> find(WindowSystem& windows, const QString& title)
{
    // Asks KWin afresh on each call, so it can be polled. A failed listing and a missing title
    // both give nullopt, which a poll simply takes as "not yet".
    auto list = windows.clientWindows();
    if (!list)
        return std::nullopt;
    auto it = std::find_if(list->begin(), list->end(), [&](const ClientWindow& w) { return w.title == title; });
    return it == list->end() ? std::nullopt : std::optional<ClientWindow>(*it);
}

// Two native windows of this test on KWin's first desktop, through the
// scripting interface the program uses there, on a real KWin.
class KWinSessionWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::KWinSession::configured())
            GTEST_SKIP() << "needs the headless KWin of scripts/ci-services (PARLOMATIC_CI_KWIN=1)";
        ASSERT_TRUE(g_onKWin) << g_why.toStdString();
        // Set before the windows are shown, so that they open on the first desktop, where the
        // tests expect them (index 0).
        ASSERT_TRUE(windows.setCurrentDesktop(0));
        first.show();
        second.show();
        // show() only asks for a window; KWin lists it after an exchange that needs this thread's
        // event loop, which qWaitFor runs. The tests dereference find's result for the first
        // window relying on this wait.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return find(windows, firstTitle).has_value() && find(windows, secondTitle).has_value(); }));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped or failed, hence the check. Going back
        // to desktop 0 keeps a test that stopped halfway from leaving the next one on another
        // desktop.
        if (g_onKWin)
            windows.setCurrentDesktop(0);
    }

    // Members are initialised in the order declared: this one raises the serial, the next reuses
    // it, and the windows then take their titles from both. The first test gets "first 1" and
    // "second 1", the next "first 2" and "second 2".
    const QString firstTitle = QStringLiteral("first %1").arg(++g_serial);
    const QString secondTitle = QStringLiteral("second %1").arg(g_serial);
    Window first{firstTitle};
    Window second{secondTitle};
    KWinWindowSystem windows;
};

TEST_F(KWinSessionWindows, ListsTheNativeWindowsWithTheirProcessDesktopAndFocus)
{
    ASSERT_TRUE(windows.available());
    const auto w = find(windows, firstTitle);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->pid, QCoreApplication::applicationPid());
    EXPECT_FALSE(w->className.isEmpty()) << "a native window is known by its app id";
    EXPECT_FALSE(w->hidden);
    EXPECT_TRUE(w->ordinary);
    EXPECT_EQ(w->desktop, 0);
    EXPECT_EQ(windows.desktopCount().value(), 2);

    ASSERT_TRUE(windows.activate(w->id));
    // Two views of one change: KWin's active window first, then Qt's focus window, which follows
    // only when the focus event has reached this process.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::KWinSession::activeTitle() == firstTitle; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == first.windowHandle(); }))
        << "the window itself got the keyboard focus";
}

// The commands as the runner carries them out, on KWin's real windows.
TEST_F(KWinSessionWindows, MinimiseRestoreShowDesktopDesktopsAndCloseThroughTheCommands)
{
    // No process has the id -1, while this process's real id would match both test windows.
    WindowSystemCommands commands(windows, /*ownPid=*/-1);
    ASSERT_TRUE(windows.activate(find(windows, firstTitle)->id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::KWinSession::activeTitle() == firstTitle; }));

    {
        const ActionResult r = commands.perform(WindowAction::minimizeFrontWindow).result;
        ASSERT_EQ(r, ActionResult::success()) << said(r);
    }
    // A minimised window must still be listed, only marked hidden; one that vanished from the list
    // would not pass.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto w = find(windows, firstTitle);
        return w && w->hidden;
    }));
    {
        const ActionResult r = commands.perform(WindowAction::unminimizeLast).result;
        ASSERT_EQ(r, ActionResult::success()) << said(r);
    }
    // Restoring has to give back the focus too, not just unhide the window.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto w = find(windows, firstTitle);
        return w && !w->hidden && test::KWinSession::activeTitle() == firstTitle;
    }));

    {
        const ActionResult r = commands.perform(WindowAction::showDesktop).result;
        ASSERT_EQ(r, ActionResult::success()) << said(r);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.showingDesktop() && *windows.showingDesktop(); }));
    {
        const ActionResult r = commands.perform(WindowAction::showDesktop).result;
        ASSERT_EQ(r, ActionResult::success()) << said(r);
    }
    // A failed query counts as "not yet", so an error cannot pass for a desktop that is no longer
    // shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.showingDesktop() && !*windows.showingDesktop(); }))
        << "a second Show Desktop brings the windows back";

    // Two desktops: the next one, then back; at the end it stays.
    {
        // The index goes from 0 to 1, stays at 1 on the second call rather than wrapping round to
        // 0, and returns to 0 with prevDesktop.
        const ActionResult r = commands.perform(WindowAction::nextDesktop).result;
        ASSERT_EQ(r, ActionResult::success()) << said(r);
    }
    EXPECT_EQ(windows.currentDesktop().value(), 1);
    {
        const ActionResult r = commands.perform(WindowAction::nextDesktop).result;
        ASSERT_EQ(r, ActionResult::success()) << said(r);
    }
    EXPECT_EQ(windows.currentDesktop().value(), 1);
    {
        const ActionResult r = commands.perform(WindowAction::prevDesktop).result;
        ASSERT_EQ(r, ActionResult::success()) << said(r);
    }
    EXPECT_EQ(windows.currentDesktop().value(), 0);

    // closeFrontWindow acts on whatever is in front, and the steps above may have changed that, so
    // the first window is made active again.
    ASSERT_TRUE(windows.activate(find(windows, firstTitle)->id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::KWinSession::activeTitle() == firstTitle; }));
    {
        const ActionResult r = commands.perform(WindowAction::closeFrontWindow).result;
        ASSERT_EQ(r, ActionResult::success()) << said(r);
    }
    // The request arrives as a close event, which a plain QWidget answers by hiding itself. The
    // second window staying visible shows that just the front one was asked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.isVisible(); })) << "the window got KWin's close request";
    EXPECT_TRUE(second.isVisible());
}

// An app started by a spoken "open" is confirmed by its process's window,
// which KWin lists with the process id: a native window counts.
TEST(KWinSessionLaunch, ANativeAppsWindowConfirmsItsLaunch)
{
    if (!test::KWinSession::configured())
        GTEST_SKIP() << "needs the headless KWin of scripts/ci-services (PARLOMATIC_CI_KWIN=1)";
    ASSERT_TRUE(g_onKWin) << g_why.toStdString();
    test::AppsSandbox box;
    // exec puts wev in the shell's place under the same process id, so the window belongs to the
    // very process that was started.
    box.writeApp(box.userApps(), "org.parlomatic.Events.desktop", "sh -c \"exec wev >/dev/null\"");
    RealAppLauncher launcher(makeApplicationCatalog(), [] { return std::make_unique<KWinWindowSystem>(); });
    QFuture<ActionResult> launched = launcher.launchAndWait(QStringLiteral("org.parlomatic.Events"), 10);
    // result() would block this thread on an unfinished future, so the wait comes first and the
    // test stops here if it runs out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.isFinished(); }, 15'000));
    EXPECT_EQ(launched.result(), ActionResult::success());

    KWinWindowSystem windows;
    const auto list = windows.clientWindows();
    ASSERT_TRUE(list);
    // Takes the first window of another process. The id must be above 0 because it is passed to
    // kill below, where 0 would signal the whole process group of the caller.
    const auto wev = std::find_if(list->begin(), list->end(),
        [](const ClientWindow& w) { return w.pid != QCoreApplication::applicationPid() && w.pid > 0; });
    ASSERT_NE(wev, list->end()) << "wev's window is listed";
    EXPECT_TRUE(windows.close(wev->id));
    // Closing is only a request, so the process is also signalled by its id, lest it outlive the
    // test.
    QProcess::execute(QStringLiteral("kill"), {QString::number(wev->pid)});
}

} // namespace
} // namespace pm

int main(int argc, char** argv) { return pm::test::runOnKWin(argc, argv, &pm::g_onKWin, &pm::g_why); }
