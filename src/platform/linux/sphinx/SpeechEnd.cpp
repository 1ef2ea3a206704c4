#include "platform/linux/sphinx/SpeechEnd.h"

#include "platform/linux/moonshine/MoonshineModel.h"
#include "platform/linux/moonshine/OnnxRuntime.h"
#include "platform/linux/moonshine/VoiceDetector.h"

namespace pm::sphinx {

namespace {

// A window is speech from this probability on, and quiet under the lower
// one: between the two it keeps the state it had.
constexpr float speechFrom = 0.5f;
constexpr float quietUnder = 0.35f;
constexpr int windowMs = int(moonshine::VoiceDetector::windowSamples * 1000 / 16000);

} // namespace

SpeechEnd::~SpeechEnd() = default;

std::unique_ptr<SpeechEnd> SpeechEnd::load(const QString& folder, int endMs, QString* error)
{
    const moonshine::ModelFiles files{folder};
    std::unique_ptr<SpeechEnd> end(new SpeechEnd);
    end->m_endMs = endMs;
    end->m_runtime = moonshine::OnnxRuntime::load(files.runtime(), error);
    if (!end->m_runtime)
        return nullptr;
    end->m_detector = moonshine::VoiceDetector::load(end->m_runtime, files.voiceDetector(), error);
    if (!end->m_detector)
        return nullptr;
    end->m_window.reserve(moonshine::VoiceDetector::windowSamples);
    return end;
}

bool SpeechEnd::ended(std::span<const std::int16_t> samples)
{
    bool end = false;
    for (const std::int16_t v : samples) {
        m_window.push_back(float(v) / 32768.0f);
        if (m_window.size() < moonshine::VoiceDetector::windowSamples)
            continue;
        const float p = m_failed ? -1 : m_detector->speechProbability(m_window);
        m_window.clear();
        // A detector that stopped running leaves the end to energy.
        if (p < 0) {
            m_failed = true;
            continue;
        }
        if (p >= speechFrom) {
            m_speaking = true;
            m_quietMs = 0;
        } else if (m_speaking && p < quietUnder && (m_quietMs += windowMs) >= m_endMs) {
            end = true;
            m_speaking = false;
            m_quietMs = 0;
        }
    }
    return end;
}

} // namespace pm::sphinx
