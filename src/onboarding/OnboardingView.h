#pragma once

#include "app/WindowContext.h"
#include "base/Result.h"
#include "onboarding/StarterPhrases.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QMessageBox;

namespace pm {

class AnimationClock;
class Clock;
class OnboardingFlow;
class PMButton;
class Scheduler;
class StepIndicator;
class PageArea;
class WelcomePage;
class PermissionsPage;
class ReadyPage;

// What the onboarding window needs beyond the windows' context.
struct OnboardingOptions {
    const StarterSet* starters = &starter::hostSet();
    // Whether an application's desktop entry is installed; none: no
    // starter application is.
    starter::IsInstalled isInstalled;
    // Whether this desktop runs an action; none: as the editor judges the
    // running desktop.
    starter::IsAvailable isAvailable;
    // Registers launch at login; none: nothing is registered.
    std::function<Status()> registerLoginItem;
    // Builds the welcome page's demonstration card; none: its own.
    std::function<QWidget*(QWidget* parent)> makeDemo;
    // The program's: the system clock and Qt's timers.
    const Clock* clock = nullptr;
    Scheduler* scheduler = nullptr;
};

// The first-launch window's content: a step indicator, the page of the step
// (welcome, permissions, ready) and a footer with Back, Skip for now and the
// primary button, which Return presses. 640 by 560 in the middle of its
// window, on a background that fills the window; the window can be dragged
// by that background.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    OnboardingView(const WindowContext& context, OnboardingOptions options, QWidget* parent = nullptr);
    ~OnboardingView() override;

    static constexpr QSize contentSize{640, 560};

    OnboardingFlow& flow() { return *m_flow; }
    PMButton* primaryButton() const { return m_primary; }
    PMButton* backButton() const { return m_back; }
    PMButton* skipButton() const { return m_skip; }
    QWidget* content() const { return m_content; }
    QWidget* footer() const { return m_footer; }
    StepIndicator* indicator() const { return m_indicator; }
    WelcomePage* welcomePage() const { return m_welcome; }
    PermissionsPage* permissionsPage() const { return m_permissions; }
    ReadyPage* readyPage() const { return m_ready; }
    // The skip confirmation on screen, if any.
    QMessageBox* openConfirmation() const;

    // Adds the starter phrases to an empty list.
    void seedDefaults();
    // Completes onboarding and hands over to the settings window.
    void finish();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showStep(int step);
    void syncConfirmations();
    void placeFooter();
    QMessageBox* confirmation(bool first);

    WindowContext m_context;
    OnboardingOptions m_options;
    StarterSet m_starters; // as this desktop runs them
    OnboardingFlow* m_flow;
    QWidget* m_content;
    StepIndicator* m_indicator;
    PageArea* m_pages;
    WelcomePage* m_welcome;
    PermissionsPage* m_permissions;
    ReadyPage* m_ready;
    QWidget* m_footer;
    QWidget* m_footerSlot;
    QHBoxLayout* m_buttons;
    PMButton* m_back;
    PMButton* m_skip;
    PMButton* m_primary;
    QMessageBox* m_firstConfirm = nullptr;
    QMessageBox* m_finalConfirm = nullptr;
    int m_shownStep = -1;
};

} // namespace pm
