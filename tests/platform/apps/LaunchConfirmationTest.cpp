/*
 * Launches small desktop entries for real while no window list is available, and checks what the
 * launcher reports. AppsSandbox holds the entries, the launcher gets NoWindowList through a
 * factory, and await turns its future into a plain result. The entries cover a program that
 * starts, one that cannot start and an ID without an entry.
 */
#include "actions/RealAppLauncher.h"
#include "platform/Applications.h"
#include "platform/WindowSystem.h"
#include "support/AppsSandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace pm {
namespace {

// A desktop that lists no windows to this program, as GNOME on Wayland.
class NoWindowList final : public WindowSystem {
public:
    Status available() override { return failed(QStringLiteral("not available on GNOME Wayland")); }
    bool supports(const char*) override { return false; }
    Result<std::vector<ClientWindow>> clientWindows() override
    {
        // A failure says that windows cannot be known, whereas an empty list would say that there
        // are none.
        return Result<std::vector<ClientWindow>>::failure(QStringLiteral("not available on GNOME Wayland"));
    }
    Result<WindowId> activeWindow() override { return Result<WindowId>::failure(QStringLiteral("none")); }
    Status activate(WindowId) override { return failed(QStringLiteral("none")); }
    Status iconify(WindowId) override { return failed(QStringLiteral("none")); }
    Status close(WindowId) override { return failed(QStringLiteral("none")); }
    Result<bool> showingDesktop() override { return false; }
    Status setShowingDesktop(bool) override { return failed(QStringLiteral("none")); }
    Result<int> currentDesktop() override { return Result<int>::failure(QStringLiteral("none")); }
    Result<int> desktopCount() override { return Result<int>::failure(QStringLiteral("none")); }
    Status setCurrentDesktop(int) override { return failed(QStringLiteral("none")); }
};

// Blocks without running this thread's event loop, so the launch has to finish without events
// delivered here.
ActionResult await(QFuture<ActionResult> f)
{
    f.waitForFinished();
    return f.result();
}

// Without a window list the launch is confirmed by its process: a program
// that starts is launched even though no window of it can be seen, and one
// that cannot start is not.
TEST(LaunchConfirmation, WithoutAWindowListTheStartedProcessConfirmsTheLaunch)
{
    test::AppsSandbox box;
    QTemporaryDir dir;
    const QString mark = dir.filePath(QStringLiteral("started"));
    // The program leaves its mark and ends at once, so success cannot depend on it still running
    // later.
    box.writeApp(box.userApps(), "org.parlomatic.Quiet.desktop", "touch " + QFile::encodeName(mark));
    box.writeApp(box.userApps(), "org.parlomatic.Broken.desktop", "/nonexistent/program --flag");
    RealAppLauncher launcher(makeApplicationCatalog(), [] { return std::make_unique<NoWindowList>(); });

    EXPECT_EQ(await(launcher.launchAndWait(QStringLiteral("org.parlomatic.Quiet"), 0.3)), ActionResult::success());
    // A confirmed start does not mean that touch has created the file yet, so this polls for about
    // two seconds: 200 rounds of 10 ms.
    for (int i = 0; i < 200 && !QFile::exists(mark); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(mark)) << "the program really ran";

    const ActionResult broken = await(launcher.launchAndWait(QStringLiteral("org.parlomatic.Broken"), 0.3));
    // Fatal, because the next check dereferences the error.
    ASSERT_FALSE(broken.isSuccess());
    EXPECT_TRUE(broken.error->as<action_errors::Unknown>());
    EXPECT_EQ(await(launcher.launchAndWait(QStringLiteral("org.parlomatic.Missing"), 0.3)),
        ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("org.parlomatic.Missing"))));
}

} // namespace
} // namespace pm
