#pragma once

#include "base/Clock.h"
#include "base/Result.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace pm {

class ListeningControl;
class PermissionManager;
class Preferences;

// The end of onboarding: completion recorded, launch at login registered,
// the window closed, then listening started and the settings window brought
// forward with the starter phrases in view. The delayed steps hold copies of
// what they use, so they run after the window has gone.
struct HandOver {
    Preferences& preferences;
    PermissionManager& permissions;
    ListeningControl& listening;
    Scheduler& scheduler;
    std::function<void()> openSettings;
    // Registers the program to start at login; none: nothing registers.
    std::function<Status()> registerLoginItem;

    static constexpr std::chrono::milliseconds listenDelay{300};
    static constexpr std::chrono::milliseconds settingsDelay{700};
    static constexpr std::chrono::milliseconds searchDelay{200};

    void finish() const;
};

// Closes the onboarding window (found by its identifier among the top-level
// windows); one in full screen leaves it first and closes once it has.
void dismissOnboardingWindow();

// What the search for the settings window looks at in a window.
struct WindowFacts {
    QString identifier;
    QString className;
    bool canBecomeKey = true;
    bool normalLevel = true;
};
WindowFacts windowFacts(const QWidget& window);
// The first window that can be the settings window: one that can take the
// keyboard at the normal level, is not the onboarding window, and is no
// tray item's, panel's or status bar's. -1 when none qualifies.
int pickSettingsWindow(const QList<WindowFacts>& windows);

} // namespace pm
