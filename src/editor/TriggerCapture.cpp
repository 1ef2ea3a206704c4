#include "editor/TriggerCapture.h"

#include "app/ListeningControl.h"
#include "speech/SpeechEngine.h"

#include <mutex>

namespace pm {

struct TriggerCapture::SilenceWatchdog {
    explicit SilenceWatchdog(MonotonicTime now) : last(now) {}

    void heard(MonotonicTime now, bool hasWords)
    {
        std::lock_guard guard(lock);
        last = now;
        hasAny = hasAny || hasWords;
    }
    // How long it has been quiet, and whether anything was said at all.
    std::pair<MonotonicTime, bool> silence(MonotonicTime now)
    {
        std::lock_guard guard(lock);
        return {now - last, hasAny};
    }

    std::mutex lock;
    MonotonicTime last;
    bool hasAny = false;
};

TriggerCapture::TriggerCapture(
    ListeningControl& listening, SpeechEngine& engine, const Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_listening(listening)
    , m_engine(engine)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

TriggerCapture::~TriggerCapture()
{
    // Signals to a half-destroyed owner would be of no use.
    blockSignals(true);
    if (m_recording)
        stop();
}

void TriggerCapture::start()
{
    const bool again = m_recording;
    // Before listening starts, so that its first session already hears
    // ordinary English. The switch itself gives a fresh session; a capture
    // started over needs one asked for.
    m_engine.setCaptureMode(true);
    if (!again) {
        m_switchedListeningOn = !m_listening.isListening();
        if (m_switchedListeningOn)
            m_listening.startListening(); // the capture goes on whether or not it starts
    }
    m_listening.beginPhraseRecording();

    m_recording = true;
    if (!again)
        emit recordingChanged(true);
    setLiveTranscript(QString());
    emit triggerChanged(QString());

    disconnect(m_subscription);
    m_tick.cancel();
    if (again)
        m_engine.restart();

    m_startedAt = m_clock.monotonicNow();
    m_watchdog = std::make_shared<SilenceWatchdog>(m_startedAt);
    m_subscription = connect(&m_engine, &SpeechEngine::textRecognized, this, &TriggerCapture::onText);
    scheduleTick();
}

void TriggerCapture::stop()
{
    const bool was = m_recording;
    const bool switchOff = was && m_switchedListeningOn;
    m_switchedListeningOn = false;
    m_recording = false;
    m_tick.cancel();
    disconnect(m_subscription);
    m_subscription = {};
    m_watchdog.reset();
    setLiveTranscript(QString());
    // Back to the triggers' model first: the restart that ending asks for
    // then starts with it.
    m_engine.setCaptureMode(false);
    m_listening.endPhraseRecording();
    // Also when starting it failed: nothing half-started may come on later.
    if (switchOff)
        m_listening.stopListening();
    if (was)
        emit recordingChanged(false);
}

void TriggerCapture::onText(const RecognizedText& text)
{
    if (!m_recording || !m_watchdog)
        return;
    setLiveTranscript(text.text);
    // Each text is the session's whole transcript: it replaces the trigger.
    if (!text.text.isEmpty())
        emit triggerChanged(text.text.toLower());
    m_watchdog->heard(m_clock.monotonicNow(), !text.text.isEmpty());
}

void TriggerCapture::scheduleTick()
{
    m_tick = m_scheduler.after(watchInterval, [this] { tick(); });
}

void TriggerCapture::tick()
{
    if (!m_recording || !m_watchdog)
        return;
    const MonotonicTime now = m_clock.monotonicNow();
    const auto [silence, hasAny] = m_watchdog->silence(now);
    const MonotonicTime running = now - m_startedAt;
    if ((hasAny && silence >= silenceLimit) || running >= captureLimit) {
        stop();
        if (!hasAny)
            emit nothingHeard();
        return;
    }
    scheduleTick();
}

void TriggerCapture::setLiveTranscript(const QString& text)
{
    if (m_liveTranscript == text)
        return;
    m_liveTranscript = text;
    emit liveTranscriptChanged(m_liveTranscript);
}

} // namespace pm
