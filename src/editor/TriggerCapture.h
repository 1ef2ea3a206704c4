#pragma once

#include "base/Clock.h"
#include "core/EngineTypes.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace pm {

class ListeningControl;
class SpeechEngine;

// A spoken trigger: the phrase step's record button. While it runs the
// matcher hears nothing, the engine listens for ordinary English, and each
// transcript replaces the trigger (lower-cased). It ends by itself 1.2 s
// after the last transcript once something was said, or 10 s after the
// start (then, when nothing was said, nothingHeard follows). Every end, by itself or by the user, gives back the
// listening state of before: listening it switched on for itself goes off again, so a paused microphone is never left
// open. Every end lets the matcher in again and asks for a fresh recognition session, so the words just spoken never
// fire a phrase. Main thread.
class TriggerCapture final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds watchInterval{150};
    static constexpr std::chrono::milliseconds silenceLimit{1200};
    static constexpr std::chrono::milliseconds captureLimit{10'000};

    // The clock is the monotonic one: a change of the wall time never ends
    // or prolongs a capture.
    TriggerCapture(ListeningControl& listening, SpeechEngine& engine, const Clock& clock, Scheduler& scheduler,
        QObject* parent = nullptr);
    // A capture under way ends as stop() ends it.
    ~TriggerCapture() override;
    TriggerCapture(const TriggerCapture&) = delete;
    TriggerCapture& operator=(const TriggerCapture&) = delete;

    // Starts a capture (again, when one runs: the trigger starts over).
    void start();
    // Ends the capture; listening the capture switched on goes off again.
    // Also when no capture runs, the matcher is let in and the recognition
    // session restarted (Cancel and Clear rely on it).
    void stop();

    bool isRecording() const { return m_recording; }
    // The latest transcript of this capture, as recognised; empty when idle.
    const QString& liveTranscript() const { return m_liveTranscript; }

signals:
    void recordingChanged(bool isRecording);
    void liveTranscriptChanged(const QString& text);
    // The trigger the capture has made: empty at the start, then each
    // non-empty transcript lower-cased. It stays when the capture ends.
    void triggerChanged(const QString& trigger);
    // The capture ran to its limit and heard no words.
    void nothingHeard();

private:
    // When the last transcript came and whether any had words. Shared by
    // the transcript handler and the watch, both on the main thread today;
    // the lock keeps it sound should the text ever come from elsewhere.
    struct SilenceWatchdog;

    void onText(const RecognizedText& text);
    void tick();
    void scheduleTick();
    void setLiveTranscript(const QString& text);

    ListeningControl& m_listening;
    SpeechEngine& m_engine;
    const Clock& m_clock;
    Scheduler& m_scheduler;

    bool m_recording = false;
    QString m_liveTranscript;
    MonotonicTime m_startedAt{};
    bool m_switchedListeningOn = false;
    std::shared_ptr<SilenceWatchdog> m_watchdog;
    TimerHandle m_tick;
    QMetaObject::Connection m_subscription;
};

} // namespace pm
