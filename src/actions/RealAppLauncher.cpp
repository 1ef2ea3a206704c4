/*
 * Finds, starts and brings forward installed applications, taking a window in the window manager's
 * list as the sign that one is up. The two yes-or-no questions run on the caller's thread;
 * launching and activating run as tasks on a private pool and answer through a future. Both kinds
 * of task look up the catalogue entry first and normally end in activateFront(), which picks the
 * window and waits for its activation to be confirmed.
 */
#include "actions/RealAppLauncher.h"

#include "actions/ActionErrorText.h"
#include "actions/AppWindows.h"
#include "actions/WindowActivation.h"
#include "platform/Applications.h"
#include "platform/WindowSystem.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <thread>

namespace pm {
namespace {

using namespace std::chrono_literals;

constexpr auto pollInterval = 50ms;
constexpr auto activationPatience = 1000ms;

// Reads the window list afresh, so a window that closed since the caller's own check gives a plain
// failure here instead of an activation of a stale id.
ActionResult activateFront(WindowSystem& windows, const AppIdentity& app, std::chrono::milliseconds patience)
{
    auto list = windows.clientWindows();
    if (!list)
        return failureText(list.error());
    const auto front = frontWindowOf(app, *list);
    if (!front)
        return failureText(QStringLiteral("%1 has no window to bring forward").arg(app.desktopId));
    if (Status s = activateAndConfirm(windows, front->id, patience); !s)
        return failureText(QStringLiteral("Could not activate %1: %2").arg(app.desktopId, s.error()));
    return ActionResult::success();
}

} // namespace

// Tasks hold a raw pointer to this struct, so it must outlive them. The pool is declared last and
// therefore destroyed first, before the members the tasks use.
struct RealAppLauncher::Impl {
    std::shared_ptr<const ApplicationCatalog> apps;
    WindowSystemFactory makeWindows;
    QThreadPool pool; // launch waits poll here, off the shared pool
};

RealAppLauncher::RealAppLauncher(std::shared_ptr<const ApplicationCatalog> apps, WindowSystemFactory factory)
    : d(std::make_unique<Impl>())
{
    d->apps = std::move(apps);
    d->makeWindows = std::move(factory);
    // A fifth task queues until one of four ends. Its timeout starts only when it runs, because
    // the deadline is computed inside the task.
    d->pool.setMaxThreadCount(4);
}

RealAppLauncher::~RealAppLauncher() { d->pool.waitForDone(); }

bool RealAppLauncher::isInstalled(const QString& bundleID) { return d->apps->find(bundleID).has_value(); }

// Running means having a window: a process without one, or a window list that cannot be read,
// gives false.
bool RealAppLauncher::isRunning(const QString& bundleID)
{
    const auto entry = d->apps->find(bundleID);
    if (!entry)
        return false;
    auto windows = d->makeWindows();
    auto list = windows->clientWindows();
    return list && frontWindowOf(identityOf(*entry, *d->apps), *list).has_value();
}

QFuture<ActionResult> RealAppLauncher::launchAndWait(const QString& bundleID, double timeoutSeconds)
{
    return QtConcurrent::run(&d->pool, [impl = d.get(), bundleID, timeoutSeconds]() -> ActionResult {
        const auto entry = impl->apps->find(bundleID);
        if (!entry)
            return ActionResult::failure(ActionError::appNotInstalled(bundleID));
        // A negative timeout counts as 0, which still allows one look at the window list after the
        // launch.
        const auto deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)));
        auto windows = impl->makeWindows();
        AppIdentity app = identityOf(*entry, *impl->apps);
        if (!windows->available()) {
            // No window list to watch (GNOME on Wayland, say): the process is
            // the confirmation. A program that could not be started fails here;
            // one that started is launched, whatever it shows.
            auto pid = impl->apps->launch(*entry);
            return pid ? ActionResult::success() : failureText(pid.error());
        }

        auto list = windows->clientWindows();
        if (!list)
            return failureText(list.error());
        // An application that already has a window is only activated; no second process is started
        // and the timeout plays no part.
        if (frontWindowOf(app, *list))
            return activateFront(*windows, app, activationPatience);

        auto pid = impl->apps->launch(*entry);
        if (!pid)
            return failureText(pid.error());
        app.launchedPids.push_back(*pid);
        for (;;) {
            list = windows->clientWindows();
            if (!list)
                return failureText(list.error());
            if (frontWindowOf(app, *list)) {
                // Activation gets the time left but at least a second. With a 5 s timeout, a
                // window seen after 2 s leaves about 3000 ms; one seen after 4.8 s gets 1000 ms,
                // so the call may end past the deadline.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                return activateFront(*windows, app, std::max(left, activationPatience));
            }
            // Tested after the window check, so a window that shows up on the last poll still
            // counts.
            if (std::chrono::steady_clock::now() >= deadline)
                return ActionResult::failure(ActionError::launchTimeout(bundleID));
            std::this_thread::sleep_for(pollInterval);
        }
    });
}

QFuture<ActionResult> RealAppLauncher::activate(const QString& bundleID)
{
    return QtConcurrent::run(&d->pool, [impl = d.get(), bundleID]() -> ActionResult {
        const auto entry = impl->apps->find(bundleID);
        if (!entry)
            return ActionResult::failure(ActionError::appNotInstalled(bundleID));
        auto windows = impl->makeWindows();
        return activateFront(*windows, identityOf(*entry, *impl->apps), activationPatience);
    });
}

} // namespace pm
