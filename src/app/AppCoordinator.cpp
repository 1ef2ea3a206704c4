/*
 * Carries speech from the engine to an action and its result. Engine text goes to the matcher,
 * whose match events enter a queue; the front one is shown, run after a short delay and reported
 * before the next is taken, with m_matchBusy marking a match in progress. Construction order
 * matters: the matcher is built first, then the outputs are wired, and listening is tried only at
 * the end. Callbacks posted to the scheduler or to the permission request hold a QPointer, since
 * they can run after the coordinator is gone.
 */
#include "app/AppCoordinator.h"

#include "actions/ActionErrorText.h"
#include "actions/ActionRunner.h"
#include "app/HUDPresenting.h"
#include "app/MicUseWatch.h"
#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "app/SoundPlaying.h"
#include "base/AppLog.h"
#include "base/Clock.h"
#include "base/Preferences.h"
#include "core/PhraseStore.h"
#include "matcher/DefaultMatcher.h"
#include "platform/HostWords.h"
#include "speech/SpeechEngine.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>

namespace pm {

namespace {

// The pointer is made on first use, and QPointer turns null by itself once the coordinator is
// destroyed.
QPointer<AppCoordinator>& sharedCoordinator()
{
    static QPointer<AppCoordinator> coordinator;
    return coordinator;
}

// Any other status of either permission counts as a refusal.
bool bothGranted(const PermissionManager& permissions)
{
    return permissions.microphone() == PermissionStatus::granted && permissions.speech() == PermissionStatus::granted;
}

} // namespace

// Members are initialised in declaration order, so m_env and m_parts must stay declared ahead of
// m_matchClock and m_levels, which are built from them. `parts` has been moved from by the time
// the body runs; use m_parts there.
AppCoordinator::AppCoordinator(CoordinatorEnvironment environment, CoordinatorParts parts, QObject* parent)
    : ListeningControl(parent)
    , m_env(environment)
    , m_parts(std::move(parts))
    , m_matchClock(m_env.clock)
    , m_levels(*m_parts.engine)
{
    // Every preference read below (and later) has its registered default,
    // whichever of the launch steps ran first. Registering is idempotent.
    catalog::registerDefaults(m_env.preferences);

    // Must exist before wire(), which dereferences it. It is declared after m_parts and
    // m_matchClock, so it is destroyed before the store and clock it was given.
    m_matcher = std::make_unique<DefaultMatcher>(
        *m_parts.store, m_matchClock, m_env.scheduler, m_env.preferences, catalog::prefixHoldOffMs);
    if (m_parts.bindRunner) {
        QPointer<AppCoordinator> self(this);
        // The hooks are called long after this constructor returns, so the first holds a guarded
        // pointer instead of a bare `this`, and the second finds the coordinator through shared().
        m_parts.bindRunner(
            [self] {
                if (self)
                    self->toggleListening();
            },
            [] { AppCoordinator::openSettingsWindow(); });
    }

    // Consumers have to be in place before autoStartAtLaunch() can start the engine, or its first
    // states and text would find no receiver.
    wire();
    tellAboutPhraseFile();
    connect(m_parts.store.get(), &PhraseStore::changedOnDisk, this, [this](const QString& keptPath) {
        appLog::coordinator().error(
            QStringLiteral("Phrase file was changed by another program; kept that version as %1"), {pub(keptPath)});
        m_parts.hud->showFailure(
            QStringLiteral("Your phrase file was changed outside Parlomatic. That version was kept as %1.")
                .arg(QFileInfo(keptPath).fileName()));
    });
    if (m_parts.startUpdater)
        m_parts.startUpdater();
    sharedCoordinator() = this;
    m_parts.permissions->refresh();

    // The cast gives null under a plain QCoreApplication or with no application object; activation
    // is then not followed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                onApplicationActivated();
        });
    }
    autoStartAtLaunch();
    appLog::coordinator().info(QStringLiteral("Coordinator ready: %1 phrases"), {pub(m_parts.store->phrases().size())});
}

