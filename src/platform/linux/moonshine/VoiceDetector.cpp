/*
 * Scores audio windows for speech with a recurrent model. Each call joins the new window to the
 * end of the last one and feeds back the state the model returned, so windows must come in stream
 * order, with reset() between streams.
 */
#include "platform/linux/moonshine/VoiceDetector.h"

#include <algorithm>
#include <cstring>

namespace pm::moonshine {

std::unique_ptr<VoiceDetector> VoiceDetector::load(std::shared_ptr<OnnxRuntime> rt, const QString& path, QString* error)
{
    std::unique_ptr<VoiceDetector> v(new VoiceDetector);
    v->m_rt = std::move(rt);
    v->m_session = v->m_rt->openSession(path, error);
    if (!v->m_session)
        return nullptr;
    // A trial run on silence makes a model with other input names or shapes fail at load; reset()
    // then wipes its traces.
    std::vector<float> silence(windowSamples, 0.0f);
    if (v->speechProbability(silence) < 0) {
        *error = QStringLiteral("%1 does not run").arg(path);
        return nullptr;
    }
    v->reset();
    return v;
}

void VoiceDetector::reset()
{
    std::fill(m_state.begin(), m_state.end(), 0.0f);
    std::fill(m_input.begin(), m_input.end(), 0.0f);
}

float VoiceDetector::speechProbability(std::span<const float> window)
{
    // Each window goes in behind the last 64 samples of the one before.
    std::memmove(m_input.data(), m_input.data() + windowSamples, contextSamples * sizeof(float));
    std::copy_n(window.begin(), std::min(window.size(), windowSamples), m_input.begin() + contextSamples);
    QString error;
    const std::int64_t inputShape[] = {1, std::int64_t(m_input.size())};
    const std::int64_t stateShape[] = {2, 1, 128};
    // The tensor refers to this local, so it must live until the run is over.
    std::int64_t rate = 16000;
    OnnxRuntime::Value input = m_rt->floatTensor(m_input.data(), inputShape, &error);
    OnnxRuntime::Value state = m_rt->floatTensor(m_state.data(), stateShape, &error);
    OnnxRuntime::Value sr = m_rt->int64Tensor(&rate, {}, &error);
    if (!input || !state || !sr)
        return -1;
    std::vector<OnnxRuntime::Value> out;
    if (!m_session->run({"input", "state", "sr"}, {&input, &state, &sr}, {"output", "stateN"}, out, &error))
        return -1;
    const float* p = out[0].floats();
    const float* next = out[1].floats();
    if (!p || !next)
        return -1;
    // Copied because the output's buffer goes with `out`; a failed run leaves the state as it was.
    std::copy_n(next, m_state.size(), m_state.begin());
    return *p;
}

} // namespace pm::moonshine
