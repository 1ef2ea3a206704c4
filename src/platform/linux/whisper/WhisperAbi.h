#pragma once

// The C interface between the program and its Whisper module, which is the
// only code built against the CTranslate2 runtime: the program loads the
// module at run time, so that a missing or damaged runtime leaves it with
// PocketSphinx alone instead of failing to start. Errors are written into
// the caller's buffer.
#include <cstddef>

extern "C" {

struct PmWhisperOutput {
    int* tokens; // the caller's buffer, `capacity` long
    int capacity;
    int count; // the tokens written, the prompt not among them
    float noSpeech; // the probability of the no-speech token at the start
    float logProbability; // the tokens' mean log probability
};

using PmWhisperLoad = void* (*)(const char* modelFolder, int threads, char* error, std::size_t errorSize);
// features: n_mels × frames, row-major. prompt: the decoder's first tokens.
using PmWhisperDecode = int (*)(void* model, const float* features, int mels, int frames, const int* prompt,
    int promptLength, int maxNewTokens, PmWhisperOutput* out, char* error, std::size_t errorSize);
using PmWhisperFree = void (*)(void* model);

} // extern "C"