AppCoordinator::~AppCoordinator()
{
    // Members are destroyed in reverse order, so the engine in m_parts outlives m_matcher. Text
    // delivered in between would enter a destroyed matcher through onRecognizedText(), hence the
    // consumers are cleared while both still exist.
    m_parts.engine->recognizedText().setConsumer(nullptr, {});
    m_matcher->events().setConsumer(nullptr, {});
    m_matcher->pendingEvents().setConsumer(nullptr, {});
    // Another coordinator may have taken the slot since; only the current holder empties it.
    if (sharedCoordinator() == this)
        sharedCoordinator() = nullptr;
}

AppCoordinator* AppCoordinator::shared() { return sharedCoordinator().data(); }

// Static so that the runner's hook needs no object; without a coordinator the request is dropped.
void AppCoordinator::openSettingsWindow()
{
    if (AppCoordinator* coordinator = shared())
        emit coordinator->settingsWindowRequested();
}

void AppCoordinator::wire()
{
    SpeechEngine& engine = *m_parts.engine;
    engine.subscribeState(this, [this](const SpeechState& state) { onSpeechState(state); });
    connect(&engine, &SpeechEngine::firstAudioBuffer, this, [this] { onFirstAudioBuffer(); });
    engine.recognizedText().setConsumer(this, [this](const RecognizedText& text) { onRecognizedText(text); });
    // The matcher has two outputs: pending events only change the display, while match events are
    // queued for an action.
    m_matcher->pendingEvents().setConsumer(this, [this](const PendingMatchEvent& event) { onPendingEvent(event); });
    m_matcher->events().setConsumer(this, [this](MatchEvent event) { enqueueMatch(std::move(event)); });

    // The watch's flag: every change, and its current value once, on the next
    // turn of the loop, as any published value reaches a new subscriber.
    MicUseWatch& watch = *m_parts.micWatch;
    connect(&watch, &MicUseWatch::otherAppUsingMicChanged, this, [this](bool value) { onOtherAppUsingMic(value); });
    connect(
        &engine, &SpeechEngine::modelProblemChanged, this, [this] { onModelProblem(m_parts.engine->modelProblem()); });
    // A microphone plugged in or a model installed after a refused start:
    // what the windows say follows.
    connect(m_parts.permissions.get(), &PermissionManager::changed, this, [this] {
        // Only a start already refused is looked at again. The reason is worked out afresh, and
        // nullopt is passed for the two problems this signal brings no news of.
        if (!m_blockedProblem.isEmpty())
            setProblems(blockedStartProblem(), std::nullopt, std::nullopt);
    });
    connect(&m_env.preferences, &Preferences::changed, this, [this](const QString& key) {
        if (catalog::autoPauseWhenOtherAppUsesMic.is(key))
            onAutoPausePreferenceChanged();
    });
    // The signal reports changes only, so a flag already set would go unnoticed. It is read when
    // the timer fires, not now, so a change in between is not followed by an outdated value.
    QPointer<AppCoordinator> self(this);
    m_env.scheduler.after(std::chrono::milliseconds(0), [self] {
        if (self)
            self->onOtherAppUsingMic(self->m_parts.micWatch->otherAppUsingMic());
    });
}

// The store was loaded before the coordinator was built, so the outcome is fetched here instead of
// arriving by signal. Outcomes other than these two are passed over without a message.
void AppCoordinator::tellAboutPhraseFile()
{
    // Every phrase is gone from the user's view: say why, and where the file is.
    const PhraseFileLoad load = m_parts.store->lastLoad();
    if (load.outcome == PhraseFileLoad::Outcome::setAside) {
        appLog::coordinator().error(
            QStringLiteral("Phrase file could not be read (%1); kept it as %2 and started with no phrases"),
            {pub(load.reason), pub(load.keptPath)});
        m_parts.hud->showFailure(QStringLiteral("Couldn't read your phrases. The old file was kept as %1.")
                                     .arg(QFileInfo(load.keptPath).fileName()));
    } else if (load.outcome == PhraseFileLoad::Outcome::leftInPlace) {
        // Here keptPath is the file in its original place, since moving it failed; the message
        // therefore asks the user to move it.
        appLog::coordinator().fault(
            QStringLiteral("Phrase file %1 could not be read (%2) nor moved aside; no change is saved until it is"),
            {pub(load.keptPath), pub(load.reason)});
        m_parts.hud->showFailure(QStringLiteral("Couldn't read your phrases. Move %1 away to save changes.")
                                     .arg(QFileInfo(load.keptPath).fileName()));
    }
}

