#include "speech/SFSpeechRecognizerEngine.h"

#include "core/Text.h"

#include <algorithm>

namespace pm {

SFSpeechRecognizerEngine::SFSpeechRecognizerEngine(std::shared_ptr<SpeechRecognizer> recognizer,
    std::unique_ptr<AudioTap> tap, std::unique_ptr<CustomModelProvider> models, Clock& clock, Scheduler& scheduler,
    QObject* parent)
    : SpeechEngine(parent)
    , m_recognizer(std::move(recognizer))
    , m_tap(std::move(tap))
    , m_models(std::move(models))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_rotationTimer(scheduler)
{
    // The tap's hooks hold the engine weakly: the tap never outlives it, and
    // its queued calls die with it.
    m_tap->setAmplitudeHandler([this](float level) {
        m_amplitude = level;
        emit amplitudeChanged(level);
    });
    m_tap->setFirstBufferHandler([this] { emit firstAudioBuffer(); });
    m_tap->setConfigurationChangeHandler([this] { requestRotation(); });
    m_tap->setFatalReconfigureHandler([this] { handleFatalAudioReconfigure(); });
    if (m_models) {
        m_models->setInstalledHandler([this] { handleModelInstalled(); });
        m_models->setProblemHandler([this] { emit modelProblemChanged(); });
    }
}

SFSpeechRecognizerEngine::~SFSpeechRecognizerEngine()
{
    m_bufferSubscription.cancel();
    m_slot.clear();
    if (m_session)
        m_session->cancel();
    m_tap->stop();
}

TimerHandle SFSpeechRecognizerEngine::defer(std::chrono::milliseconds delay, std::function<void()> step)
{
    std::weak_ptr<int> alive = m_alive;
    const std::uint64_t epoch = m_runEpoch;
    return m_scheduler.after(delay, [this, alive, epoch, step = std::move(step)] {
        if (alive.expired() || epoch != m_runEpoch || !m_running)
            return;
        step();
    });
}

void SFSpeechRecognizerEngine::publish(const SpeechState& state)
{
    m_state = state;
    emit stateChanged(m_state);
}

void SFSpeechRecognizerEngine::start()
{
    if (m_running)
        return;
    if (!m_recognizer || !m_recognizer->isAvailable()) {
        publish(SpeechState::error(m_recognizer ? m_recognizer->unavailableReason() : unavailableMessage));
        return;
    }
    publish(SpeechState::starting());
    cancelDeferredSteps();
    if (Status started = m_tap->start(); !started) {
        // Undo what the tap set up (bypass, observer) at once rather than at
        // the next stop(), and say so: a failed start never stays "starting".
        m_tap->stop();
        m_log.error(QStringLiteral("Couldn't start listening: %1"), {pub(started.error())});
        publish(SpeechState::error(started.error()));
        throw SpeechEngineError(started.error().toStdString());
    }
    beginListening();
}

void SFSpeechRecognizerEngine::beginListening()
{
    m_running = true;
    subscribeBuffers();
    startTask();
    publish(SpeechState::listening());
    m_rotationTimer.start(rotationInterval, [this] {
        if (!m_running)
            return;
        m_consecutiveErrorRotations = 0;
        requestRotation(Cut::handOver);
    });
}

void SFSpeechRecognizerEngine::stop()
{
    m_rotationTimer.stop();
    if (m_models)
        m_models->cancelBuild();
    m_bufferSubscription.cancel();
    endTask();
    m_slot.clear();
    m_tap->stop();
    m_consecutiveErrorRotations = 0;
    cancelDeferredSteps();
    m_running = false;
    publish(SpeechState::idle());
}

bool SFSpeechRecognizerEngine::stopIfRecognizerUnusable()
{
    if (!m_recognizer || m_recognizer->isAvailable())
        return false;
    const QString reason = m_recognizer->unavailableReason();
    m_log.error(QStringLiteral("Recognizer unusable, capture stopped: %1"), {pub(reason)});
    stop();
    publish(SpeechState::error(reason));
    return true;
}

void SFSpeechRecognizerEngine::cancelDeferredSteps()
{
    ++m_runEpoch; // also covers the next-turn steps, which keep no handle
    m_deferredRotation.cancel();
    m_rateLimitResume.cancel();
    m_errorRetry.cancel();
    m_reconnect.cancel();
}

QStringList SFSpeechRecognizerEngine::orderedHints(const QStringList& strings)
{
    struct Hint {
        qsizetype length;
        QList<uint> codePoints;
        QString text;
    };
    std::vector<Hint> hints;
    hints.reserve(static_cast<size_t>(strings.size()));
    for (const QString& s : strings)
        hints.push_back({graphemeCount(s), s.normalized(QString::NormalizationForm_C).toUcs4(), s});
    std::stable_sort(hints.begin(), hints.end(), [](const Hint& a, const Hint& b) {
        if (a.length != b.length)
            return a.length > b.length;
        return a.codePoints < b.codePoints;
    });
    QStringList ordered;
    for (const Hint& h : hints) {
        if (ordered.size() == maxContextualStrings)
            break;
        ordered.push_back(h.text);
    }
    return ordered;
}

void SFSpeechRecognizerEngine::setContextualStrings(const QStringList& strings)
{
    // The running session keeps its hints; the next one takes these.
    m_contextualStrings = orderedHints(strings);
    if (m_models)
        m_models->refresh(strings);
}

void SFSpeechRecognizerEngine::restart()
{
    if (!m_running)
        return;
    defer(std::chrono::milliseconds(0), [this] {
        m_consecutiveErrorRotations = 0;
        requestRotation();
    });
}

void SFSpeechRecognizerEngine::setCaptureMode(bool on)
{
    if (m_captureMode == on)
        return;
    m_captureMode = on;
    // The session under way listens the other way: a new one at once,
    // outside the rotation spacing (it is the fresh session the capture
    // asks for; two switches per capture come nowhere near the rate limit).
    // Waiting could hand the first words of a capture to the triggers'
    // model. Without a session, the next one takes the mode.
    if (!m_running || !m_session)
        return;
    m_deferredRotation.cancel(); // a pending restart wanted no more than this
    endTask();
    startTask();
}

void SFSpeechRecognizerEngine::subscribeBuffers()
{
    // Buffers reach the decoder only through the session's queue; the slot's
    // lock keeps the capture thread and a rotation apart.
    m_bufferSubscription = m_tap->subscribeBuffers([this](const AudioBuffer& buffer) {
        if (buffer.sampleRate == SpeechRecognizer::sampleRate && buffer.channels == 1)
            m_slot.append(buffer.samples);
    });
}

} // namespace pm
