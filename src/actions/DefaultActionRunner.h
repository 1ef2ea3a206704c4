#pragma once

#include "actions/ActionRunner.h"
#include "platform/ChildProcess.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace pm {

class AppLaunching;
class CGEventPosting;
class ChildProcesses;
class DesktopOpener;
class Scheduler;
class SystemControls;
class UserAccounts;
class WindowCommands;

// What the runner reaches besides the poster and the launcher. A missing
// service makes its actions fail with a text naming what is missing.
struct RunnerServices {
    std::shared_ptr<WindowCommands> windows;
    std::shared_ptr<SystemControls> system;
    std::shared_ptr<DesktopOpener> opener;
    std::shared_ptr<ChildProcesses> processes; // scripts and the shortcuts command; none: they fail
    std::shared_ptr<UserAccounts> users; // for "~name" in folder paths; none: kept as written
    Scheduler* scheduler = nullptr; // pauses and waits; null: QtScheduler::instance()
    QString home; // for "~" in folder paths; empty: the user's home
    QString searchPath; // where the shortcuts command is looked up; empty: PATH
    std::chrono::milliseconds scriptTimeout{30'000};
    std::chrono::milliseconds shortcutTimeout{15'000};
};

// The production runner. Lives on the thread that makes it (the main
// thread): run() is called there and its futures finish there. Blocking
// work happens elsewhere: key posting and desktop calls on worker threads,
// scripts and tools in child processes, pauses on the scheduler's timers.
// Scripts run one at a time in the order queued; each one's time-out counts
// from its own run() call, so one can time out before it has started, and
// then it never starts.
class DefaultActionRunner final : public ActionRunner {
public:
    static constexpr double launchTimeoutSeconds = 8.0;
    static constexpr std::chrono::milliseconds runningAppPause{50};

    DefaultActionRunner(
        std::shared_ptr<CGEventPosting> poster, std::shared_ptr<AppLaunching> launcher, RunnerServices services = {});
    ~DefaultActionRunner() override;
    DefaultActionRunner(const DefaultActionRunner&) = delete;
    DefaultActionRunner& operator=(const DefaultActionRunner&) = delete;

    // Set once by the owner, before the first run.
    void setOnToggleMute(std::function<void()> callback);
    void setOnOpenSettings(std::function<void()> callback);

    QFuture<ActionResult> run(const Action& action, std::int64_t postLaunchDelayMs) override;

private:
    using Done = std::function<void(const ActionResult&)>;
    struct MacroRun;
    struct ScriptRun;

    void dispatch(const Action& action, std::int64_t delayMs, const Done& done);
    void runShortcut(Shortcut shortcut, const Done& done);
    void openApp(const QString& bundleID, const Done& done);
    void openAppThenShortcut(const QString& bundleID, Shortcut shortcut, std::int64_t delayMs, const Done& done);
    void openUrl(const QString& text, const Done& done);
    void openFolder(const QString& path, bool reveal, const Done& done);
    void runScript(const QString& source, const Done& done);
    void startNextScript();
    void runNamedShortcut(const QString& name, const Done& done);
    void runMacro(const std::shared_ptr<MacroRun>& macro);
    void pause(std::int64_t ms, std::function<void()> then);
    void whenDone(QFuture<ActionResult> future, Done done);

    std::shared_ptr<CGEventPosting> m_poster;
    std::shared_ptr<AppLaunching> m_launcher;
    RunnerServices m_services;
    Scheduler* m_scheduler;
    std::function<QFuture<ChildProcessOutcome>(ChildProcessRequest)> m_startProcess;
    std::deque<std::shared_ptr<ScriptRun>> m_waitingScripts;
    bool m_scriptRunning = false;
    std::function<void()> m_onToggleMute;
    std::function<void()> m_onOpenSettings;
    // Continuations run in this object's thread and die with it.
    std::unique_ptr<QObject> m_context;
};

} // namespace pm
