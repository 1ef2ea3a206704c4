/*
 * Runs DefaultActionRunner against the fakes and checks three things for an action: the result,
 * the calls the fakes saw in order, and how long the run paused. RunnerWorld owns the fakes, the
 * one CallLog they share, the manual clock and a temporary home folder; makeRunner wires them into
 * a runner and drive carries a run to its end. Most behaviour sits in the table from
 * dispatchCases, each row of which gets a world of its own. The later tests cover what the table
 * cannot express: unset callbacks, logging, cancelled work, very long macros and a runner
 * destroyed while it waits.
 */
#include "RunnerFakes.h"
#include "actions/ActionErrorText.h"
#include "actions/DefaultActionRunner.h"
#include "actions/SystemControls.h"
#include "base/Clock.h"
#include "base/Logger.h"
#include "support/QtTestApp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace pm {

// GoogleTest finds this by argument-dependent lookup, so it belongs in pm and not in the unnamed
// namespace below. With it a failed EXPECT_EQ prints the describe() text of both results instead
// of their raw bytes.
void PrintTo(const ActionResult& r, std::ostream* os) { *os << describe(r).toStdString(); }

namespace {

// The one app that RunnerWorld installs. Rows that need a missing app use another id.
const QString app = QStringLiteral("org.example.Editor");
// FakePoster logs this as "post 1+1": the key code first, then the raw value of the modifiers.
const Shortcut cmdS{1, ModifierSet::command()};

// Builds the expected value for failures that carry only a text. The comparison covers that text,
// so a changed word in the runner's message fails the test.
ActionResult unknown(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

// Everything the runner reaches, faked, with a clock that only moves when
// the test drives it.
class RunnerWorld {
public:
    // The application has to exist before anything is driven, because drive pumps its events and
    // CallLog recognises the main thread by it. The fakes and the folder are already built when
    // this body runs.
    RunnerWorld()
    {
        test::ensureQtApp();
        // Installed but not running is the starting state, so a row has to arrange a running app
        // itself.
        launcher->installed = {app};
        // The only folder in the home, so "~/Documents" can be opened while "~/Nope/deeper" cannot
        // be found.
        QDir(home.path()).mkdir(QStringLiteral("Documents"));
    }

    // The runner gets a raw pointer to the clock, and its callbacks capture this world, so the
    // world must outlive the runner. The tests declare the world first for that reason. With wired
    // set to false both callbacks stay unset, which makes toggleMute and openSettings fail.
    std::unique_ptr<DefaultActionRunner> makeRunner(bool wired = true)
    {
        SystemControlServices system;
        system.audio = audio;
        RunnerServices services;
        services.windows = windows;
        services.system = std::make_shared<SystemControls>(system);
        services.opener = opener;
        // With the manual clock as scheduler a pause of 700 ms costs no real waiting, only 700
        // steps in drive.
        services.scheduler = &clock;
        services.home = home.path();
        auto runner = std::make_unique<DefaultActionRunner>(poster, launcher, services);
        if (wired) {
            // The false marks a call that does not block, so it may arrive on the main thread
            // without showing up in blockedMain.
            runner->setOnToggleMute([this] { log.add(QStringLiteral("toggleMute"), false); });
            runner->setOnOpenSettings([this] { log.add(QStringLiteral("openSettings"), false); });
        }
        return runner;
    }

    // If the run does not finish, or finishes without a result, result keeps its default value.
    struct Outcome {
        ActionResult result;
        long long pausedMs = 0;
    };

    // Runs the action to its end. Time moves only while the runner waits on
    // the clock (and nothing else is in flight), so pausedMs is exactly the
    // sum of its pauses.
    Outcome drive(ActionRunner& runner, const Action& action, std::int64_t delayMs)
    {
        // A run may already be finished when this returns. The loop is then skipped and pausedMs
        // stays 0.
        QFuture<ActionResult> f = runner.run(action, delayMs);
        Outcome out;
        // Counts real time, not the manual clock, so a run that gets stuck fails the test after 20
        // seconds instead of hanging the whole suite.
        QDeadlineTimer limit(20'000);
        while (!f.isFinished() && !limit.hasExpired()) {
            // Comes before the look at the clock, so that work queued for the main thread can go
            // on and ask for its next pause before time is moved.
            QCoreApplication::processEvents();
            if (clock.pendingCount() > 0) {
                // Steps of one millisecond make the count stop at the very tick that ends a pause:
                // a pause of 300 ms gives 300. A larger step could overshoot and make pausedMs too
                // big.
                clock.advance(1ms);
                ++out.pausedMs;
            } else {
                // Nothing waits on the clock, so the run depends on another thread or on a queued
                // event. The short sleep leaves the processor to that thread.
                QThread::usleep(200);
            }
        }
        // One more pass handles events that were queued as the run ended, before the test reads
        // the log.
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.isFinished()) << "the run never finished";
        // A cancelled future can be finished and hold no result, and result() must not be called
        // on it.
        if (f.isFinished() && f.resultCount() == 1)
            out.result = f.result();
        return out;
    }

    // Declared before the fakes because their initialisers take a reference to it. Members are
    // built in this order and destroyed in reverse, so the log also outlives the world's own hold
    // on them.
    test::CallLog log;
    std::shared_ptr<test::FakePoster> poster = std::make_shared<test::FakePoster>(log);
    std::shared_ptr<test::FakeLauncher> launcher = std::make_shared<test::FakeLauncher>(log);
    std::shared_ptr<test::FakeWindows> windows = std::make_shared<test::FakeWindows>(log);
    std::shared_ptr<test::FakeOpener> opener = std::make_shared<test::FakeOpener>(log);
    std::shared_ptr<test::FakeAudio> audio = std::make_shared<test::FakeAudio>(log);
    ManualClock clock;
    QTemporaryDir home;
};

// Wraps inner in depth - 1 macros of one step each, so the innermost action counts as a level
// itself. nested(3, a) is a macro holding a macro holding a, and a depth of 1 or less returns
// inner unchanged.
Action nested(int depth, Action inner)
{
    for (int i = 1; i < depth; ++i)
        inner = Action::macro({inner});
    return inner;
}

// One row of the table. The call list is compared whole and in order, so a missing, extra or
// swapped call fails the row.
struct DispatchCase {
    const char* name;
    Action action;
    // Handed to run as the post-launch delay. It matters to openAppThenShortcut, also inside
    // macros; a wait brings its own length.
    std::int64_t delayMs;
    // Changes the fakes of a fresh world before the action is started.
    std::function<void(RunnerWorld&)> arrange;
    ActionResult expected;
    QStringList calls; // "{home}" stands for the home folder
    // The sum of all pauses on the manual clock. A row with 0 also proves that the runner did not
    // wait at all.
    long long pausedMs;
};

// For rows that take the world as it is built: app installed but not running, the poster trusted,
// reads and launches succeeding.
const auto nothing = [](RunnerWorld&) {};

std::vector<DispatchCase> dispatchCases()
{
    const QString installed = QStringLiteral("installed? ") + app;
    const QString running = QStringLiteral("running? ") + app;
    // The 8 is the time-out in seconds that the runner has to pass to launchAndWait. FakeLauncher
    // logs the double 8.0 as "8".
    const QString launch = QStringLiteral("launch %1 8").arg(app);
    const QString post = QStringLiteral("post 1+1");
    const auto appRunning = [](RunnerWorld& w) { w.launcher->running = {app}; };
    // Leaves the poster's reason empty, so the expected failure is postEventDenied() without a
    // text.
    const auto untrusted = [](RunnerWorld& w) { w.poster->trusted = false; };
    // In the volumeUp row the fake starts at 0.5 and the runner must set 0.5625, a step of 0.0625.
    // The openAppThenShortcut rows show that trust is asked for only after the pause: without
    // trust the app is still launched and 300 ms still go by. In the last row toggleMute comes
    // first and yet is not logged, so the nesting depth has to be checked before any step runs.
    return {
        {"shortcut posts when trusted", Action::shortcut(cmdS), 0, nothing, ActionResult::success(), {"trusted?", post},
            0},
        {"shortcut without trust posts nothing", Action::shortcut(cmdS), 0, untrusted,
            ActionResult::failure(ActionError::postEventDenied()), {"trusted?"}, 0},
        {"shortcut without trust says the poster's reason", Action::shortcut(cmdS), 0,
            [](RunnerWorld& w) {
                // The reason is fetched through deniedReason, which is not logged, so "trusted?"
                // remains the only call.
                w.poster->trusted = false;
                w.poster->reason = QStringLiteral("No access to /dev/uinput");
            },
            ActionResult::failure(ActionError::postEventDenied(QStringLiteral("No access to /dev/uinput"))),
            {"trusted?"}, 0},
        {"shortcut passes the poster's failure on", Action::shortcut(cmdS), 0,
            [](RunnerWorld& w) { w.poster->result = unknown("XTest refused keycode 9"); },
            unknown("XTest refused keycode 9"), {"trusted?", post}, 0},
        {"a poster that throws is an unknown failure", Action::shortcut(cmdS), 0,
            [](RunnerWorld& w) { w.poster->throwOnPost = true; }, unknown("poster exploded"), {"trusted?", post}, 0},

        {"openApp of a missing app launches nothing", Action::openApp(QStringLiteral("org.example.Missing")), 0,
            nothing, ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("org.example.Missing"))),
            {"installed? org.example.Missing"}, 0},
        {"openApp launches even a running app (it comes to the front)", Action::openApp(app), 0, appRunning,
            ActionResult::success(), {installed, launch}, 0},
        {"openApp passes the launch time-out on", Action::openApp(app), 0,
            [](RunnerWorld& w) { w.launcher->launchResult = ActionResult::failure(ActionError::launchTimeout(app)); },
            ActionResult::failure(ActionError::launchTimeout(app)), {installed, launch}, 0},
        {"a launcher that throws is an unknown failure", Action::openApp(app), 0,
            [](RunnerWorld& w) { w.launcher->throwOnLaunch = true; }, unknown("launcher exploded"), {installed, launch},
            0},

        {"openAppThenShortcut of a missing app does nothing else",
            Action::openAppThenShortcut(QStringLiteral("org.example.Missing"), cmdS), 300, nothing,
            ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("org.example.Missing"))),
            {"installed? org.example.Missing"}, 0},
        {"openAppThenShortcut launches, waits the post-launch delay, posts", Action::openAppThenShortcut(app, cmdS),
            300, nothing, ActionResult::success(), {installed, running, launch, "trusted?", post}, 300},
        {"openAppThenShortcut activates a running app, then 50 ms", Action::openAppThenShortcut(app, cmdS), 300,
            appRunning, ActionResult::success(), {installed, running, "activate " + app, "trusted?", post}, 50},
        {"openAppThenShortcut posts nothing when the running app cannot be activated",
            Action::openAppThenShortcut(app, cmdS), 300,
            [](RunnerWorld& w) {
                // A running app takes the activate path. When that fails the action ends before
                // the 50 ms pause, hence no "trusted?" and a pausedMs of 0.
                w.launcher->running = {app};
                w.launcher->activateResult = unknown("no window of org.example.Editor");
            },
            unknown("no window of org.example.Editor"), {installed, running, "activate " + app}, 0},
        {"openAppThenShortcut with a negative delay does not pause", Action::openAppThenShortcut(app, cmdS), -40,
            nothing, ActionResult::success(), {installed, running, launch, "trusted?", post}, 0},
        {"openAppThenShortcut without trust still launches and waits", Action::openAppThenShortcut(app, cmdS), 300,
            untrusted, ActionResult::failure(ActionError::postEventDenied()), {installed, running, launch, "trusted?"},
            300},
        {"openAppThenShortcut posts nothing after a failed launch", Action::openAppThenShortcut(app, cmdS), 300,
            [](RunnerWorld& w) { w.launcher->launchResult = ActionResult::failure(ActionError::launchTimeout(app)); },
            ActionResult::failure(ActionError::launchTimeout(app)), {installed, running, launch}, 0},

        {"toggleMute calls its callback", Action::toggleMute(), 0, nothing, ActionResult::success(), {"toggleMute"}, 0},
        {"openSettings calls its callback", Action::openSettings(), 0, nothing, ActionResult::success(),
            {"openSettings"}, 0},

        {"a bare domain opens with https", Action::openURL(QStringLiteral("  example.com/a?b=1 ")), 0, nothing,
            ActionResult::success(), {"url https://example.com/a?b=1"}, 0},
        {"mailto keeps its scheme", Action::openURL(QStringLiteral("mailto:someone@example.com")), 0, nothing,
            ActionResult::success(), {"url mailto:someone@example.com"}, 0},
        {"digits with a port get https", Action::openURL(QStringLiteral("127.0.0.1:8080")), 0, nothing,
            ActionResult::success(), {"url https://127.0.0.1:8080"}, 0},
        {"text before a colon that is not a scheme fails with the untrimmed input",
            Action::openURL(QStringLiteral(" :nothing ")), 0, nothing, unknown("Not a valid URL:  :nothing "), {}, 0},
        {"a URL the opener cannot open", Action::openURL(QStringLiteral("https://example.com")), 0,
            [](RunnerWorld& w) { w.opener->status = failed(QStringLiteral("no handler for https")); },
            unknown("Failed to open URL: no handler for https"), {"url https://example.com"}, 0},

        {"openFolder expands ~ and opens", Action::openFolder(QStringLiteral("~/Documents"), false), 0, nothing,
            ActionResult::success(), {"open {home}/Documents"}, 0},
        {"openFolder with reveal shows the item", Action::openFolder(QStringLiteral("~/Documents"), true), 0, nothing,
            ActionResult::success(), {"reveal {home}/Documents"}, 0},
        {"a missing folder is named in its ~ form", Action::openFolder(QStringLiteral("~/Nope/deeper"), false), 0,
            nothing, unknown("Folder not found: ~/Nope/deeper"), {}, 0},
        {"a folder the opener cannot open", Action::openFolder(QStringLiteral("~/Documents"), false), 0,
            [](RunnerWorld& w) { w.opener->status = failed(QStringLiteral("xdg-open failed with exit code 3")); },
            unknown("Failed to open folder: xdg-open failed with exit code 3"), {"open {home}/Documents"}, 0},

        {"a window command answers with its own result", Action::windowAction(WindowAction::missionControl), 0,
            [](RunnerWorld& w) { w.windows->result = unknown("Mission Control is not available on this desktop"); },
            unknown("Mission Control is not available on this desktop"), {"window missionControl"}, 0},
        {"a system control runs through the system controls", Action::systemControl(SystemAction::volumeUp), 0, nothing,
            ActionResult::success(), {"volume?", "volume 0.5625"}, 0},
        {"a failed volume read leaves the volume alone", Action::systemControl(SystemAction::volumeUp), 0,
            [](RunnerWorld& w) { w.audio->readFails = true; }, unknown("Volume Up failed: no default sink"),
            {"volume?"}, 0},

        {"wait pauses on the clock", Action::wait(250), 0, nothing, ActionResult::success(), {}, 250},
        {"a negative wait returns at once", Action::wait(-5), 0, nothing, ActionResult::success(), {}, 0},

        {"a macro runs its steps in order",
            Action::macro({Action::shortcut(cmdS), Action::wait(100), Action::toggleMute()}), 0, nothing,
            ActionResult::success(), {"trusted?", post, "toggleMute"}, 100},
        {"the first failing step ends the macro",
            Action::macro(
                {Action::toggleMute(), Action::openApp(QStringLiteral("org.example.Missing")), Action::openSettings()}),
            0, nothing, ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("org.example.Missing"))),
            {"toggleMute", "installed? org.example.Missing"}, 0},
        {"nested macros get the post-launch delay",
            Action::macro({Action::macro({Action::openAppThenShortcut(app, cmdS)})}), 700, nothing,
            ActionResult::success(), {installed, running, launch, "trusted?", post}, 700},
        {"an empty macro fails", Action::macro({}), 0, nothing, unknown("Macro has no steps"), {}, 0},
        {"an empty inner macro fails the outer one",
            Action::macro({Action::toggleMute(), Action::macro({}), Action::openSettings()}), 0, nothing,
            unknown("Macro has no steps"), {"toggleMute"}, 0},
        {"macros nested as deep as the phrase file allows run", nested(maxMacroDepth, Action::toggleMute()), 0, nothing,
            ActionResult::success(), {"toggleMute"}, 0},
        {"one level deeper fails before anything runs",
            Action::macro({Action::toggleMute(), nested(maxMacroDepth, Action::openSettings())}), 0, nothing,
            unknown("Macros can be nested at most 64 levels deep"), {}, 0},
    };
}