// Before onboarding is completed nothing is requested or started. The request's callback carries
// no answer, so both statuses are read again inside it, and one missing permission is enough to
// leave listening off.
void AppCoordinator::autoStartAtLaunch()
{
    if (!catalog::hasCompletedOnboarding.read(m_env.preferences))
        return;
    QPointer<AppCoordinator> self(this);
    m_parts.permissions->requestAll([self] {
        if (!self || !bothGranted(*self->m_parts.permissions))
            return;
        appLog::coordinator().info(QStringLiteral("Auto-start on launch: permissions granted, starting listen."));
        self->startListening();
    });
}

// Permissions may have changed while another program was in front, so they are read first. The
// empty callback means that, unlike at launch, an answer given here does not start listening.
void AppCoordinator::onApplicationActivated()
{
    m_parts.permissions->refresh();
    // Until onboarding is done its welcome window asks, when the user is ready.
    if (catalog::hasCompletedOnboarding.read(m_env.preferences))
        m_parts.permissions->requestAll([] {});
}

// ---- the engine's outputs ----

void AppCoordinator::onSpeechState(const SpeechState& state)
{
    // Stored before the signal, so a slot that calls lastState() already reads the new state.
    m_lastState = state;
    emit lastStateChanged(state);
    // An error sets the engine's problem and Listening clears it with an empty one. Other states
    // leave it alone, so a message survives, for example, a pause that follows the error.
    if (const auto* error = state.as<speech_states::Error>())
        setProblems(std::nullopt, listeningProblem(error->message), std::nullopt);
    else if (state.is<speech_states::Listening>())
        setProblems(std::nullopt, ListeningProblem{}, std::nullopt);
    appLog::speech().info(QStringLiteral("SpeechState → %1"), {pub(describe(state))});
    // The display announces errors, a needed locale download and pauses the user did not ask for.
    // Listening is left out here because onFirstAudioBuffer() confirms it once sound really
    // arrives.
    const auto* paused = state.as<speech_states::Paused>();
    if (state.is<speech_states::Error>() || state.is<speech_states::NeedsLocaleDownload>()
        || (paused && paused->reason != PauseReason::user))
        m_parts.hud->showState(statusText(state));
}

void AppCoordinator::onFirstAudioBuffer()
{
    // A buffer that arrives after listening was switched off is ignored, and the flag keeps later
    // buffers from repeating the message.
    if (!m_isListening || m_hasShownListeningConfirmation)
        return;
    m_hasShownListeningConfirmation = true;
    appLog::coordinator().info(QStringLiteral("First audio buffer received — showing Listening notch"));
    m_parts.hud->showState(QStringLiteral("Listening"));
}

void AppCoordinator::onRecognizedText(const RecognizedText& text)
{
    // Text heard while a phrase is being recorded stops here, ahead of caption and matcher, so
    // speaking the new phrase cannot fire an action.
    if (m_isRecordingPhrase)
        return;
    if (text.isFinal && catalog::debugLiveCaptions.read(m_env.preferences) && isPlausibleCaption(text.text))
        m_parts.hud->showHeard(text.text);
    appLog::matcher().debug(
        QStringLiteral("Recognized text → matcher: '%1' isFinal=%2"), {priv(text.text), pub(text.isFinal)});
    // Partial and final text both reach the matcher; isFinal only decides about the caption above.
    m_matcher->ingest(text);
}

// An event with a phrase shows it as being matched; one without ends that wait.
void AppCoordinator::onPendingEvent(const PendingMatchEvent& event)
{
    if (event.phrase) {
        m_parts.hud->showMatching(event.phrase->trigger);
        return;
    }
    // By now a fired match or a failure may have replaced the matching display, and collapsing
    // would hide it.
    if (m_parts.hud->isShowingMatching())
        m_parts.hud->collapse();
}

// ---- the match loop ----

