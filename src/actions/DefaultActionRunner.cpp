/*
 * Turns an action into a future that finishes with its outcome. run() wraps the promise in a
 * callback, dispatch() picks the method for the kind of action, and the callback is handed down
 * until a step calls it with success or the first failure. Blocking calls go to workers, and
 * whenDone() brings their results back to the thread of m_context, where macro progress and the
 * script queue are kept without a lock. Continuations capture `this` and count on m_context to
 * drop them, or test a QPointer to it first.
 */
#include "actions/DefaultActionRunner.h"

#include "actions/ActionErrorText.h"
#include "actions/ActionTexts.h"
#include "actions/AppLaunching.h"
#include "actions/CGEventPosting.h"
#include "actions/ScriptRuns.h"
#include "actions/SystemControls.h"
#include "actions/WindowCommands.h"
#include "actions/Workers.h"
#include "base/Clock.h"
#include "base/Logger.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopServices.h"
#include "platform/UserAccounts.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <exception>

namespace pm {
namespace {

const Logger& runnerLog()
{
    static const Logger logger(QStringLiteral("parlomatic.action"), QStringLiteral("runner"));
    return logger;
}

QString exceptionText(const std::exception& e)
{
    const QString what = QString::fromLocal8Bit(e.what());
    return what.isEmpty() ? QStringLiteral("Unknown error") : what;
}

// Calls the callback at most once, whichever path comes first.
template <typename F>
auto once(F f)
{
    // Copies of the returned handler share this flag, so one copy in each branch of a continuation
    // chain still gives one answer. It is a plain bool: the copies must be called on one thread.
    auto fired = std::make_shared<bool>(false);
    return [fired, f = std::move(f)](const ActionResult& r) {
        if (*fired)
            return;
        *fired = true;
        f(r);
    };
}

QFuture<ActionResult> readyFuture(const ActionResult& r)
{
    QPromise<ActionResult> promise;
    QFuture<ActionResult> future = promise.future();
    promise.start();
    promise.addResult(r);
    promise.finish();
    return future;
}

// A call into a service that answers with a future; one that throws
// answers with the failure instead.
template <typename Call>
QFuture<ActionResult> guarded(Call call)
{
    // Only what the call throws before it returns a future is caught here; a failure stored in the
    // future is left to whenDone().
    try {
        return call();
    } catch (const std::exception& e) {
        return readyFuture(failureText(exceptionText(e)));
    } catch (...) {
        return readyFuture(failureText(QStringLiteral("Unknown error")));
    }
}

// Runs an owner's callback; what it throws is the action's failure.
ActionResult callBack(const std::function<void()>& callback)
{
    // A macro step can run from a timer, after run() and its try block have returned, so the
    // exception has to be caught right here.
    try {
        callback();
        return ActionResult::success();
    } catch (const std::exception& e) {
        return failureText(exceptionText(e));
    } catch (...) {
        return failureText(QStringLiteral("Unknown error"));
    }
}

// What a script whose time ran out before it started reports.
ActionResult scriptTimedOut(std::chrono::milliseconds timeout)
{
    // An outcome is made up for a process that never ran, so that scriptResult() words both kinds
    // of time-out alike.
    ChildProcessOutcome out;
    out.ending = ChildProcessOutcome::Ending::timedOut;
    return scriptResult(out, timeout);
}

// Where the host gives no child processes, every start is refused at once.
std::function<QFuture<ChildProcessOutcome>(ChildProcessRequest)> processStarter(
    const std::shared_ptr<ChildProcesses>& processes)
{
    if (processes)
        return [processes](ChildProcessRequest request) { return processes->start(std::move(request)); };
    // The refusal travels as a normal outcome with an error text, so the callers of m_startProcess
    // need no null check.
    return [](const ChildProcessRequest& request) {
        ChildProcessOutcome out;
        out.error = QStringLiteral("%1 can't be started here").arg(request.program);
        return QtFuture::makeReadyFuture(out);
    };
}

} // namespace

struct DefaultActionRunner::MacroRun {
    std::vector<Action> steps;
    std::int64_t delayMs = 0;
    // Index of the step to run. It moves on only after a success, and a macro that paused for a
    // slow step resumes from it.
    std::size_t next = 0;
    Done done;
};

struct DefaultActionRunner::ScriptRun {
    QString source;
    std::chrono::steady_clock::time_point deadline;
    Done done;
    TimerHandle waitLimit; // while it waits for the scripts before it
};

// `services` is already moved from when the scheduler and the process starter are set up, so both
// read m_services. That works because the class declares m_services before them, and members are
// initialised in declaration order.
DefaultActionRunner::DefaultActionRunner(
    std::shared_ptr<CGEventPosting> poster, std::shared_ptr<AppLaunching> launcher, RunnerServices services)
    : m_poster(std::move(poster))
    , m_launcher(std::move(launcher))
    , m_services(std::move(services))
    , m_scheduler(m_services.scheduler ? m_services.scheduler : &QtScheduler::instance())
    , m_startProcess(processStarter(m_services.processes))
    , m_context(std::make_unique<QObject>())
{
}

// m_context is the last member declared and so the first destroyed: its continuations are gone
// before the queue and the services they use.
DefaultActionRunner::~DefaultActionRunner() = default;

void DefaultActionRunner::setOnToggleMute(std::function<void()> callback) { m_onToggleMute = std::move(callback); }

void DefaultActionRunner::setOnOpenSettings(std::function<void()> callback) { m_onOpenSettings = std::move(callback); }

QFuture<ActionResult> DefaultActionRunner::run(const Action& action, std::int64_t postLaunchDelayMs)
{
    // QPromise can only be moved, while Done is a std::function and needs a copyable target, hence
    // the shared pointer.
    auto promise = std::make_shared<QPromise<ActionResult>>();
    QFuture<ActionResult> future = promise->future();
    promise->start();
    // An action may answer and then throw; once() drops the second answer from the catch blocks
    // below, which would otherwise go to a finished promise.
    Done finish = once([promise](const ActionResult& r) {
        promise->addResult(r);
        promise->finish();
    });
    try {
        // Checked before anything runs, so a too-deep macro has no effects.
        if (action.depth() > maxMacroDepth)
            finish(failureText(QStringLiteral("Macros can be nested at most %1 levels deep").arg(maxMacroDepth)));
        else
            dispatch(action, postLaunchDelayMs, finish);
    } catch (const std::exception& e) {
        finish(failureText(exceptionText(e)));
    } catch (...) {
        finish(failureText(QStringLiteral("Unknown error")));
    }
    return future;
}

// Each branch must lead to a call of `done`, or the future stays open. The call may come before
// dispatch() returns, as with toggleMute or an empty macro, and runMacro() allows for that. Of the
// kinds handled here, delayMs matters to openAppThenShortcut and is passed on to the steps of a
// macro.
void DefaultActionRunner::dispatch(const Action& action, std::int64_t delayMs, const Done& done)
{
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, actions::ShortcutAction>) {
                runShortcut(a.shortcut, done);
            } else if constexpr (std::is_same_v<T, actions::OpenApp>) {
                openApp(a.bundleID, done);
            } else if constexpr (std::is_same_v<T, actions::OpenAppThenShortcut>) {
                openAppThenShortcut(a.bundleID, a.shortcut, delayMs, done);
            } else if constexpr (std::is_same_v<T, actions::ToggleMute>) {
                if (!m_onToggleMute)
                    return done(failureText(QStringLiteral("toggleMute handler not wired")));
                done(callBack(m_onToggleMute));
            } else if constexpr (std::is_same_v<T, actions::OpenSettings>) {
                if (!m_onOpenSettings)
                    return done(failureText(QStringLiteral("openSettings handler not wired")));
                done(callBack(m_onOpenSettings));
            } else if constexpr (std::is_same_v<T, actions::OpenURL>) {
                openUrl(a.url, done);
            } else if constexpr (std::is_same_v<T, actions::OpenFolder>) {
                openFolder(a.path, a.reveal, done);
            } else if constexpr (std::is_same_v<T, actions::Window>) {
                if (!m_services.windows)
                    return done(
                        failureText(QStringLiteral("%1 is not available on this desktop").arg(title(a.command))));
                std::shared_ptr<WindowCommands> windows = m_services.windows;
                const WindowAction command = a.command;
                whenDone(guarded([&] { return windows->perform(command); }), done);
            } else if constexpr (std::is_same_v<T, actions::System>) {
                if (!m_services.system)
                    return done(
                        failureText(QStringLiteral("%1 is not available on this desktop").arg(title(a.command))));
                // The worker gets its own shared pointer and a copy of the command, not `this`, so
                // the job doesn't depend on the runner's lifetime. The other worker jobs in this
                // class do the same.
                std::shared_ptr<SystemControls> system = m_services.system;
                const SystemAction command = a.command;
                whenDone(workers::run<ActionResult>(
                             workers::systemControls(), [system, command] { return system->perform(command); }),
                    done);
            } else if constexpr (std::is_same_v<T, actions::AppleScript>) {
                runScript(a.source, done);
            } else if constexpr (std::is_same_v<T, actions::RunShortcut>) {
                runNamedShortcut(a.name, done);
            } else if constexpr (std::is_same_v<T, actions::Wait>) {
                pause(a.ms, [done] { done(ActionResult::success()); });
            } else if constexpr (std::is_same_v<T, actions::Macro>) {
                if (a.steps.empty())
                    return done(failureText(QStringLiteral("Macro has no steps")));
                // The steps are copied, since the macro can go on after the caller's action is
                // gone.
                auto macro = std::make_shared<MacroRun>();
                macro->steps = a.steps;
                macro->delayMs = delayMs;
                macro->done = done;
                runMacro(macro);
            } else {
                // A new kind of action must be given its run here, or its run would never finish.
                static_assert(sizeof(T) == 0, "DefaultActionRunner::dispatch does not handle this kind of action");
            }
        },
        action.value);
}

