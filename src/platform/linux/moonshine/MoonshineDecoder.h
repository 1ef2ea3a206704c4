#pragma once

#include "platform/SpeechRecognizer.h"
#include "platform/linux/moonshine/MoonshineModel.h"
#include "platform/linux/moonshine/VoiceDetector.h"
#include "platform/linux/speech/TriggerGate.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pm::moonshine {

// How much the triggers' tokens gain in the decoder's log scores.
constexpr double defaultBias = 6.0;

// How the voice detector cuts speech into utterances. The defaults are the
// product's; the benchmark varies them.
struct Segmenting {
    float speechStart = 0.5f; // a window this likely speech starts an utterance
    float speechGoOn = 0.35f; // below this a window counts as silence
    int endSilenceMs = 300; // silence that ends an utterance
    int preRollMs = 250; // audio kept before the first speech window
    int longestMs = 10000; // an utterance this long ends where it is
};

// The Moonshine model behind the voice detector, used synchronously as the
// recogniser's worker or the benchmark drives it: begin, feed, and the
// utterance ends by itself after speech stops (a final result comes out of
// feed()), or finish() ends it. The model hears a whole utterance at once,
// so there are no partial results; no trigger has acted before a final
// result, and a running utterance can always be handed over.
class Decoder {
public:
    static std::unique_ptr<Decoder> create(const ModelFiles& files, Segmenting segmenting, QString* error);
    // Another model behind the same voice detector (from `voiceDetector`'s
    // folder): it transcribes each utterance the detector cuts.
    using Transcriber
        = std::function<bool(std::span<const float> audio, QList<TranscribedWord>& words, QString* error)>;
    static std::unique_ptr<Decoder> create(
        const ModelFiles& voiceDetector, Transcriber transcriber, Segmenting segmenting, QString* error);

    void setGate(sphinx::TriggerGate gate) { m_gate = std::move(gate); }
    void setNumberSpeller(NumberSpeller speller)
    {
        if (m_model)
            m_model->setNumberSpeller(std::move(speller));
    }
    void setBias(const QStringList& phrases, double weight)
    {
        if (m_model)
            m_model->setBias(phrases, weight);
    }

    void begin();
    bool inUtterance() const { return m_inUtterance; }
    bool heardSpeech() const { return m_inUtterance && m_inSpeech; }
    bool canHandOver() const { return m_inUtterance; }
    std::vector<RecognitionResult> feed(std::span<const std::int16_t> samples);
    std::optional<RecognitionResult> finish();
    void abandon();
    // The last ended utterance's words with their confidences.
    const QList<TranscribedWord>& finalWords() const { return m_words; }
    // A failure of the model during the last utterance, if any.
    const QString& lastError() const { return m_error; }

private:
    Decoder() = default;
    std::optional<RecognitionResult> endUtterance();

    std::unique_ptr<MoonshineModel> m_model; // null with another transcriber
    Transcriber m_transcribe;
    std::shared_ptr<OnnxRuntime> m_runtime;
    std::unique_ptr<VoiceDetector> m_vad;
    Segmenting m_seg;
    sphinx::TriggerGate m_gate;
    bool m_inUtterance = false;
    bool m_inSpeech = false;
    std::vector<float> m_window; // samples not yet a whole detector window
    std::vector<float> m_preRoll; // recent audio before speech
    std::vector<float> m_speech; // the utterance's audio
    std::size_t m_silentSamples = 0;
    QList<TranscribedWord> m_words;
    QString m_error;
};

} // namespace pm::moonshine
