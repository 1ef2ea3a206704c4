/*
 * Runs the window commands against a real window manager and checks the effect through the window
 * system. A test opens windows with known classes, performs an action and waits for its future,
 * then polls, because the window manager carries out requests in its own time. Something that must
 * not happen is checked by polling for it for 300 ms and expecting the wait to fail. Tests share
 * one desktop, so the fixture starts each on the first virtual desktop and returns there
 * afterwards. The last test types key chords and reads them back with a recorder.
 */
#include "actions/DefaultWindowCommands.h"
#include "actions/RealCGEventPoster.h"
#include "base/Clock.h"
#include "platform/Keyboard.h"
#include "platform/WindowSystem.h"
#include "support/KeyRecorder.h"
#include "support/X11TestEnv.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::isHidden;
using test::waitUntil;

// Gives an empty string both for success and for an error of another kind, so a comparison with a
// message fails in either case.
QString errorText(const ActionResult& r)
{
    const auto* unknown = r.error ? r.error->as<action_errors::Unknown>() : nullptr;
    return unknown ? unknown->message : QString();
}

class X11Windows : public testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        ASSERT_TRUE(test::haveX11Desktop());
        ws = makeWindowSystem();
        ASSERT_TRUE(ws->setCurrentDesktop(0).ok());
        // The switch is only a request to the window manager; opening windows before it has taken
        // effect could put them on the wrong desktop.
        ASSERT_TRUE(waitUntil([&] { return ws->currentDesktop().value() == 0; }));
    }
    void TearDown() override
    {
        windows.endAll();
        // A test that stopped halfway through the toggle would leave the desktop showing and the
        // next test's windows affected. The value is read only if the query succeeded.
        if (ws->showingDesktop().ok() && *ws->showingDesktop())
            ws->setShowingDesktop(false);
        ws->setCurrentDesktop(0);
    }

    // Blocks until the command has finished. The desktop may still lag behind a success, so follow
    // it with activeIs(), hides() or shows() and not with a single look.
    ActionResult run(WindowAction action)
    {
        QFuture<ActionResult> f = commands.perform(action);
        f.waitForFinished();
        return f.result();
    }
    bool activeIs(WindowId id)
    {
        return waitUntil([&] { return ws->activeWindow().value() == id; });
    }
    bool hides(WindowId id)
    {
        return waitUntil([&] { return isHidden(*ws, id); });
    }
    bool shows(WindowId id)
    {
        return waitUntil([&] { return !isHidden(*ws, id); });
    }

    std::unique_ptr<WindowSystem> ws;
    test::TestWindows windows;
    // unminimizeLast and showAll depend on what earlier commands did, so a test sends all its
    // commands through this one object.
    DefaultWindowCommands commands{&makeWindowSystem, QtScheduler::instance()};
};

// With four desktops the walk is 0, stay at 0, then 1, 2, 3, stay at 3, and back to 2. At either
// end the command still succeeds and just does not move.
TEST_F(X11Windows, DesktopSwitchMovesOneAtATimeAndStopsAtTheEnds)
{
    const int count = ws->desktopCount().value();
    ASSERT_GE(count, 2) << "the test desktop has four desktops";
    auto current = [&] { return ws->currentDesktop().value(); };

    ASSERT_TRUE(run(WindowAction::prevDesktop).isSuccess());
    // The wait is expected to time out: it would return true as soon as the desktop changed.
    EXPECT_FALSE(waitUntil([&] { return current() != 0; }, 300ms)) << "moved before the first desktop";
    for (int expected = 1; expected < count; ++expected) {
        ASSERT_TRUE(run(WindowAction::nextDesktop).isSuccess());
        EXPECT_TRUE(waitUntil([&] { return current() == expected; })) << "at " << current();
    }
    ASSERT_TRUE(run(WindowAction::nextDesktop).isSuccess());
    EXPECT_FALSE(waitUntil([&] { return current() != count - 1; }, 300ms)) << "moved past the last desktop";
    ASSERT_TRUE(run(WindowAction::prevDesktop).isSuccess());
    EXPECT_TRUE(waitUntil([&] { return current() == count - 2; }));
}

TEST_F(X11Windows, MinimiseAndRestoreTheFrontWindow)
{
    const auto other = windows.open(QStringLiteral("PmOther"));
    const auto front = windows.open(QStringLiteral("PmFront"));
    ASSERT_EQ(front.size(), 1u);
    // The command acts on whichever window is active, so the newest one must have become so first.
    ASSERT_TRUE(activeIs(front[0]));

    ASSERT_TRUE(run(WindowAction::minimizeFrontWindow).isSuccess());
    EXPECT_TRUE(hides(front[0]));
    // A moment later the next application is in front.
    EXPECT_TRUE(activeIs(other[0]));

    ASSERT_TRUE(run(WindowAction::unminimizeLast).isSuccess());
    EXPECT_TRUE(shows(front[0]));
    EXPECT_TRUE(activeIs(front[0]));
    // Only one window was minimised and it is back, so a second restore has nothing to find and
    // says so.
    EXPECT_EQ(errorText(run(WindowAction::unminimizeLast)), "No minimized windows found");
}

