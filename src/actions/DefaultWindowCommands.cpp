/*
 * Runs window commands one after another on a private worker thread and answers each with a
 * future. An outcome that carries reactivateAfter takes a detour: a queued call to the home thread
 * sets a timer, and the timer puts activateNextApp() back on the worker. The window system and the
 * command logic stay on the worker, so of the shared state only the timer list has a lock.
 */
#include "actions/DefaultWindowCommands.h"

#include "actions/WindowSystemCommands.h"
#include "base/Clock.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <vector>

namespace pm {
namespace {

using namespace std::chrono_literals;

constexpr auto reactivationDelay = 400ms;

} // namespace

struct DefaultWindowCommands::Impl {
    WindowSystemFactory makeWindows;
    Scheduler* scheduler = nullptr;
    std::shared_ptr<KeyChordPosting> keys;
    QString desktop;
    std::unique_ptr<QObject> home; // lives on the scheduler's thread; queued calls die with it
    QThreadPool worker; // one thread: commands run in order and share the hiding record
    // Made and used on the worker only.
    std::unique_ptr<WindowSystem> windows;
    std::unique_ptr<WindowSystemCommands> commands;
    std::mutex timersMutex;
    std::vector<TimerHandle> timers;

    WindowSystemCommands& logic()
    {
        // Made by the first job, so that construction happens on the worker. `windows` comes first
        // because the commands hold a reference to it; declared earlier, it is also destroyed
        // later.
        if (!commands) {
            windows = makeWindows();
            commands
                = std::make_unique<WindowSystemCommands>(*windows, QCoreApplication::applicationPid(), keys, desktop);
        }
        return *commands;
    }
};

DefaultWindowCommands::DefaultWindowCommands(
    WindowSystemFactory factory, Scheduler& scheduler, std::shared_ptr<KeyChordPosting> keys, QString desktop)
    : d(std::make_unique<Impl>())
{
    d->makeWindows = std::move(factory);
    d->scheduler = &scheduler;
    d->keys = std::move(keys);
    d->desktop = std::move(desktop);
    d->home = std::make_unique<QObject>();
    d->worker.setMaxThreadCount(1);
    // A negative expiry keeps the idle thread alive, so later commands find the objects on the
    // thread that made them.
    d->worker.setExpiryTimeout(-1);
}

DefaultWindowCommands::~DefaultWindowCommands()
{
    {
        // The order matters. Cancelled timers add no more jobs, then the wait lets running jobs
        // finish with their raw `impl` pointer, and last `home` goes, with the calls still queued
        // to it.
        std::lock_guard lock(d->timersMutex);
        for (TimerHandle& t : d->timers)
            t.cancel();
    }
    d->worker.waitForDone();
    d->home.reset();
}

QFuture<ActionResult> DefaultWindowCommands::perform(WindowAction action)
{
    Impl* impl = d.get();
    return QtConcurrent::run(&impl->worker, [impl, action] {
        auto outcome = impl->logic().perform(action);
        if (outcome.reactivateAfter) {
            const AppKey after = *outcome.reactivateAfter;
            // The scheduler belongs to the thread that made this object; its
            // call only queues the follow-up on the worker.
            QMetaObject::invokeMethod(
                impl->home.get(),
                [impl, after] {
                    std::lock_guard lock(impl->timersMutex);
                    // Handles that have fired are dropped whenever one is added, which keeps the
                    // list short.
                    std::erase_if(impl->timers, [](const TimerHandle& t) { return !t.isActive(); });
                    impl->timers.push_back(impl->scheduler->after(reactivationDelay, [impl, after] {
                        impl->worker.start([impl, after] { impl->logic().activateNextApp(after); });
                    }));
                },
                Qt::QueuedConnection);
        }
        // The caller gets this result without waiting for the follow-up.
        return outcome.result;
    });
}

} // namespace pm
