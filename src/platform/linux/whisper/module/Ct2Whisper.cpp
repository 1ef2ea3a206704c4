// The Whisper module: CTranslate2's Whisper model behind the C interface of
// WhisperAbi.h. Greedy decoding on the calling thread.
#include "platform/linux/whisper/WhisperAbi.h"

#include <algorithm>
#include <cstdio>
#include <ctranslate2/models/whisper.h>
#include <ctranslate2/utils.h>
#include <exception>
#include <memory>

namespace {

// What the opaque handle points to. The replica is declared after the model and so is destroyed
// before it.
struct Model {
    std::shared_ptr<const ctranslate2::models::Model> model;
    std::unique_ptr<ctranslate2::models::WhisperReplica> replica;
    int threads = 1;
};

// Cuts a long message to fit and still ends it with a NUL; without a buffer it does nothing.
void writeError(char* error, std::size_t size, const char* text)
{
    if (error && size > 0)
        std::snprintf(error, size, "%s", text);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* pm_whisper_load(
    const char* folder, int threads, char* error, std::size_t errorSize)
{
    // No exception may cross the C interface, so each one becomes a message and a null handle.
    try {
        ctranslate2::set_num_threads(std::max(1, threads));
        auto m = std::make_unique<Model>();
        m->threads = std::max(1, threads);
        m->model
            = ctranslate2::models::Model::load(folder, ctranslate2::Device::CPU, 0, ctranslate2::ComputeType::INT8);
        m->replica = ctranslate2::models::WhisperReplica::create_from_model(*m->model);
        // A multilingual model expects language and task tokens after the start token, and the
        // prompts sent here hold none.
        if (m->replica->is_multilingual()) {
            writeError(error, errorSize, "not an English-only Whisper model");
            return nullptr;
        }
        // Ownership passes to the caller, who gives the handle back to pm_whisper_free().
        return m.release();
    } catch (const std::exception& e) {
        writeError(error, errorSize, e.what());
    } catch (...) {
        writeError(error, errorSize, "unknown failure");
    }
    return nullptr;
}

extern "C" __attribute__((visibility("default"))) int pm_whisper_decode(void* handle, const float* features, int mels,
    int frames, const int* prompt, int promptLength, int maxNewTokens, PmWhisperOutput* out, char* error,
    std::size_t errorSize)
{
    // Returns 1 with `out` filled, or 0 with the reason in `error`.
    try {
        auto* m = static_cast<Model*>(handle);
        // The runtime's thread count belongs to the thread that decodes.
        ctranslate2::set_num_threads(m->threads);
        // One utterance as a batch of one, shaped 1 x mels x frames, from a copy of the caller's
        // features.
        ctranslate2::StorageView view({1, ctranslate2::dim_t(mels), ctranslate2::dim_t(frames)},
            std::vector<float>(features, features + std::size_t(mels) * std::size_t(frames)));
        ctranslate2::models::WhisperOptions options;
        options.beam_size = 1;
        // Both values have to be asked for; Transcript::silent() judges by them.
        options.return_scores = true;
        options.return_no_speech_prob = true;
        // A prompt of short phrases makes the decoder repeat the one it
        // heard until its length runs out: no three tokens come twice.
        options.no_repeat_ngram_size = 3;
        // The decoder takes at most half the total for new tokens.
        const int total = std::max(2 * maxNewTokens, promptLength + maxNewTokens);
        // With 48 new tokens, a lone start token gives max(96, 49) = 96, half of which is 48. A
        // full prompt of 225 tokens gives max(96, 273) = 273, which leaves 48 after the prompt.
        options.max_length = std::size_t(total);
        std::vector<std::vector<std::size_t>> prompts(1);
        for (int i = 0; i < promptLength; ++i)
            prompts[0].push_back(std::size_t(prompt[i]));
        auto results = m->replica->generate(std::move(view), prompts, options);
        if (results.empty() || results[0].sequences_ids.empty()) {
            writeError(error, errorSize, "no result");
            return 0;
        }
        const auto& ids = results[0].sequences_ids[0];
        // Ids beyond the caller's capacity are dropped, and a negative capacity counts as zero.
        out->count = int(std::min(ids.size(), std::size_t(std::max(0, out->capacity))));
        for (int i = 0; i < out->count; ++i)
            out->tokens[i] = int(ids[std::size_t(i)]);
        out->noSpeech = results[0].no_speech_prob;
        // Without a score this is 0, which silent() does not take for unlikely text.
        out->logProbability = results[0].scores.empty() ? 0.0f : results[0].scores[0];
        return 1;
    } catch (const std::exception& e) {
        writeError(error, errorSize, e.what());
    } catch (...) {
        writeError(error, errorSize, "unknown failure");
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) void pm_whisper_free(void* handle)
{
    delete static_cast<Model*>(handle);
}