TEST_F(X11Windows, ShowAllBringsBackOnlyWhatHidingHid)
{
    const auto two = windows.open(QStringLiteral("PmTwoWindows"), 2);
    const auto other = windows.open(QStringLiteral("PmOtherApp"));
    const auto minimised = windows.open(QStringLiteral("PmUserMinimised"));
    const auto front = windows.open(QStringLiteral("PmFrontApp"));
    ASSERT_TRUE(two.size() == 2 && other.size() == 1 && minimised.size() == 1 && front.size() == 1);
    // Iconified directly through the window system and not by a command, just as if the user had
    // done it; showAll must leave this window alone.
    ASSERT_TRUE(ws->iconify(minimised[0]).ok());
    ASSERT_TRUE(hides(minimised[0]));
    // Iconifying may have moved the focus, and hideOthers spares the application that is in front.
    ASSERT_TRUE(ws->activate(front[0]).ok());
    ASSERT_TRUE(activeIs(front[0]));

    ASSERT_TRUE(run(WindowAction::hideOthers).isSuccess());
    for (WindowId id : {two[0], two[1], other[0]})
        EXPECT_TRUE(hides(id)) << id;
    EXPECT_FALSE(isHidden(*ws, front[0]));

    // Hides the last application too, so showAll has to undo two separate hiding commands.
    ASSERT_TRUE(run(WindowAction::hideFrontApp).isSuccess());
    EXPECT_TRUE(hides(front[0]));

    ASSERT_TRUE(run(WindowAction::showAll).isSuccess());
    for (WindowId id : {two[0], two[1], other[0], front[0]})
        EXPECT_TRUE(shows(id)) << id;
    EXPECT_FALSE(waitUntil([&] { return !isHidden(*ws, minimised[0]); }, 300ms))
        << "the window the user minimised came back";
}

TEST_F(X11Windows, HideFrontAppHidesAllItsWindowsAndActivatesAnother)
{
    const auto other = windows.open(QStringLiteral("PmBehind"));
    const auto app = windows.open(QStringLiteral("PmHideMe"), 2);
    ASSERT_EQ(app.size(), 2u);
    // Either of the application's two windows may have ended up active; hiding must take both in
    // any case.
    ASSERT_TRUE(waitUntil([&] {
        const WindowId a = ws->activeWindow().value();
        return a == app[0] || a == app[1];
    }));
    ASSERT_TRUE(run(WindowAction::hideFrontApp).isSuccess());
    EXPECT_TRUE(hides(app[0]));
    EXPECT_TRUE(hides(app[1]));
    EXPECT_TRUE(activeIs(other[0]));
}

TEST_F(X11Windows, ShowDesktopToggles)
{
    windows.open(QStringLiteral("PmOnDesktop"));
    ASSERT_TRUE(run(WindowAction::showDesktop).isSuccess());
    EXPECT_TRUE(waitUntil([&] { return ws->showingDesktop().value(); }));
    ASSERT_TRUE(run(WindowAction::showDesktop).isSuccess());
    EXPECT_TRUE(waitUntil([&] { return !ws->showingDesktop().value(); }));
}

TEST_F(X11Windows, CloseFrontWindowClosesOnlyIt)
{
    const auto keep = windows.open(QStringLiteral("PmKeep"));
    const auto close = windows.open(QStringLiteral("PmClose"));
    ASSERT_TRUE(activeIs(close[0]));
    ASSERT_TRUE(run(WindowAction::closeFrontWindow).isSuccess());
    // Closing lets the client go in its own time, so the window may still exist for a moment after
    // the command succeeds.
    EXPECT_TRUE(waitUntil([&] { return !test::exists(*ws, close[0]); }));
    EXPECT_TRUE(test::exists(*ws, keep[0]));
}

TEST_F(X11Windows, CommandsThisDesktopLacksFailByName)
{
    // The fixture's commands are made without a key poster or a desktop name, and these two
    // actions then fail with a message naming the feature.
    EXPECT_EQ(errorText(run(WindowAction::missionControl)), "Overview is not available on this desktop");
    EXPECT_EQ(
        errorText(run(WindowAction::appExpose)), QString::fromUtf8("App Exposé is not available on this desktop"));
}

TEST_F(X11Windows, OnKdeTheOverviewsAreTypedAsItsPresentWindowsChords)
{
    test::KeyRecorder recorder;
    ASSERT_TRUE(recorder.ok()) << "XRecord is not available on this display";
    recorder.drain();
    // Unlike the fixture's object, this one is given a key poster and the desktop name KDE, which
    // together turn the two overviews into typed chords.
    DefaultWindowCommands kde(&makeWindowSystem, QtScheduler::instance(),
        std::make_shared<RealCGEventPoster>(makeKeyInjector()), QStringLiteral("KDE"));
    const std::pair<WindowAction, const char*> cases[] = {
        {WindowAction::missionControl, "F9"},
        {WindowAction::appExpose, "F7"},
    };
    for (const auto& [action, key] : cases) {
        SCOPED_TRACE(key);
        recorder.clear();
        QFuture<ActionResult> f = kde.perform(action);
        f.waitForFinished();
        ASSERT_TRUE(f.result().isSuccess()) << errorText(f.result()).toStdString();
        // Control and the function key each give a press and a release, four events in all.
        const auto events = recorder.waitFor(4);
        ASSERT_EQ(events.size(), 4u);
        EXPECT_TRUE(events[0].press);
        EXPECT_STREQ(XKeysymToString(recorder.keysymOf(events[0].keycode)), "Control_L");
        EXPECT_TRUE(events[1].press);
        EXPECT_STREQ(XKeysymToString(recorder.keysymOf(events[1].keycode)), key);
        EXPECT_FALSE(events[2].press);
        EXPECT_FALSE(events[3].press);
    }
    // The loop does not look at which key each release belongs to; this shows that none of them is
    // still held.
    EXPECT_EQ(recorder.keysDown(), std::vector<int>{});
}

} // namespace
} // namespace pm