void DefaultActionRunner::runShortcut(Shortcut shortcut, const Done& done)
{
    std::shared_ptr<CGEventPosting> poster = m_poster;
    if (!poster)
        return done(failureText(QStringLiteral("Key events cannot be posted on this desktop")));
    whenDone(workers::run<ActionResult>(workers::hostCalls(),
                 [poster, shortcut] {
                     // Asked again for every shortcut, so a permission given or withdrawn during
                     // the session counts from the next one.
                     if (!poster->isTrusted())
                         return ActionResult::failure(ActionError::postEventDenied(poster->deniedReason()));
                     return poster->post(shortcut.keyCode, shortcut.modifiers);
                 }),
        done);
}

void DefaultActionRunner::openApp(const QString& bundleID, const Done& done)
{
    std::shared_ptr<AppLaunching> launcher = m_launcher;
    if (!launcher)
        return done(ActionResult::failure(ActionError::appNotInstalled(bundleID)));
    QPointer<QObject> alive = m_context.get();
    // Two stages: the installed check blocks and goes to a worker, then the launch starts from the
    // continuation, as launchAndWait() answers with a future of its own. A failed check is passed
    // on unchanged and nothing is launched.
    whenDone(workers::run<ActionResult>(workers::hostCalls(),
                 [launcher, bundleID] {
                     return launcher->isInstalled(bundleID)
                         ? ActionResult::success()
                         : ActionResult::failure(ActionError::appNotInstalled(bundleID));
                 }),
        [this, alive, launcher, bundleID, done](const ActionResult& installed) {
            if (!installed.isSuccess() || !alive)
                return done(installed);
            // Also for a running application: the launch brings it to the front.
            whenDone(guarded([&] { return launcher->launchAndWait(bundleID, launchTimeoutSeconds); }), done);
        });
}