// Each row gets a new world, so neither log entries nor clock time carry over from the row before.
TEST(RunnerDispatch, EveryKindOfActionOnFakes)
{
    for (const DispatchCase& c : dispatchCases()) {
        // All rows fail on the same few lines below, so the name is what tells which one it was.
        SCOPED_TRACE(c.name);
        RunnerWorld world;
        c.arrange(world);
        auto runner = world.makeRunner();
        const auto out = world.drive(*runner, c.action, c.delayMs);
        EXPECT_EQ(out.result, c.expected);
        QStringList calls = c.calls;
        // The home is a temporary folder whose path is known only now. The row is const, so the
        // replacement works on a copy of its list.
        calls.replaceInStrings(QStringLiteral("{home}"), world.home.path());
        EXPECT_EQ(world.log.calls(), calls);
        EXPECT_EQ(out.pausedMs, c.pausedMs);
        // Posting, application checks, opening and the system controls all block.
        EXPECT_EQ(world.log.blockedMain(), QStringList());
    }
}

// All three runs use one runner, so this also shows that a failed run leaves it fit for the next.
TEST(RunnerDispatch, CallbacksNotWiredFailWithTheirTexts)
{
    RunnerWorld world;
    auto runner = world.makeRunner(false);
    EXPECT_EQ(world.drive(*runner, Action::toggleMute(), 0).result, unknown("toggleMute handler not wired"));
    EXPECT_EQ(world.drive(*runner, Action::openSettings(), 0).result, unknown("openSettings handler not wired"));
    // A callback may be set after runs have been made. What it throws must come back as a failure
    // with the text of what(), not leave the runner as an exception.
    runner->setOnToggleMute([] { throw std::runtime_error("listening cannot start"); });
    EXPECT_EQ(world.drive(*runner, Action::toggleMute(), 0).result, unknown("listening cannot start"));
}

