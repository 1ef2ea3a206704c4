#pragma once

#include "base/Clock.h"
#include "base/Logger.h"
#include "platform/SpeechRecognizer.h"
#include "speech/AudioTap.h"
#include "speech/CustomModelProvider.h"
#include "speech/RepeatingTimer.h"
#include "speech/SessionSlot.h"
#include "speech/SpeechEngine.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace pm {

// The speech engine in use: continuous recognition on the on-device
// recogniser. Recognition never stops by itself while the engine runs: it
// rotates sessions after every final result, every 45 s, after every error,
// after a configuration change of capture and when asked (restart()).
// Rotations are spaced 1.5 s apart, session starts are limited to 800 in a
// rolling hour (then a 60 s pause), and sixteen errors in a row give an error
// state for 10 s. Capture runs on undisturbed through rotations. A trigger
// model installed while a session runs goes to that session at once.
//
// Main thread, except the level and the buffers, which come on the capture
// thread. Timers run on the given scheduler.
class SFSpeechRecognizerEngine final : public SpeechEngine {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds rotationInterval{45'000};
    static constexpr std::chrono::milliseconds rateLimitWindow{3'600'000};
    static constexpr int rateLimitThreshold = 800;
    static constexpr std::chrono::milliseconds rateLimitPause{60'000};
    static constexpr std::chrono::milliseconds minRotationInterval{1'500};
    static constexpr int consecutiveErrorCap = 15;
    static constexpr std::chrono::milliseconds errorRetryDelay{10'000};
    static constexpr std::chrono::milliseconds reconnectDelay{500};
    // After a failed reconnect, capture is tried again this often.
    static constexpr std::chrono::milliseconds reconnectRetryInterval{2'000};
    static constexpr int maxContextualStrings = SpeechRecognizer::maxContextualStrings;

    static inline const QString unavailableMessage = QStringLiteral("Speech recognizer unavailable");
    static inline const QString keepsFailingMessage
        = QStringLiteral("Speech recognition keeps failing. Check that no other app is holding the microphone.");
    // Listening comes back by itself once capture opens again.
    static inline const QString reconnectFailedMessage
        = QStringLiteral("Microphone unavailable — the sound server does not answer. Listening comes back by itself.");

    // `recognizer` absent: the engine publishes the unavailable state on
    // start. `models` may be null (no custom model).
    SFSpeechRecognizerEngine(std::shared_ptr<SpeechRecognizer> recognizer, std::unique_ptr<AudioTap> tap,
        std::unique_ptr<CustomModelProvider> models, Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    ~SFSpeechRecognizerEngine() override;

    void start() override;
    void stop() override;
    SpeechState state() const override { return m_state; }
    EventStream<RecognizedText>& recognizedText() override { return m_text; }
    float amplitude() const override { return m_amplitude.load(); }
    void setContextualStrings(const QStringList& strings) override;
    void restart() override;
    void setCaptureMode(bool on) override;
    QString modelProblem() const override { return m_models ? m_models->problem() : QString(); }

    bool isRunning() const { return m_running; }
    const QStringList& contextualStrings() const { return m_contextualStrings; }
    // The hints as a session takes them: longest first (user-perceived
    // characters), equal lengths in code-point order, at most 100.
    static QStringList orderedHints(const QStringList& strings);

private:
    // Runs `step` after `delay` unless the engine stopped (or started anew) meanwhile.
    TimerHandle defer(std::chrono::milliseconds delay, std::function<void()> step);
    void publish(const SpeechState& state);
    void subscribeBuffers();
    // What becomes of speech under way when a session ends: the timer's and
    // a final result's rotations hand it to the next session; restart(),
    // errors, configuration changes and stop() drop it (a restart after a
    // fired phrase must not let its words fire again).
    enum class Cut { drop, handOver };
    void startTask();
    void endTask(Cut cut = Cut::drop);
    void handleUpdate(std::uint64_t generation, const RecognitionUpdate& update);
    void requestRotation(Cut cut = Cut::drop);
    void rotate(Cut cut);
    bool isRateLimited();
    void resumeAfterRateLimit();
    void handleErrorRotation();
    void handleFatalAudioReconfigure();
    void silentRestart();
    void retryCaptureLater();
    void beginListening();
    void handleModelInstalled();
    void cancelDeferredSteps();
    // The recogniser says it cannot work (its model is missing or does not
    // load): every retry would fail the same way.
    bool stopIfRecognizerUnusable();

    std::shared_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<AudioTap> m_tap;
    std::unique_ptr<CustomModelProvider> m_models;
    Clock& m_clock;
    Scheduler& m_scheduler;
    Logger m_log{QStringLiteral("parlomatic.speech"), QStringLiteral("custom-lm")};

    SpeechState m_state = SpeechState::idle();
    std::atomic<float> m_amplitude{0};
    EventStream<RecognizedText> m_text;
    QStringList m_contextualStrings;

    std::shared_ptr<RecognitionSession> m_session; // the running session ("task")
    std::shared_ptr<const CustomModelConfig> m_sessionModel; // the model it listens with
    SessionSlot m_slot; // the session that takes audio, shared with the capture thread
    std::uint64_t m_taskGeneration = 0; // tells results of the current session from earlier ones
    std::uint64_t m_handedOverGeneration = 0; // the session last handed over at a rotation, if any
    BufferHub::Subscription m_bufferSubscription;
    RepeatingTimer m_rotationTimer;
    std::deque<MonotonicTime> m_restartTimestamps;
    std::optional<MonotonicTime> m_lastRotationAt; // none: the distant past
    int m_consecutiveErrorRotations = 0;

    bool m_running = false;
    std::uint64_t m_runEpoch = 0; // bumped by start() and stop(): deferred steps of an earlier run do nothing
    TimerHandle m_deferredRotation; // pending: requests merge into it
    Cut m_deferredCut = Cut::drop; // hands over only if every merged request does
    TimerHandle m_rateLimitResume;
    TimerHandle m_errorRetry;
    TimerHandle m_reconnect; // also the retries after a failed reconnect
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace pm
