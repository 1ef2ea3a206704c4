#pragma once

#include "base/Clock.h"

#include <QObject>
#include <QString>

#include <functional>

namespace pm {

class ListeningControl;
class PermissionManager;

// The onboarding wizard's state and what its buttons do, without the views:
// the step (0 welcome, 1 permissions, 2 ready), the two skip confirmations,
// the grant round and the welcome page's demonstration. The views draw it
// and call these operations; everything runs on the main thread.
class OnboardingFlow final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> seedDefaults; // adds the starter phrases to an empty list
        std::function<void()> finish; // ends onboarding and hands over
    };

    OnboardingFlow(PermissionManager& permissions, ListeningControl& listening, Scheduler& scheduler, Hooks hooks,
        QObject* parent = nullptr);
    ~OnboardingFlow() override;

    int step() const { return m_step; }
    // The microphone and speech recognition; event posting is optional.
    bool requiredGranted() const;
    QString primaryTitle() const;
    bool showsBack() const { return m_step >= 1; }
    bool showsSkip() const { return m_step == 1 && !requiredGranted(); }
    bool showsFirstSkipConfirm() const { return m_firstSkipConfirm; }
    bool showsFinalSkipConfirm() const { return m_finalSkipConfirm; }
    bool grantInFlight() const { return m_grantInFlight; }

    // The footer.
    void pressPrimary();
    void pressBack();
    void pressSkip();
    // The first confirmation: "Skip anyway" (true) or "Go back and grant".
    void answerFirstSkip(bool skipAnyway);
    // The second: "Continue without (won't work)" (true) or "Let me grant them".
    void answerFinalSkip(bool continueWithout);

    // The pages' appearing work: the permissions page asks for what was
    // never asked; the ready page asks too, then starts listening when both
    // are granted and listening is off.
    void permissionsPageShown();
    void readyPageShown();

    // The welcome page's demonstration: the item shown (index % 6) and its
    // stage (0 listening, 1 fired), moved on by a one-second timer.
    int demoIndex() const { return m_demoIndex; }
    int demoStage() const { return m_demoStage; }
    bool demoRunning() const { return m_demoTimer.isActive(); }
    void startDemoTimer();
    void stopDemoTimer();
    void advanceDemo();

    static constexpr int demoItemCount = 6;
    static constexpr std::chrono::milliseconds demoInterval{1000};

signals:
    // Any of the state above changed; the views read it again.
    void changed();
    void stepChanged(int step);

private:
    void setStep(int step);
    void startGrant();
    void scheduleDemoTick();

    PermissionManager& m_permissions;
    ListeningControl& m_listening;
    Scheduler& m_scheduler;
    Hooks m_hooks;
    int m_step = 0;
    bool m_firstSkipConfirm = false;
    bool m_finalSkipConfirm = false;
    bool m_grantInFlight = false;
    int m_demoIndex = 0;
    int m_demoStage = 0;
    TimerHandle m_demoTimer;
};

} // namespace pm
