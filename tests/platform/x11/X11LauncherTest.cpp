/*
 * Starts and activates applications by id on a real X11 desktop and checks the outcome through a
 * window system separate from the launcher's. The fixture writes a desktop entry whose program is
 * the test window with class PmLaunched, so a launched window is found again by that class.
 * Requests return futures, which the tests block on before they look at the windows. Programs
 * started by the launcher are not among the test's own windows, so teardown ends them by process
 * id.
 */
#include "actions/RealAppLauncher.h"
#include "platform/Applications.h"
#include "platform/WindowSystem.h"
#include "support/AppsSandbox.h"
#include "support/X11TestEnv.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace pm {
namespace {

using test::waitUntil;

ActionResult await(QFuture<ActionResult> f)
{
    f.waitForFinished();
    return f.result();
}

class X11Launcher : public testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        ASSERT_TRUE(test::haveX11Desktop());
        ws = makeWindowSystem();
        box.writeApp(box.userApps(), "org.parlomatic.TestApp.desktop",
            QByteArray("\"") + PM_TEST_WINDOW + "\" --class PmLaunched --title %c %U", "StartupWMClass=PmLaunched\n");
    }
    // Waits until the windows are gone, since SIGTERM only asks the processes to end and the next
    // test would otherwise find a PmLaunched window already running.
    void TearDown() override
    {
        // A pid of 0 or below must be skipped: kill() would take it as a process group, and 0
        // means the test's own.
        for (const ClientWindow& w : test::windowsOf(*ws, QStringLiteral("PmLaunched")))
            if (w.pid > 0)
                ::kill(pid_t(w.pid), SIGTERM);
        waitUntil([&] { return test::windowsOf(*ws, QStringLiteral("PmLaunched")).empty(); });
        windows.endAll();
    }

    test::AppsSandbox box;
    std::unique_ptr<WindowSystem> ws;
    test::TestWindows windows;
    RealAppLauncher launcher{makeApplicationCatalog(), &makeWindowSystem};
    const QString id = QStringLiteral("org.parlomatic.TestApp");
};

TEST_F(X11Launcher, LaunchesTheEntrysProgramAndSeesItRunning)
{
    ASSERT_TRUE(launcher.isInstalled(id));
    // Nothing may run yet, or launchAndWait would only bring the old window forward and prove
    // nothing about starting.
    ASSERT_FALSE(launcher.isRunning(id));

    const ActionResult r = await(launcher.launchAndWait(id, 8.0));
    ASSERT_TRUE(r.isSuccess());
    EXPECT_TRUE(launcher.isRunning(id));
    const auto launched = test::windowsOf(*ws, QStringLiteral("PmLaunched"));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].title, QStringLiteral("Test App")) << "%c is the entry's name, as one argument";
    EXPECT_EQ(ws->activeWindow().value(), launched[0].id);

    // Launching what runs only brings it forward.
    const auto inFront = windows.open(QStringLiteral("PmInFront"));
    // The other window must really be in front first, otherwise the activation check below would
    // pass without the launcher doing anything.
    ASSERT_TRUE(waitUntil([&] { return ws->activeWindow().value() == inFront.at(0); }));
    ASSERT_TRUE(await(launcher.launchAndWait(id, 8.0)).isSuccess());
    EXPECT_EQ(ws->activeWindow().value(), launched[0].id);
    EXPECT_EQ(test::windowsOf(*ws, QStringLiteral("PmLaunched")).size(), 1u);
}

TEST_F(X11Launcher, ActivatesARunningApplicationBeforeKeysArePosted)
{
    ASSERT_TRUE(await(launcher.launchAndWait(id, 8.0)).isSuccess());
    const WindowId app = test::windowsOf(*ws, QStringLiteral("PmLaunched")).at(0).id;
    const auto other = windows.open(QStringLiteral("PmCoversIt"));
    ASSERT_TRUE(waitUntil([&] { return ws->activeWindow().value() == other.at(0); }));
    // Covered and iconified, the window has to be both restored and raised by activate().
    ASSERT_TRUE(ws->iconify(app).ok());
    ASSERT_TRUE(waitUntil([&] { return test::isHidden(*ws, app); }));

    // When the future finishes the window manager already reports it active.
    ASSERT_TRUE(await(launcher.activate(id)).isSuccess());
    EXPECT_EQ(ws->activeWindow().value(), app);
    EXPECT_FALSE(test::isHidden(*ws, app));
}

TEST_F(X11Launcher, TimesOutWhenNoWindowAppears)
{
    // The program outlives the 0.3 second limit (it sleeps for 3), so the wait ends by timeout and
    // not because the process has finished.
    box.writeApp(box.userApps(), "org.parlomatic.NoWindow.desktop", "sleep 3");
    const ActionResult r = await(launcher.launchAndWait(QStringLiteral("org.parlomatic.NoWindow"), 0.3));
    EXPECT_EQ(r, ActionResult::failure(ActionError::launchTimeout(QStringLiteral("org.parlomatic.NoWindow"))));
}

TEST_F(X11Launcher, RefusesWhatIsNotAnInstalledApplication)
{
    box.writeApp(box.userApps(), "org.parlomatic.Broken.desktop", "/nonexistent/program --flag");
    box.writeApp(box.systemDir(0), "x.desktop", "xmessage escaped");
    for (const char* bad : {"../x", "a/b", "org.parlomatic.Unknown", "/etc/passwd", ""}) {
        SCOPED_TRACE(bad);
        const QString badId = QString::fromUtf8(bad);
        EXPECT_FALSE(launcher.isInstalled(badId));
        EXPECT_FALSE(launcher.isRunning(badId));
        EXPECT_EQ(
            await(launcher.launchAndWait(badId, 1.0)), ActionResult::failure(ActionError::appNotInstalled(badId)));
        EXPECT_EQ(await(launcher.activate(badId)), ActionResult::failure(ActionError::appNotInstalled(badId)));
    }
    // The entry exists but its program does not, so the failure is of the Unknown kind and not
    // appNotInstalled.
    const ActionResult broken = await(launcher.launchAndWait(QStringLiteral("org.parlomatic.Broken"), 1.0));
    ASSERT_FALSE(broken.isSuccess());
    EXPECT_TRUE(broken.error->as<action_errors::Unknown>());
    EXPECT_FALSE(await(launcher.activate(id)).isSuccess()) << "nothing of it runs";
}

} // namespace
} // namespace pm
