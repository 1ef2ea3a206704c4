#pragma once

#include "platform/linux/moonshine/OnnxRuntime.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace pm::moonshine {

// The Silero voice detector: how likely each 32 ms of 16 kHz audio is
// speech, so that the recogniser runs its model on speech only.
class VoiceDetector {
public:
    static constexpr std::size_t windowSamples = 512;
    static std::unique_ptr<VoiceDetector> load(std::shared_ptr<OnnxRuntime> rt, const QString& path, QString* error);

    // The probability that one window (windowSamples, -1..1) is speech;
    // negative when the model failed.
    float speechProbability(std::span<const float> window);
    // Forgets what it heard, for a new stream.
    void reset();

private:
    VoiceDetector() = default;
    static constexpr std::size_t contextSamples = 64;
    std::shared_ptr<OnnxRuntime> m_rt;
    std::unique_ptr<OnnxRuntime::Session> m_session;
    std::vector<float> m_state = std::vector<float>(2 * 128, 0.0f);
    std::vector<float> m_input = std::vector<float>(contextSamples + windowSamples, 0.0f);
};

} // namespace pm::moonshine
