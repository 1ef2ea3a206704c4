/*
 * Cuts incoming 16-bit audio into 10 ms frames and runs them through the Speex preprocessor, with
 * noise suppression on and its other processing switched off. The returned span points into m_out,
 * so it is valid only until the next process() call or the end of the object.
 */
#include "platform/linux/sphinx/Denoiser.h"

#include <speex/speex_preprocess.h>

namespace pm::sphinx {

Denoiser::Denoiser(int sampleRate) : m_frame(sampleRate / 100)
{
    m_state = speex_preprocess_state_init(m_frame, sampleRate);
    int on = 1;
    int off = 0;
    int suppressDb = -25;
    speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppressDb);
    // The decoder normalises levels itself; gain control would pump the noise floor.
    speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_VAD, &off);
    speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_DEREVERB, &off);
}

Denoiser::~Denoiser() { speex_preprocess_state_destroy(m_state); }

std::span<const std::int16_t> Denoiser::process(std::span<const std::int16_t> samples)
{
    m_pending.insert(m_pending.end(), samples.begin(), samples.end());
    const std::size_t frame = static_cast<std::size_t>(m_frame);
    // Integer division rounds down to whole frames: at 16000 Hz a frame is 160 samples, so 500
    // pending samples give 480 out and leave 20.
    const std::size_t whole = m_pending.size() / frame * frame;
    m_out.assign(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(whole));
    // Frames are cleaned in place and in order, since the state carries its noise estimate from
    // one to the next.
    for (std::size_t at = 0; at < whole; at += frame)
        speex_preprocess_run(m_state, reinterpret_cast<spx_int16_t*>(m_out.data() + at));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(whole));
    return m_out;
}

} // namespace pm::sphinx
