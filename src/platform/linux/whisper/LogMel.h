#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace pm::whisper {

// Whisper's input: 80 log-mel bands every 10 ms of 16 kHz audio, scaled as
// the model was trained on them.
constexpr int melBands = 80;
constexpr int hopSamples = 160;

// The features of `audio` (-1..1) over `frames` frames, band after band
// (melBands × frames); audio shorter than the frames is padded with zeros.
std::vector<float> logMel(std::span<const float> audio, std::size_t frames);

} // namespace pm::whisper
