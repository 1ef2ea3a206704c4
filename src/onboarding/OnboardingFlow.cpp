/*
 * Turns button presses, permission replies and timer ticks into the wizard's state, and signals
 * the views to read it again. Presses and answers set the step or a flag; a step change emits
 * stepChanged before changed, so the view has switched pages when it refreshes. Seeding comes
 * before the move to the ready page on the three paths that lead there, as that page tells what
 * the seeding did. Replies and ticks that touch the flow hold a QPointer, since they can arrive
 * after it is destroyed.
 */
#include "onboarding/OnboardingFlow.h"

#include "app/ListeningControl.h"
#include "app/PermissionManager.h"
#include "base/AppLog.h"

#include <QPointer>

#include <algorithm>

namespace pm {

OnboardingFlow::OnboardingFlow(
    PermissionManager& permissions, ListeningControl& listening, Scheduler& scheduler, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_permissions(permissions)
    , m_listening(listening)
    , m_scheduler(scheduler)
    , m_hooks(std::move(hooks))
{
    // The footer's title and skip button follow the statuses as they change.
    connect(&m_permissions, &PermissionManager::changed, this, &OnboardingFlow::changed);
}

OnboardingFlow::~OnboardingFlow() { m_demoTimer.cancel(); }

bool OnboardingFlow::requiredGranted() const
{
    return m_permissions.microphone() == PermissionStatus::granted
        && m_permissions.speech() == PermissionStatus::granted;
}

QString OnboardingFlow::primaryTitle() const
{
    switch (m_step) {
    case 0:
        return QStringLiteral("Continue");
    case 1:
        return requiredGranted() ? QStringLiteral("Continue") : QStringLiteral("Grant & Continue");
    default:
        return requiredGranted() ? QStringLiteral("Start listening") : QStringLiteral("Open Parlomatic");
    }
}

void OnboardingFlow::setStep(int step)
{
    m_step = step;
    emit stepChanged(step);
    emit changed();
}

void OnboardingFlow::pressPrimary()
{
    switch (m_step) {
    case 0:
        setStep(1);
        return;
    case 1:
        if (!requiredGranted()) {
            startGrant();
            return;
        }
        if (m_hooks.seedDefaults)
            m_hooks.seedDefaults();
        setStep(2);
        return;
    default:
        if (m_hooks.finish)
            m_hooks.finish();
        return;
    }
}

void OnboardingFlow::pressBack() { setStep(std::max(m_step - 1, 0)); }

void OnboardingFlow::pressSkip()
{
    m_firstSkipConfirm = true;
    emit changed();
}

void OnboardingFlow::answerFirstSkip(bool skipAnyway)
{
    m_firstSkipConfirm = false;
    // Both flags are settled before the one signal, so the view closes the first question and
    // opens the second in a single pass.
    m_finalSkipConfirm = skipAnyway;
    emit changed();
}

void OnboardingFlow::answerFinalSkip(bool continueWithout)
{
    m_finalSkipConfirm = false;
    if (!continueWithout) {
        emit changed();
        return;
    }
    if (m_hooks.seedDefaults)
        m_hooks.seedDefaults();
    setStep(2);
}

void OnboardingFlow::startGrant()
{
    // A second press while the questions are open joins them: one round.
    if (m_grantInFlight)
        return;
    m_grantInFlight = true;
    emit changed();
    QPointer<OnboardingFlow> self(this);
    m_permissions.requestMicrophone([self](bool) {
        if (!self)
            return;
        // Speech is asked for once the microphone question is answered, even with a refusal. The
        // replies' own values are ignored: the statuses are read afresh below.
        self->m_permissions.requestSpeech([self](bool) {
            if (!self)
                return;
            self->m_grantInFlight = false;
            if (!self->requiredGranted()) {
                emit self->changed();
                return;
            }
            if (self->m_hooks.seedDefaults)
                self->m_hooks.seedDefaults();
            self->setStep(2);
        });
    });
}

void OnboardingFlow::permissionsPageShown()
{
    m_permissions.requestAll([] {});
}

void OnboardingFlow::readyPageShown()
{
    // Captured in place of this, which may be gone by the time of the reply; both objects must
    // outlive the request.
    PermissionManager* permissions = &m_permissions;
    ListeningControl* listening = &m_listening;
    // Runs to its end even when the window has gone meanwhile.
    m_permissions.requestAll([permissions, listening] {
        const bool granted = permissions->microphone() == PermissionStatus::granted
            && permissions->speech() == PermissionStatus::granted;
        if (!granted || listening->isListening())
            return;
        appLog::coordinator().info("Onboarding seed step: auto-starting listening");
        listening->startListening();
    });
}

void OnboardingFlow::startDemoTimer()
{
    m_demoTimer.cancel();
    // The index is kept, so a restarted demonstration resumes at the item it had reached.
    m_demoStage = 0;
    scheduleDemoTick();
    emit changed();
}

void OnboardingFlow::stopDemoTimer() { m_demoTimer.cancel(); }

void OnboardingFlow::scheduleDemoTick()
{
    QPointer<OnboardingFlow> self(this);
    m_demoTimer = m_scheduler.after(demoInterval, [self] {
        if (!self)
            return;
        // The next tick is booked before the state moves: a listener to changed that stops the
        // timer then cancels that tick. Booked afterwards, it would undo the stop.
        self->scheduleDemoTick();
        self->advanceDemo();
    });
}

void OnboardingFlow::advanceDemo()
{
    // An item takes two ticks: (index 5, stage 0) goes to (5, 1), then wraps to (0, 0), so six
    // items last twelve seconds.
    if (m_demoStage != 0) {
        m_demoStage = 0;
        m_demoIndex = (m_demoIndex + 1) % demoItemCount;
    } else {
        m_demoStage = 1;
    }
    emit changed();
}

} // namespace pm
