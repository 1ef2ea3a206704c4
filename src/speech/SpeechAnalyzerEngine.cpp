/*
 * Feeds captured audio to one recognition session after another and publishes their text and the
 * engine's state. start() opens the tap and queues runRecognition(), which subscribes to the
 * buffers and opens the first session; audio then passes through m_slot, and results return
 * through handleUpdate(). A final result leads to the next session, while an error ends
 * recognition. endRecognition() bumps m_generation, which cuts off queued starts and updates of an
 * earlier run. The factory at the end builds SFSpeechRecognizerEngine, not this engine.
 */
#include "speech/SpeechAnalyzerEngine.h"

#include "speech/SFSpeechRecognizerEngine.h"

#include <QMetaObject>

namespace pm {

SpeechAnalyzerEngine::SpeechAnalyzerEngine(
    std::shared_ptr<SpeechRecognizer> recognizer, std::unique_ptr<AudioTap> tap, Clock& clock, QObject* parent)
    : SpeechEngine(parent)
    , m_recognizer(std::move(recognizer))
    , m_tap(std::move(tap))
    , m_clock(clock)
{
    m_tap->setAmplitudeHandler([this](float level) {
        m_amplitude = level;
        emit amplitudeChanged(level);
    });
}

SpeechAnalyzerEngine::~SpeechAnalyzerEngine()
{
    m_bufferSubscription.cancel();
    m_slot.clear();
    if (m_session)
        m_session->cancel();
    m_tap->stop();
}

void SpeechAnalyzerEngine::publish(const SpeechState& state)
{
    m_state = state;
    emit stateChanged(m_state);
}

void SpeechAnalyzerEngine::start()
{
    publish(SpeechState::starting());
    if (Status started = m_tap->start(); !started) {
        m_tap->stop(); // give back what the tap set up
        publish(SpeechState::error(started.error()));
        throw SpeechEngineError(started.error().toStdString());
    }
    m_running = true;
    endRecognition();
    // Recognition begins on a later turn, as a task of its own would.
    std::weak_ptr<int> alive = m_alive;
    // Read after endRecognition() has bumped it. If 5 is taken here and stop() runs before the
    // queued turn, the number is 6 by then and the call does nothing.
    const std::uint64_t generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, alive, generation] {
            if (!alive.expired() && m_running && generation == m_generation)
                runRecognition();
        },
        Qt::QueuedConnection);
}

void SpeechAnalyzerEngine::stop()
{
    endRecognition();
    m_tap->stop();
    m_running = false;
    publish(SpeechState::idle());
}

void SpeechAnalyzerEngine::setContextualStrings(const QStringList& strings)
{
    m_contextualStrings = strings.mid(0, SpeechRecognizer::maxContextualStrings);
}

void SpeechAnalyzerEngine::restart()
{
    if (!m_running)
        return;
    stop();
    try {
        start();
    } catch (const SpeechEngineError&) {
        // The error state says it; restart() itself never fails.
    }
}

void SpeechAnalyzerEngine::endRecognition()
{
    // Bumped before the cancel, so that whatever the cancelled session still reports fails the
    // check in handleUpdate(). The slot is emptied before the cancel too, so the capture thread no
    // longer appends to that session.
    ++m_generation;
    m_bufferSubscription.cancel();
    m_slot.clear();
    if (m_session) {
        m_session->cancel();
        m_session.reset();
    }
}

void SpeechAnalyzerEngine::runRecognition()
{
    if (!m_recognizer || !m_recognizer->isAvailable()) {
        // Nothing downloads models here: the state says what is missing,
        // and the session start below names the failure.
        publish(SpeechState::needsLocaleDownload(locale, 0));
    }
    // Subscribed before a session exists: until open(), the slot keeps the last two seconds.
    // Buffers of another rate or with more than one channel are dropped, not converted.
    m_bufferSubscription = m_tap->subscribeBuffers([this](const AudioBuffer& buffer) {
        if (buffer.sampleRate == SpeechRecognizer::sampleRate && buffer.channels == 1)
            m_slot.append(buffer.samples);
    });
    if (startSession())
        publish(SpeechState::listening());
}

bool SpeechAnalyzerEngine::startSession()
{
    if (!m_recognizer) {
        endRecognition();
        publish(SpeechState::error(QStringLiteral("Speech recognizer unavailable")));
        return false;
    }
    RecognitionRequest request;
    request.reportPartialResults = true;
    const std::uint64_t generation = m_generation;
    std::weak_ptr<int> alive = m_alive;
    auto started = m_recognizer->startSession(request, this, [this, alive, generation](const RecognitionUpdate& u) {
        if (!alive.expired())
            handleUpdate(generation, u);
    });
    if (!started) {
        endRecognition();
        publish(SpeechState::error(started.error()));
        return false;
    }
    m_session = started.value();
    m_slot.open(m_session);
    return true;
}

void SpeechAnalyzerEngine::handleUpdate(std::uint64_t generation, const RecognitionUpdate& update)
{
    if (generation != m_generation || !m_running)
        return;
    if (update.result) {
        const RecognizedText text{update.result->text, update.result->isFinal, m_clock.wallNow(),
            update.result->mayTrigger, update.result->proposal};
        m_text.push(text);
        emit textRecognized(text);
    }
    // Checked before the final flag: an update with both a final result and an error still
    // publishes its text, but no session follows.
    if (update.error) {
        endRecognition();
        publish(SpeechState::error(*update.error));
        return;
    }
    if (update.result && update.result->isFinal) {
        // The utterance is over; the transcription goes on with the next.
        m_slot.close();
        // With the slot closed, audio arriving before the next open() is kept and goes to the new
        // session first.
        m_session.reset();
        startSession();
    }
}

std::unique_ptr<SpeechEngine> makeSpeechEngine(
    std::shared_ptr<SpeechRecognizer> recognizer, std::unique_ptr<AudioTap> tap, Clock& clock, Scheduler& scheduler)
{
    // The null argument is the model provider: this engine runs without a custom model, and its
    // modelProblem() stays empty.
    return std::make_unique<SFSpeechRecognizerEngine>(std::move(recognizer), std::move(tap), nullptr, clock, scheduler);
}

} // namespace pm
