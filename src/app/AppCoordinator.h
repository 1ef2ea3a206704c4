#pragma once

#include "actions/ActionRunner.h"
#include "app/EngineLevelSource.h"
#include "app/HUDPresenting.h"
#include "app/ListeningControl.h"
#include "app/MicUseWatch.h"
#include "app/PermissionManager.h"
#include "app/SoundPlaying.h"
#include "core/EngineTypes.h"
#include "core/PhraseStore.h"
#include "matcher/MatchClock.h"
#include "platform/SoundOutput.h"
#include "speech/SpeechEngine.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pm {

class Clock;
class DefaultMatcher;
class Preferences;
class Scheduler;
struct PendingMatchEvent;

// The services the coordinator owns for the life of the process, built by
// its caller in the program's order (see ProductionParts.h). The store is
// loaded already.
struct CoordinatorParts {
    // Objects the services below refer to; they go last.
    std::vector<std::shared_ptr<void>> supports;
    std::unique_ptr<PermissionManager> permissions;
    std::unique_ptr<MicUseWatch> micWatch;
    std::unique_ptr<HUDPresenting> hud;
    std::unique_ptr<PhraseStore> store;
    std::unique_ptr<SpeechEngine> engine;
    std::unique_ptr<ActionRunner> runner;
    std::unique_ptr<SoundPlaying> sounds;
    // The synthesiser behind spoken signals, for the editor's voice menu; may be null.
    std::shared_ptr<SpeechSynthesis> synthesis;
    // Points the runner's toggle-listening and open-settings actions at the
    // coordinator; empty when the runner has no such hooks.
    std::function<void(std::function<void()> toggleListening, std::function<void()> openSettings)> bindRunner;
    // Starts the update checker; may be empty.
    std::function<void()> startUpdater;
};

// Time, timers and preferences of the coordinator: the system's in the
// program, a ManualClock in tests.
struct CoordinatorEnvironment {
    Clock& clock;
    Scheduler& scheduler;
    Preferences& preferences;
};

// Owns every service of the running program and carries recognised speech to
// actions: engine text to the matcher, match events to the runner, results to
// the notch display and the sounds. Listening is switched on and off only
// here. Main thread.
class AppCoordinator final : public ListeningControl {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds actionDelay{350};

    AppCoordinator(CoordinatorEnvironment environment, CoordinatorParts parts, QObject* parent = nullptr);
    ~AppCoordinator() override;
    AppCoordinator(const AppCoordinator&) = delete;
    AppCoordinator& operator=(const AppCoordinator&) = delete;

    // The one coordinator of the process; null until its constructor is done.
    static AppCoordinator* shared();

    bool isListening() const override { return m_isListening; }
    const SpeechState& lastState() const override { return m_lastState; }
    ListeningProblem problem() const override;
    const std::optional<MatchEvent>& lastMatch() const { return m_lastMatch; }
    bool isRecordingPhrase() const { return m_isRecordingPhrase; }

    PermissionManager& permissionManager() { return *m_parts.permissions; }
    PhraseStore& phraseStore() { return *m_parts.store; }
    SpeechEngine& speechEngine() { return *m_parts.engine; }
    ActionRunner& actionRunner() { return *m_parts.runner; }
    DefaultMatcher& matcher() { return *m_matcher; }
    MicUseWatch& micUseWatch() { return *m_parts.micWatch; }
    SoundPlaying& sounds() { return *m_parts.sounds; }
    SpeechSynthesis* speechSynthesis() { return m_parts.synthesis.get(); }

    // ListeningControl
    void toggleListening() override;
    void startListening() override;
    void stopListening() override;
    void beginPhraseRecording() override;
    void endPhraseRecording() override;

    // Asks the windows to show the settings window (the runner's
    // open-settings action); the application shell connects the signal.
    static void openSettingsWindow();

    // The application became active: permissions are read again and, once
    // onboarding is completed, the ones never asked are requested.
    void onApplicationActivated();

    static QString statusText(const SpeechState& state);
    static bool isPlausibleCaption(const QString& text);
    // The state as log lines write it: "idle", "paused(rateLimited)", ...
    static QString describe(const SpeechState& state);

signals:
    void lastMatchChanged(const pm::MatchEvent& match);
    void settingsWindowRequested();

private:
    void wire();
    void tellAboutPhraseFile();
    void autoStartAtLaunch();
    void setListening(bool listening);
    void stopEngine();
    bool soundsUnlessStoredOff() const;

    void onSpeechState(const SpeechState& state);
    void onFirstAudioBuffer();
    void onRecognizedText(const RecognizedText& text);
    void onPendingEvent(const PendingMatchEvent& event);
    void onOtherAppUsingMic(bool otherAppUsingMic);
    void onModelProblem(const QString& problem);
    // What stops a start: a permission not given, or one given that cannot
    // work here (no microphone, no speech model).
    ListeningProblem blockedStartProblem() const;
    void setProblems(std::optional<ListeningProblem> blocked, std::optional<ListeningProblem> failed,
        std::optional<ListeningProblem> model);
    void onAutoPausePreferenceChanged();

    // The match loop: one event at a time, the next only after the previous
    // has been handled completely.
    void enqueueMatch(MatchEvent event);
    void handleNextMatch();
    void runMatchedAction(const MatchEvent& event);
    void finishMatch(const MatchEvent& event, const ActionResult& result);

    CoordinatorEnvironment m_env;
    CoordinatorParts m_parts;
    SystemMatchClock m_matchClock;
    std::unique_ptr<DefaultMatcher> m_matcher;
    EngineLevelSource m_levels;

    bool m_isListening = false;
    SpeechState m_lastState = SpeechState::idle();
    std::optional<MatchEvent> m_lastMatch;
    bool m_hasShownListeningConfirmation = false;
    bool m_isRecordingPhrase = false;
    // Listening was stopped because another process records; the watch keeps
    // polling so that listening resumes when it ends.
    bool m_autoPaused = false;
    // The problems the windows are told, the first that is not empty: a
    // start refused, the engine's error, the phrases' model not built.
    ListeningProblem m_blockedProblem;
    ListeningProblem m_failedProblem;
    ListeningProblem m_modelProblem;

    std::deque<MatchEvent> m_matchQueue;
    bool m_matchBusy = false;
};

} // namespace pm
