// Listening control, the phrase-recording gate and the reaction to the
// microphone watch.
#include "app/AppCoordinator.h"
#include "app/MicUseWatch.h"
#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "app/SoundPlaying.h"
#include "base/AppLog.h"
#include "base/Preferences.h"
#include "core/PhraseStore.h"
#include "speech/SpeechEngine.h"

#include <exception>

namespace pm {

// The order of the list is the priority: a blocked start hides a failed one, and both hide a
// problem with the model. The hidden ones stay stored and show once those before them are cleared.
ListeningProblem AppCoordinator::problem() const
{
    for (const ListeningProblem* p : {&m_blockedProblem, &m_failedProblem, &m_modelProblem}) {
        if (!p->isEmpty())
            return *p;
    }
    return {};
}

// An argument of nullopt leaves its slot as it is, while an empty ListeningProblem clears it. The
// signal follows the problem that problem() shows, not the slots: storing a model problem while a
// blocked one shows emits nothing.
void AppCoordinator::setProblems(std::optional<ListeningProblem> blocked, std::optional<ListeningProblem> failed,
    std::optional<ListeningProblem> model)
{
    const ListeningProblem before = problem();
    if (blocked)
        m_blockedProblem = std::move(*blocked);
    if (failed)
        m_failedProblem = std::move(*failed);
    if (model)
        m_modelProblem = std::move(*model);
    if (problem() != before)
        emit problemChanged();
}

// A reason why the microphone or recognition is unavailable comes before the advice to open
// Settings, since granting permission would not cure it. The microphone is asked first, so its
// reason wins when both have one.
ListeningProblem AppCoordinator::blockedStartProblem() const
{
    const PermissionManager& permissions = *m_parts.permissions;
    for (const PermissionKind kind : {PermissionKind::microphone, PermissionKind::speech}) {
        if (const QString reason = permissions.unavailableReason(kind); !reason.isEmpty())
            return listeningProblem(reason);
    }
    if (permissions.microphone() != PermissionStatus::granted || permissions.speech() != PermissionStatus::granted) {
        return listeningProblem(QStringLiteral("Allow the microphone and speech recognition in Settings → Permissions, "
                                               "then press Start."),
            QStringLiteral("Permission needed"));
    }
    return {};
}

void AppCoordinator::onModelProblem(const QString& problem)
{
    setProblems(std::nullopt, std::nullopt, listeningProblem(problem, QStringLiteral("Phrases not prepared")));
    if (!problem.isEmpty())
        m_parts.hud->showFailure(problem);
}

// Setting the state it already has emits nothing, so a repeated stop causes no second signal.
void AppCoordinator::setListening(bool listening)
{
    if (m_isListening == listening)
        return;
    m_isListening = listening;
    emit isListeningChanged(listening);
}

void AppCoordinator::toggleListening()
{
    const bool wasListening = m_isListening;
    if (wasListening)
        stopListening();
    else
        startListening();
    // The sound follows the state before the toggle: a refused start still
    // sounds like "on".
    if (catalog::playSoundOnMatch.read(m_env.preferences))
        m_parts.sounds->playEventSound(
            QString::fromLatin1(wasListening ? eventSounds::listeningOff : eventSounds::listeningOn));
}

// The outcome is not returned: callers that need it read m_isListening afterwards. A refusal or a
// failed engine start leaves that flag unchanged and does not start the microphone watch.
void AppCoordinator::startListening()
{
    PermissionManager& permissions = *m_parts.permissions;
    // The statuses are read again first, because a permission may have changed since the last
    // look.
    permissions.refresh();
    appLog::coordinator().info(QStringLiteral("startListening entered: mic=%1 speech=%2 isListening=%3"),
        {pub(permissionStatusName(permissions.microphone())), pub(permissionStatusName(permissions.speech())),
            pub(m_isListening)});
    if (permissions.microphone() != PermissionStatus::granted || permissions.speech() != PermissionStatus::granted) {
        const ListeningProblem why = blockedStartProblem();
        appLog::coordinator().info(QStringLiteral("startListening blocked: %1"), {pub(why.detail)});
        // The blocked start replaces any earlier engine failure; the model's problem is
        // independent of both and stays.
        setProblems(why, ListeningProblem{}, std::nullopt);
        m_parts.hud->showFailure(why.detail);
        return;
    }
    if (m_isListening) {
        appLog::coordinator().info(QStringLiteral("startListening: already listening, no-op"));
        return;
    }
    // The enabled triggers are handed over before the engine starts, so each new start begins with
    // the phrases as they are now.
    m_parts.engine->setContextualStrings(m_parts.store->enabledTriggers());
    try {
        m_parts.engine->start();
    } catch (const std::exception& e) {
        const QString why = QString::fromStdString(e.what());
        appLog::coordinator().error(QStringLiteral("Failed to start speech engine: %1"), {pub(why)});
        setProblems(std::nullopt, listeningProblem(why, QStringLiteral("Couldn't start listening")), std::nullopt);
        m_parts.hud->showFailure(why);
        return;
    }
    // This is cleared only on success. After a refused resume onOtherAppUsingMic() still needs the
    // flag to know that a pause was in force.
    m_autoPaused = false;
    setProblems(ListeningProblem{}, std::nullopt, std::nullopt);
    setListening(true);
    // The watch starts after the state has become listening, so a report it makes at once finds
    // something to pause.
    m_parts.micWatch->start();
    appLog::coordinator().info(QStringLiteral("Listening started OK"));
}

// The part that a user's stop and an automatic pause have in common. It leaves the watch,
// m_autoPaused and the problems alone, because the two callers treat them differently.
void AppCoordinator::stopEngine()
{
    m_parts.engine->stop();
    setListening(false);
    m_hasShownListeningConfirmation = false;
    appLog::coordinator().info(QStringLiteral("Listening stopped"));
}

void AppCoordinator::stopListening()
{
    m_autoPaused = false;
    setProblems(ListeningProblem{}, ListeningProblem{}, std::nullopt);
    // Without this the user's stop would not last: onOtherAppUsingMic() starts listening whenever
    // it is off and the other recording ends, whether or not m_autoPaused is set.
    m_parts.micWatch->stop();
    stopEngine();
}

// Only the flag changes here; the engine is not stopped.
void AppCoordinator::beginPhraseRecording()
{
    m_isRecordingPhrase = true;
    appLog::coordinator().info(QStringLiteral("Phrase recording begin — matcher gated off"));
}

void AppCoordinator::endPhraseRecording()
{
    m_isRecordingPhrase = false;
    // What was said during the capture must not reach the matcher.
    m_parts.engine->restart();
    appLog::coordinator().info(QStringLiteral("Phrase recording end — matcher resumed, recognition restarted"));
}

// A report of true while listening stops the engine and marks the pause; the later report of false
// starts it again. The preference is read at each report, so a change counts from the next one.
void AppCoordinator::onOtherAppUsingMic(bool otherAppUsingMic)
{
    if (!catalog::autoPauseWhenOtherAppUsesMic.read(m_env.preferences))
        return;
    if (otherAppUsingMic && m_isListening) {
        appLog::coordinator().info(QStringLiteral("Another process records: pausing listening"));
        // The watch keeps polling, so that listening comes back when the
        // other recording ends.
        stopEngine();
        m_autoPaused = true;
        return;
    }
    // The microphone's permission is checked here so that a resume without it does not raise a
    // failure notice. Speech permission is not checked, so startListening() may still refuse.
    if (!otherAppUsingMic && !m_isListening && m_parts.permissions->microphone() == PermissionStatus::granted) {
        if (m_autoPaused)
            appLog::coordinator().info(QStringLiteral("The other recording ended: resuming listening"));
        startListening();
        if (!m_isListening && m_autoPaused) {
            // The start was refused: nothing to resume into, so stop watching.
            m_autoPaused = false;
            m_parts.micWatch->stop();
        }
    }
}

// Switching automatic pausing off ends a pause it made; nothing else would
// (the watch's later changes are ignored from now on).
void AppCoordinator::onAutoPausePreferenceChanged()
{
    if (!m_autoPaused || catalog::autoPauseWhenOtherAppUsesMic.read(m_env.preferences))
        return;
    appLog::coordinator().info(QStringLiteral("Automatic pausing turned off: resuming listening"));
    // The pause is over whether or not the start succeeds, and a refused start would not clear the
    // flag itself.
    m_autoPaused = false;
    startListening();
    // The watch has kept running since the pause; with listening still off it has nothing left to
    // guard.
    if (!m_isListening)
        m_parts.micWatch->stop();
}

} // namespace pm