void DefaultActionRunner::openAppThenShortcut(
    const QString& bundleID, Shortcut shortcut, std::int64_t delayMs, const Done& done)
{
    std::shared_ptr<AppLaunching> launcher = m_launcher;
    if (!launcher)
        return done(ActionResult::failure(ActionError::appNotInstalled(bundleID)));
    // isRunning() asks the display server, so both checks go off the main thread;
    // "running" travels as success and "not running" as an empty failure.
    auto wasRunning = std::make_shared<bool>(false);
    // A failure from this job means that the application is not installed; whether it runs travels
    // in wasRunning. The worker writes that before its result is published and the continuation
    // reads it afterwards, so it needs no lock.
    whenDone(workers::run<ActionResult>(workers::hostCalls(),
                 [launcher, bundleID, wasRunning] {
                     if (!launcher->isInstalled(bundleID))
                         return ActionResult::failure(ActionError::appNotInstalled(bundleID));
                     *wasRunning = launcher->isRunning(bundleID);
                     return ActionResult::success();
                 }),
        [this, launcher, bundleID, shortcut, delayMs, wasRunning, done](const ActionResult& checked) {
            if (!checked.isSuccess())
                return done(checked);
            // A running application is activated first, so that the keys reach
            // it and not whatever happens to be in front.
            const bool running = *wasRunning;
            QFuture<ActionResult> front = guarded([&] {
                return running ? launcher->activate(bundleID) : launcher->launchAndWait(bundleID, launchTimeoutSeconds);
            });
            whenDone(front, [this, running, shortcut, delayMs, done](const ActionResult& launched) {
                if (!launched.isSuccess())
                    return done(launched);
                // An application that was already running gets the fixed 50 ms and ignores
                // delayMs. With a delayMs of 800, a fresh launch waits 800 ms before the keys are
                // sent, a running application 50.
                const std::int64_t wait = running ? runningAppPause.count() : delayMs;
                pause(wait, [this, shortcut, done] { runShortcut(shortcut, done); });
            });
        });
}

