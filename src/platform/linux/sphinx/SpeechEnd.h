#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pm::moonshine {
class OnnxRuntime;
class VoiceDetector;
} // namespace pm::moonshine

namespace pm::sphinx {

// Where speech stops, as the Silero voice detector hears it. The decoder's
// own detector goes by energy, which noise and a room's echo keep up after
// the words end, so an utterance would end late or not at all.
class SpeechEnd {
public:
    // The detector and its runtime from the folder; null, with `error` set,
    // when either is missing or does not run.
    static std::unique_ptr<SpeechEnd> load(const QString& folder, int endMs, QString* error);
    ~SpeechEnd();
    SpeechEnd(const SpeechEnd&) = delete;
    SpeechEnd& operator=(const SpeechEnd&) = delete;

    // True once speech it heard has stopped for the end time; it then
    // waits for speech again.
    bool ended(std::span<const std::int16_t> samples);

private:
    SpeechEnd() = default;
    std::shared_ptr<moonshine::OnnxRuntime> m_runtime;
    std::unique_ptr<moonshine::VoiceDetector> m_detector;
    int m_endMs = 0;
    std::vector<float> m_window;
    bool m_speaking = false;
    int m_quietMs = 0;
    bool m_failed = false;
};

} // namespace pm::sphinx
