/*
 * Carries the user from onboarding to the running app. finish() records completion, registers the
 * login item if it can, dismisses the onboarding window, and then sets two independent timers: one
 * asks for permissions and starts listening, the other opens Settings and later brings its window
 * forward. Window choice is split in two: windowFacts() takes a snapshot of a widget, and
 * pickSettingsWindow() decides from snapshots alone.
 */
#include "onboarding/HandOver.h"

#include "app/ListeningControl.h"
#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "app/WindowContext.h"
#include "base/AppLog.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace pm {
namespace {

const Logger& log() { return appLog::coordinator(); }

// Closes the window once it has left full screen, then goes.
class CloseAfterFullScreen final : public QObject {
public:
    // The window is its parent, so the filter cannot outlive the window it points to.
    explicit CloseAfterFullScreen(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // State changes also arrive for minimising and the like, so the full-screen flag is
        // checked as well.
        if (watched == m_window && event->type() == QEvent::WindowStateChange && !m_window->isFullScreen()) {
            // Removed first, so further state changes cannot queue a second close.
            m_window->removeEventFilter(this);
            QPointer<QWidget> window = m_window;
            // Queued so that the window closes after the state change has been handled, not in the
            // middle of its delivery.
            QMetaObject::invokeMethod(
                window,
                [window] {
                    log().info("dismissWindow: fullscreen exit observed; closing now");
                    if (window)
                        window->close();
                },
                Qt::QueuedConnection);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

void bringSettingsForward()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    QList<WindowFacts> facts;
    for (const QWidget* w : windows)
        facts.push_back(windowFacts(*w));
    // The facts were gathered in the order of `windows`, so the index found serves both lists.
    const int found = pickSettingsWindow(facts);
    if (found < 0) {
        log().info("post-onboarding: Settings window not found; skipping make-key");
        return;
    }
    log().info("post-onboarding: bringing Settings to front");
    QWidget* window = windows[found];
    window->raise();
    window->activateWindow();
}

} // namespace

void HandOver::finish() const
{
    log().info("Onboarding finish tapped; closing window then starting listen.");
    // Written before the steps that can fail or wait, so a failed login registration does not
    // bring onboarding back into question.
    catalog::hasCompletedOnboarding.write(preferences, true);
    if (registerLoginItem) {
        const Status registered = registerLoginItem();
        // A failure is said as one; the hand-over goes on.
        if (registered.ok())
            log().info("Login item registered");
        else
            log().error("Login item registration failed: %1", {pub(registered.error())});
    }
    dismissOnboardingWindow();

    // The timers capture these pointers and not `this`, so the HandOver may be gone when they run;
    // the objects pointed to must still exist.
    PermissionManager* pm = &permissions;
    ListeningControl* listen = &listening;
    scheduler.after(listenDelay, [pm, listen] {
        // Listening starts once the requests call back, whatever the statuses are; they are only
        // logged here.
        pm->requestAll([pm, listen] {
            log().info("Post-onboarding start: mic=%1 speech=%2",
                {pub(permissionStatusName(pm->microphone())), pub(permissionStatusName(pm->speech()))});
            listen->startListening();
        });
    });
    Scheduler* later = &scheduler;
    // Counted from the same moment as listenDelay, so Settings does not wait for the permission
    // answers.
    scheduler.after(settingsDelay, [open = openSettings, later] {
        log().info("Opening Settings post-onboarding to show seeded phrases.");
        if (open)
            open();
        // The search delay starts only after open() returns, giving the window time to appear
        // among the top-level widgets.
        later->after(searchDelay, &bringSettingsForward);
    });
}

void dismissOnboardingWindow()
{
    log().info("dismissWindow: entering");
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(onboardingWindowIdentifier)) {
            window = w;
            break;
        }
    }
    if (!window) {
        log().info("dismissWindow: no onboarding window found; bailing");
        return;
    }
    if (window->isFullScreen()) {
        log().info("dismissWindow: window is fullscreen; deferring close to didExitFullScreen");
        // Installed before showNormal(), since the state change may be delivered during that call
        // and would otherwise be missed.
        new CloseAfterFullScreen(window);
        window->showNormal();
        return;
    }
    log().info("dismissWindow: closing window now");
    window->close();
}

WindowFacts windowFacts(const QWidget& window)
{
    WindowFacts facts;
    facts.identifier = window.objectName();
    facts.className = QString::fromLatin1(window.metaObject()->className());
    const Qt::WindowType type = window.windowType();
    const Qt::WindowFlags flags = window.windowFlags();
    // Tool windows, popups and splash screens have other window types and fail here, as does a
    // hidden window.
    facts.canBecomeKey = window.isVisible() && (type == Qt::Window || type == Qt::Dialog)
        && !window.testAttribute(Qt::WA_ShowWithoutActivating) && !flags.testFlag(Qt::WindowDoesNotAcceptFocus)
        && !flags.testFlag(Qt::X11BypassWindowManagerHint);
    facts.normalLevel = !flags.testFlag(Qt::WindowStaysOnTopHint) && !flags.testFlag(Qt::WindowStaysOnBottomHint);
    return facts;
}

// Takes the first window that passes, so the order of the list decides between several; -1 means
// none did.
int pickSettingsWindow(const QList<WindowFacts>& windows)
{
    for (int i = 0; i < windows.size(); ++i) {
        const WindowFacts& w = windows[i];
        if (!w.canBecomeKey || !w.normalLevel)
            continue;
        // The onboarding window may still be open while it leaves full screen, so it is ruled out
        // by name.
        if (w.identifier == QLatin1String(onboardingWindowIdentifier))
            continue;
        if (w.className.contains(QLatin1String("StatusBar")) || w.className.contains(QLatin1String("Panel")))
            continue;
        return i;
    }
    return -1;
}

} // namespace pm