// Step 1 succeeds and step 2 fails because no callback is set. Step 3 would fail the same way, so
// finding a single log line also shows that the macro stopped at step 2.
TEST(RunnerDispatch, AFailedMacroStepIsLoggedWithItsPlaceAndTheErrorKeptPrivate)
{
    QTemporaryDir logs;
    RunnerWorld world;
    // Set through a static call, so it is not tied to this world. It has to come before the run
    // for the line to land in this store.
    LogStore::setFilePath(logs.filePath(QStringLiteral("test.log")));
    auto runner = world.makeRunner(false);
    world.drive(*runner, Action::macro({Action::wait(1), Action::toggleMute(), Action::openSettings()}), 0);
    // Asks for more lines than expected, so that a surplus one is noticed.
    const auto lines = LogStore::recent(10, QStringLiteral("parlomatic.action"));
    // Has to be an ASSERT, as first() may not be called on an empty list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().category, QStringLiteral("runner"));
    EXPECT_EQ(lines.first().level, LogLevel::error);
    // Steps are counted from 1. The failure's own text, "toggleMute handler not wired", must not
    // appear in the log.
    EXPECT_EQ(lines.first().message, QStringLiteral("Macro step 2/3 failed: <private>"));
}

// FakeWindows answers here with a future that is finished but holds no result. The runner has to
// turn that into a failure of its own, both for a single action and for a step inside a macro.
TEST(RunnerDispatch, HostWorkThatIsCancelledFinishesTheRunAsAFailure)
{
    const ActionResult cancelled = unknown("The action was cancelled");
    for (const Action& action : {Action::windowAction(WindowAction::hideOthers),
             Action::macro({Action::windowAction(WindowAction::hideOthers), Action::toggleMute()})}) {
        // Made anew for each action, since the log is compared whole.
        RunnerWorld world;
        world.windows->cancelled = true;
        auto runner = world.makeRunner();
        EXPECT_EQ(world.drive(*runner, action, 0).result, cancelled);
        // A macro stops at the cancelled step.
        EXPECT_EQ(world.log.calls(), QStringList{QStringLiteral("window hideOthers")});
    }
}

