/*
 * Checks the window list, the window commands and the start's compositor probe against a live
 * sway. main enters through runOnSway, which gets the address of g_onSway; the fixture and the
 * probe test fail while that is false. Each fixture opens two widgets of this same process, and
 * the tests find them again in sway's list by title. Sway acts on a request in its own time, so a
 * change to a window is followed by polling with qWaitFor, which also runs the Qt events these
 * windows need.
 */
#include "actions/WindowSystemCommands.h"
#include "platform/linux/wayland/SwayWindowSystem.h"
#include "platform/linux/wayland/WaylandGlobals.h"
#include "support/SwaySession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace pm {
namespace {

bool g_onSway = false;
int g_serial = 0; // each test's windows have titles of their own

// A native Wayland window of this test, named by its title.
class Window final : public QWidget {
public:
    explicit Window(const QString& title) { setWindowTitle(title); }
};

// Gives nullopt both when the list cannot be read and when no window has the title; the match is
// copied out because the list is local.
std::optional<ClientWindow> find(SwayWindowSystem& windows, const QString& title)
{
    auto list = windows.clientWindows();
    if (!list)
        return std::nullopt;
    auto it = std::find_if(list->begin(), list->end(), [&](const ClientWindow& w) { return w.title == title; });
    return it == list->end() ? std::nullopt : std::optional<ClientWindow>(*it);
}

// Empty when no workspace in the reply is marked as focused.
QString focusedWorkspace()
{
    for (const QJsonValue& ws : test::SwaySession::message(QStringLiteral("get_workspaces")).array())
        if (ws.toObject().value(QStringLiteral("focused")).toBool())
            return ws.toObject().value(QStringLiteral("name")).toString();
    return {};
}

class SwayWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_onSway) << "needs the headless sway of scripts/ci-services (PARLOMATIC_CI_WAYLAND=1)";
        ASSERT_TRUE(test::SwaySession::command(QStringLiteral("workspace 1")));
        first.show();
        second.show();
        // The windows belong to this process, so the wait has to run Qt's event loop for them to
        // appear; a plain sleep would hold them up.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return find(windows, firstTitle).has_value() && find(windows, secondTitle).has_value(); }));
    }
    void TearDown() override { test::SwaySession::command(QStringLiteral("workspace 1")); }

    // Only the first title raises the counter, and members initialise in declaration order, so the
    // pair shares a number: "first 1" and "second 1", then "first 2" and "second 2".
    const QString firstTitle = QStringLiteral("first %1").arg(++g_serial);
    const QString secondTitle = QStringLiteral("second %1").arg(g_serial);
    Window first{firstTitle};
    Window second{secondTitle};
    SwayWindowSystem windows{qEnvironmentVariable("SWAYSOCK")};
};

TEST_F(SwayWindowsTest, ListsTheNativeWindowsWithTheirProcessAndFocus)
{
    ASSERT_TRUE(windows.available());
    const auto w = find(windows, firstTitle);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->pid, QCoreApplication::applicationPid());
    EXPECT_FALSE(w->className.isEmpty()) << "a native window is known by its app_id";
    EXPECT_FALSE(w->hidden);
    // Desktops count from 0, so workspace 1, chosen in SetUp, is desktop 0.
    EXPECT_EQ(w->desktop, 0);

    ASSERT_TRUE(windows.activate(w->id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::SwaySession::focusedName() == firstTitle; }));
    EXPECT_EQ(*windows.activeWindow(), w->id);
    const auto list = *windows.clientWindows();
    EXPECT_EQ(list.back().id, w->id) << "the focused window counts as the top one";

    EXPECT_FALSE(windows.supports("_NET_SHOWING_DESKTOP"));
    EXPECT_FALSE(SwayWindowSystem(QStringLiteral("/nonexistent/sway.sock")).available());
}

// The commands as the runner carries them out, on sway's real windows.
TEST_F(SwayWindowsTest, MinimiseRestoreCloseAndWorkspacesThroughTheCommands)
{
    // The windows are this process's own; no process has the pid -1, so none of them matches
    // ownPid.
    WindowSystemCommands commands(windows, /*ownPid=*/-1);
    ASSERT_TRUE(windows.activate(find(windows, firstTitle)->id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::SwaySession::focusedName() == firstTitle; }));

    ASSERT_EQ(commands.perform(WindowAction::minimizeFrontWindow).result, ActionResult::success());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto w = find(windows, firstTitle);
        return w && w->hidden;
    })) << "minimised means out of sight, in sway's scratchpad";
    ASSERT_EQ(commands.perform(WindowAction::unminimizeLast).result, ActionResult::success());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto w = find(windows, firstTitle);
        return w && !w->hidden && w->desktop == 0 && test::SwaySession::focusedName() == firstTitle;
    }));

    // Two workspaces: the next one, then back; at the end it stays.
    ASSERT_TRUE(test::SwaySession::command(QStringLiteral("[title=\"%1\"] move workspace 2").arg(secondTitle)));
    ASSERT_EQ(commands.perform(WindowAction::nextDesktop).result, ActionResult::success());
    EXPECT_TRUE(QTest::qWaitFor([] { return focusedWorkspace() == QStringLiteral("2"); }));
    // Workspace 2 is the last: the command still succeeds, but the focus does not wrap round to 1.
    ASSERT_EQ(commands.perform(WindowAction::nextDesktop).result, ActionResult::success());
    EXPECT_EQ(focusedWorkspace(), QStringLiteral("2"));
    ASSERT_EQ(commands.perform(WindowAction::prevDesktop).result, ActionResult::success());
    EXPECT_TRUE(QTest::qWaitFor([] { return focusedWorkspace() == QStringLiteral("1"); }));

    // Back on workspace 1 the front window is the first one, as the second was moved to 2.
    ASSERT_EQ(commands.perform(WindowAction::closeFrontWindow).result, ActionResult::success());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.isVisible(); })) << "the window got sway's close request";

    EXPECT_EQ(commands.perform(WindowAction::showDesktop).result,
        ActionResult::failure(ActionError::unknown(QStringLiteral("Show Desktop is not available on this desktop"))));
}

// The start's probe of the compositor finds sway's layer shell, so the
// notch display is a layer of its own there and Qt stays native.
TEST(SwayProbe, FindsTheLayerShellAndKeepsQtNative)
{
    ASSERT_TRUE(g_onSway) << "needs the headless sway of scripts/ci-services (PARLOMATIC_CI_WAYLAND=1)";
    const wayland::CompositorGlobals globals = wayland::probeGlobals();
    ASSERT_TRUE(globals.connected);
    EXPECT_TRUE(globals.has(wayland::layerShell)) << globals.interfaces.join(' ').toStdString();
    // An X display is claimed on purpose: without one the answer would be empty even if the layer
    // shell were missing.
    EXPECT_TRUE(wayland::chooseQtPlatform(globals, true, false).isEmpty());
}

} // namespace
} // namespace pm

int main(int argc, char** argv) { return pm::test::runOnSway(argc, argv, &pm::g_onSway); }
