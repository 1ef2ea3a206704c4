#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct SpeexPreprocessState_;

namespace pm::sphinx {

// Speex's noise suppressor in front of the decoder, on 10 ms frames; keeps
// the samples of an incomplete frame for the next call.
class Denoiser {
public:
    explicit Denoiser(int sampleRate);
    ~Denoiser();
    Denoiser(const Denoiser&) = delete;
    Denoiser& operator=(const Denoiser&) = delete;

    // Returns the cleaned samples of every complete frame seen so far.
    std::span<const std::int16_t> process(std::span<const std::int16_t> samples);

private:
    SpeexPreprocessState_* m_state = nullptr;
    int m_frame;
    std::vector<std::int16_t> m_pending;
    std::vector<std::int16_t> m_out;
};

} // namespace pm::sphinx