void DefaultActionRunner::openUrl(const QString& text, const Done& done)
{
    const auto url = urlFromActionText(text);
    if (!url)
        return done(failureText(QStringLiteral("Not a valid URL: ") + text));
    std::shared_ptr<DesktopOpener> opener = m_services.opener;
    if (!opener)
        return done(failureText(QStringLiteral("Failed to open URL: no opener on this desktop")));
    // Capturing this reference by value copies the QUrl, so the worker doesn't depend on `url`,
    // which is gone once this method returns.
    const QUrl& target = *url;
    whenDone(workers::run<ActionResult>(workers::hostCalls(),
                 [opener, target] {
                     const Status s = opener->openUrl(target);
                     return s ? ActionResult::success()
                              : failureText(QStringLiteral("Failed to open URL: ") + s.error());
                 }),
        done);
}

void DefaultActionRunner::openFolder(const QString& path, bool reveal, const Done& done)
{
    std::shared_ptr<DesktopOpener> opener = m_services.opener;
    std::shared_ptr<UserAccounts> users = m_services.users;
    const QString home = m_services.home.isEmpty() ? QDir::homePath() : m_services.home;
    // The existence check touches the file system, which may hang on a
    // network mount: off the main thread with the rest.
    whenDone(workers::run<ActionResult>(workers::hostCalls(),
                 [opener, users, home, path, reveal] {
                     const QString expanded = expandTilde(path, home, users.get());
                     const QFileInfo item(expanded);
                     if (!item.exists())
                         return failureText(QStringLiteral("Folder not found: ") + abbreviateHome(expanded, home));
                     if (!opener)
                         return failureText(QStringLiteral("Failed to open folder: no opener on this desktop"));
                     // A relative path is resolved against the process's working directory here,
                     // so the opener is handed a full path.
                     const QString absolute = item.absoluteFilePath();
                     const Status s = reveal ? opener->reveal(absolute) : opener->openPath(absolute);
                     return s ? ActionResult::success()
                              : failureText(QStringLiteral("Failed to open folder: ") + s.error());
                 }),
        done);
}

void DefaultActionRunner::runScript(const QString& source, const Done& done)
{
    const auto timeout = m_services.scriptTimeout;
    auto run = std::make_shared<ScriptRun>();
    run->source = source;
    run->deadline = std::chrono::steady_clock::now() + timeout;
    run->done = done;
    // One whose time is up while it waits fails then, and is never started.
    QPointer<QObject> alive = m_context.get();
    // The run owns the timer's handle. A strong pointer in the timer's callback could make the two
    // keep each other alive.
    std::weak_ptr<ScriptRun> waiting = run;
    run->waitLimit = m_scheduler->after(timeout, [this, alive, waiting, timeout] {
        const std::shared_ptr<ScriptRun> late = waiting.lock();
        if (!alive || !late)
            return;
        // A script that has started is no longer in the queue, so a late timer finds nothing and
        // leaves it alone; from then on its process request carries the limit.
        const auto it = std::find(m_waitingScripts.begin(), m_waitingScripts.end(), late);
        if (it == m_waitingScripts.end())
            return;
        // Taken out before `done` is called, because `done` may lead to another run() that changes
        // the queue and makes the iterator invalid.
        m_waitingScripts.erase(it);
        late->done(scriptTimedOut(timeout));
    });
    m_waitingScripts.push_back(std::move(run));
    startNextScript();
}

void DefaultActionRunner::startNextScript()
{
    const auto timeout = m_services.scriptTimeout;
    // At most one script is started per call. The loop goes round again for scripts whose time is
    // already up, or when a start has finished at once.
    while (!m_scriptRunning && !m_waitingScripts.empty()) {
        const std::shared_ptr<ScriptRun> run = m_waitingScripts.front();
        m_waitingScripts.pop_front();
        run->waitLimit.cancel();
        // Time spent in the queue is taken off: with a time-out of 30 s and 10 s of waiting, the
        // process gets 20 s.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(run->deadline - std::chrono::steady_clock::now());
        // Catches a script whose timer is due but has not fired yet. The cast cuts fractions, so
        // 0.4 ms left counts as none.
        if (left <= std::chrono::milliseconds::zero()) {
            run->done(scriptTimedOut(timeout));
            continue;
        }
        // Raised before the start, since a refused start is already finished and its continuation
        // may run inside the call below.
        m_scriptRunning = true;
        // The flag falls before run->done(), which may queue a script and start the queue itself;
        // startNextScript() below then finds the flag raised and does nothing. If the flag stayed
        // up after any ending, cancellation included, no later script would start.
        auto finished = once([this, run](const ActionResult& r) {
            m_scriptRunning = false;
            run->done(r);
            startNextScript();
        });
        QObject* context = m_context.get();
        // The process is limited to `left`, but scriptResult() gets the whole time-out, the limit
        // that was set for the script.
        m_startProcess(scriptRequest(run->source, left))
            .then(
                context, [finished, timeout](const ChildProcessOutcome& out) { finished(scriptResult(out, timeout)); })
            .onCanceled(context, [finished] { finished(failureText(QStringLiteral("The action was cancelled"))); });
    }
}