// Each step finishes at once. If every finished step started the next from within its own call,
// the stack would grow with the number of steps; 200,000 of them make such a recursion show.
TEST(RunnerDispatch, AVeryLongMacroOfInstantStepsDoesNotExhaustTheStack)
{
    RunnerWorld world;
    auto runner = world.makeRunner();
    std::vector<Action> steps(200'000, Action::toggleMute());
    EXPECT_EQ(world.drive(*runner, Action::macro(std::move(steps)), 0).result, ActionResult::success());
    // The count proves that no step was dropped or run twice on the way to the success.
    EXPECT_EQ(world.log.calls().size(), 200'000);
}

// The callback captures the world and the pause captures whatever the runner gave the clock, so a
// late wake-up must not reach into the destroyed runner.
TEST(RunnerDispatch, ARunnerDestroyedMidActionLeavesNothingDangling)
{
    RunnerWorld world;
    auto runner = world.makeRunner();
    // The clock stands still, so the run is parked in its 500 ms wait when the runner is
    // destroyed.
    QFuture<ActionResult> f = runner->run(Action::macro({Action::wait(500), Action::toggleMute()}), 0);
    runner.reset();
    world.clock.advance(1000ms); // the pending pause fires into a runner that is gone
    QCoreApplication::processEvents();
    // A wait logs nothing, so an empty log means that toggleMute was not reached.
    EXPECT_TRUE(world.log.calls().isEmpty());
}

} // namespace
} // namespace pm
