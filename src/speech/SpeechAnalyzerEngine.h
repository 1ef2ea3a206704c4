#pragma once

#include "base/Clock.h"
#include "platform/SpeechRecognizer.h"
#include "speech/AudioTap.h"
#include "speech/SessionSlot.h"
#include "speech/SpeechEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace pm {

// The second speech engine, kept beside the one in use and not used by the
// program: one continuous transcription with no rotation, rate limit,
// back-off or custom model. Sessions follow one another as utterances end;
// the first error ends recognition with the error state until stop().
// Of the tap's hooks only the level is used: no first-buffer signal, no
// handling of configuration changes beyond what the tap does itself.
class SpeechAnalyzerEngine final : public SpeechEngine {
    Q_OBJECT
public:
    static inline const QString locale = QStringLiteral("en-US");

    SpeechAnalyzerEngine(std::shared_ptr<SpeechRecognizer> recognizer, std::unique_ptr<AudioTap> tap, Clock& clock,
        QObject* parent = nullptr);
    ~SpeechAnalyzerEngine() override;

    void start() override;
    void stop() override;
    SpeechState state() const override { return m_state; }
    EventStream<RecognizedText>& recognizedText() override { return m_text; }
    float amplitude() const override { return m_amplitude.load(); }
    // Kept as given, the first 100; nothing reads them.
    void setContextualStrings(const QStringList& strings) override;
    void restart() override;

    bool isRunning() const { return m_running; }
    const QStringList& contextualStrings() const { return m_contextualStrings; }

private:
    void publish(const SpeechState& state);
    void runRecognition();
    bool startSession();
    void handleUpdate(std::uint64_t generation, const RecognitionUpdate& update);
    void endRecognition();

    std::shared_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<AudioTap> m_tap;
    Clock& m_clock;
    SpeechState m_state = SpeechState::idle();
    std::atomic<float> m_amplitude{0};
    EventStream<RecognizedText> m_text;
    QStringList m_contextualStrings;
    std::shared_ptr<RecognitionSession> m_session;
    SessionSlot m_slot;
    BufferHub::Subscription m_bufferSubscription;
    std::uint64_t m_generation = 0;
    bool m_running = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The factory kept with this engine; nothing calls it: the program builds
// SFSpeechRecognizerEngine itself.
class SFSpeechRecognizerEngine;
std::unique_ptr<SpeechEngine> makeSpeechEngine(
    std::shared_ptr<SpeechRecognizer> recognizer, std::unique_ptr<AudioTap> tap, Clock& clock, Scheduler& scheduler);

} // namespace pm