void DefaultActionRunner::runNamedShortcut(const QString& name, const Done& done)
{
    // Named shortcuts bypass the script queue, so they can run beside a script and beside each
    // other.
    m_startProcess(shortcutRequest(name, m_services.shortcutTimeout, m_services.searchPath))
        .then(m_context.get(), [name, done](const ChildProcessOutcome& out) { done(shortcutResult(out, name)); });
}

void DefaultActionRunner::runMacro(const std::shared_ptr<MacroRun>& macro)
{
    // Steps that finish at once are taken in this loop rather than by
    // recursion, so a long macro of such steps cannot exhaust the stack.
    struct StepState {
        // True while dispatch() is still on the stack. A step that answers in that time only
        // stores its result for the loop; one that answers later has no loop waiting and restarts
        // runMacro() itself.
        bool inCall = true;
        std::optional<ActionResult> result;
    };
    // Tells whether the macro goes on. The first failure ends it with that step's result, and
    // later steps are not run. The log counts from one: index 0 of three steps is "1/3".
    auto finishedStep = [this, macro](std::size_t index, const ActionResult& r) {
        if (!r.isSuccess()) {
            runnerLog().error(QStringLiteral("Macro step %1/%2 failed: %3"),
                {pub(static_cast<long long>(index) + 1), pub(static_cast<long long>(macro->steps.size())),
                    priv(describe(*r.error))});
            macro->done(r);
            return false;
        }
        macro->next = index + 1;
        return true;
    };
    QPointer<QObject> alive = m_context.get();
    while (macro->next < macro->steps.size()) {
        const std::size_t index = macro->next;
        auto state = std::make_shared<StepState>();
        // Take toggleMute, a wait of 500 ms and a shortcut. Step 0 answers inside the call and the
        // loop goes on. Step 1 leaves the result empty, so the loop returns; when the timer fires,
        // the handler sets next to 2 and runMacro() picks up at the shortcut.
        dispatch(macro->steps[index], macro->delayMs,
            [this, alive, macro, index, state, finishedStep](const ActionResult& r) {
                if (state->inCall) {
                    state->result = r;
                    return;
                }
                if (alive && finishedStep(index, r))
                    runMacro(macro);
            });
        state->inCall = false;
        if (!state->result)
            return; // goes on when the step finishes
        if (!finishedStep(index, *state->result))
            return;
    }
    // A macro whose last step finished late gets here too: it re-enters with next equal to the
    // number of steps and skips the loop.
    macro->done(ActionResult::success());
}

void DefaultActionRunner::pause(std::int64_t ms, std::function<void()> then)
{
    // A zero or negative pause continues inside this call, without a timer. This also ends a pause
    // taken in parts, once the rest is 0.
    if (ms <= 0)
        return then();
    QPointer<QObject> alive = m_context.get();
    // Timers take at most INT_MAX ms; a longer pause is taken in parts.
    const std::int64_t part = std::min<std::int64_t>(ms, INT_MAX);
    m_scheduler->after(
        std::chrono::milliseconds(part), [this, alive, rest = ms - part, then = std::move(then)]() mutable {
            if (alive)
                pause(rest, std::move(then));
        });
}

void DefaultActionRunner::whenDone(QFuture<ActionResult> future, Done done)
{
    // Each handler below holds a copy. If `done` itself throws inside then(), a failure handler
    // runs as well, and once() keeps it from answering a second time.
    auto finish = once(std::move(done));
    QObject* context = m_context.get();
    // Cancellation is handled before failures: Qt 6.4 never runs an
    // onCanceled handler that follows onFailed, and the run would not finish.
    future.then(context, [finish](const ActionResult& r) { finish(r); })
        .onCanceled(context, [finish] { finish(failureText(QStringLiteral("The action was cancelled"))); })
        .onFailed(context, [finish](const std::exception& e) { finish(failureText(exceptionText(e))); })
        .onFailed(context, [finish] { finish(failureText(QStringLiteral("Unknown error"))); });
}

} // namespace pm