bool AppCoordinator::soundsUnlessStoredOff() const
{
    // Match and failure sounds play unless the preference is stored and off,
    // registered default or not.
    return catalog::playSoundOnMatch.read(m_env.preferences);
}

// With A in progress, B only joins the queue; finishMatch(A) then calls handleNextMatch(), which
// takes B. The loop is entered from here only when it is idle, so two actions never overlap.
void AppCoordinator::enqueueMatch(MatchEvent event)
{
    m_matchQueue.push_back(std::move(event));
    if (!m_matchBusy)
        handleNextMatch();
}

void AppCoordinator::handleNextMatch()
{
    // The one place where the loop becomes idle: every path that takes an event must come back
    // here through finishMatch(), or later matches would wait forever.
    if (m_matchQueue.empty()) {
        m_matchBusy = false;
        return;
    }
    // Set before the signal and the calls below: should one of them lead to another match, it is
    // queued and does not re-enter this method.
    m_matchBusy = true;
    MatchEvent event = std::move(m_matchQueue.front());
    m_matchQueue.pop_front();

    m_lastMatch = event;
    emit lastMatchChanged(event);
    appLog::matcher().info(QStringLiteral("Match fired: %1"), {priv(event.phrase.trigger)});
    m_parts.hud->show(event.phrase.trigger, &m_levels);
    if (soundsUnlessStoredOff())
        m_parts.sounds->playEventSound(QString::fromLatin1(eventSounds::match));
    // The transcript starts empty, so the words just heard cannot fire again.
    m_parts.engine->restart();

    // The closure owns a copy of the event, as the local one is gone when the delay ends.
    // m_matchBusy stays true throughout the wait.
    QPointer<AppCoordinator> self(this);
    m_env.scheduler.after(actionDelay, [self, event] {
        if (self)
            self->runMatchedAction(event);
    });
}

// Runs the action without blocking the main thread. The watcher is a child of the coordinator, so
// it is destroyed with it if the future has not finished by then.
void AppCoordinator::runMatchedAction(const MatchEvent& event)
{
    auto* watcher = new QFutureWatcher<ActionResult>(this);
    connect(watcher, &QFutureWatcher<ActionResult>::finished, this, [this, watcher, event] {
        // The runner never fails its future; one that ends without a result
        // (cancelled) is still a failure the user should see.
        const ActionResult result = watcher->isCanceled() || watcher->future().resultCount() == 0
            ? ActionResult::failure(ActionError::unknown(QStringLiteral("The action was cancelled")))
            : watcher->result();
        // The watcher is still emitting its signal here, so it is deleted later, from the event
        // loop.
        watcher->deleteLater();
        finishMatch(event, result);
    });
    // Set only after the connection above, so that a future which is already finished still gets
    // its signal handled.
    watcher->setFuture(m_parts.runner->run(event.phrase.action, event.phrase.postLaunchDelayMs));
}

// Ends one match on either outcome. A completion belongs to the phrase, is optional and plays
// regardless of the match sound preference; the failure sound obeys it. `result.error` is
// dereferenced only on the failure branch.
void AppCoordinator::finishMatch(const MatchEvent& event, const ActionResult& result)
{
    m_parts.hud->showResult(result);
    if (result.isSuccess()) {
        if (event.phrase.completion)
            m_parts.sounds->playCompletion(*event.phrase.completion);
    } else {
        if (soundsUnlessStoredOff())
            m_parts.sounds->playEventSound(QString::fromLatin1(eventSounds::failure));
        // The pill shows the failure for a moment; the log keeps that there was one.
        appLog::coordinator().error(QStringLiteral("Action failed: %1"), {priv(pm::describe(*result.error))});
        if (const auto* denied = result.error->as<action_errors::PostEventDenied>()) {
            appLog::permissions().info(
                QStringLiteral("Keys could not be sent (%1); the pill says so, %2 stays closed."),
                {pub(denied->reason.isEmpty() ? QStringLiteral("not allowed") : denied->reason),
                    pub(hostWord(HostWord::settingsApp))});
        }
    }
    // A second restart discards what was heard while the action ran. It comes before the next
    // match is taken; events already queued are kept and still run.
    m_parts.engine->restart();
    handleNextMatch();
}

} // namespace pm
