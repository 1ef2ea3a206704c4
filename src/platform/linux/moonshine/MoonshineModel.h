#pragma once

#include "platform/linux/moonshine/OnnxRuntime.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>

namespace pm::moonshine {

// Where the model's files are: the folder install-deps fills (or the
// install prefix's), with the runtime library beside the model.
struct ModelFiles {
    QString folder;
    QString runtime() const { return folder + QStringLiteral("/libonnxruntime.so"); }
    QString encoder() const { return folder + QStringLiteral("/encoder_model.ort"); }
    QString decoder() const { return folder + QStringLiteral("/decoder_model_merged.ort"); }
    QString tokenizer() const { return folder + QStringLiteral("/tokenizer.json"); }
    QString voiceDetector() const { return folder + QStringLiteral("/silero_vad.onnx"); }
    // The folder named by PARLOMATIC_MOONSHINE_DIR, else the first of the
    // user's data folder, the install prefix's and the build's that holds the model.
    static ModelFiles find();
    // The same places, for the voice detector and its runtime alone.
    static ModelFiles findVoiceDetector();
};

// How digits are said ("21" -> twenty one); the speech subsystem's rule.
using NumberSpeller = std::function<QStringList(const QString& digits)>;

// A word of a transcript, lower case, with how sure the model was of it:
// the least probability the decoder gave any of its tokens.
struct TranscribedWord {
    QString text;
    double confidence = 0;
};

// The Moonshine base English model: an encoder over the raw samples and a
// decoder that writes the text token by token (greedy, with its key and
// value cache). Utterance at a time; one thread at a time.
class MoonshineModel {
public:
    static std::unique_ptr<MoonshineModel> load(const ModelFiles& files, QString* error);
    ~MoonshineModel();

    // The words of 16 kHz audio in -1..1, as the model wrote them: digits
    // spelled out ("2" becomes "two"), punctuation dropped.
    bool transcribe(std::span<const float> audio, QList<TranscribedWord>& words, QString* error);
    void setNumberSpeller(NumberSpeller speller) { m_speller = std::move(speller); }
    // Biases the decoder towards these phrases (the triggers' words): while
    // what it wrote last is the start of a phrase, the phrase's next token
    // gains `weight` in the decoder's log scores, so invented words such as
    // a program's name come out as the user typed them. Empty: no bias.
    void setBias(const QStringList& phrases, double weight);
    // The model's tokens for a text, as its tokenizer splits it.
    std::vector<std::int64_t> tokens(const QString& text) const;

    const std::shared_ptr<OnnxRuntime>& runtime() const { return m_rt; }

private:
    MoonshineModel() = default;
    void boostTowardsPhrases(const std::vector<std::int64_t>& written, std::vector<float>& scores) const;
    std::shared_ptr<OnnxRuntime> m_rt;
    std::unique_ptr<OnnxRuntime::Session> m_encoder;
    std::unique_ptr<OnnxRuntime::Session> m_decoder;
    QStringList m_pieces; // token id -> its text
    QHash<QString, std::int64_t> m_ids;
    QHash<QString, int> m_mergeRank; // "a b" -> its place among the tokenizer's merges
    std::vector<std::vector<std::int64_t>> m_bias;
    double m_biasWeight = 0;
    std::vector<QByteArray> m_inputNames;
    std::vector<QByteArray> m_outputNames;
    NumberSpeller m_speller;
};

// Splits a transcript into lower-case words the way triggers are spoken
// ("Desktop 2." -> desktop two; "Thirty-three" -> thirty three), each with
// the least confidence of the characters it came from.
QList<TranscribedWord> spokenWords(
    const QString& text, const std::vector<double>& confidence, const NumberSpeller& speller);

// A word's symbols joined by a BPE tokenizer's merges: the pair of
// neighbours with the earliest merge ("a b" -> its rank) first.
QStringList merged(QStringList symbols, const QHash<QString, int>& mergeRank);

// How many tokens repeat at the end of `tokens`, three times in a row (a
// decoder in a loop); 0 when none does.
std::size_t repeatingTail(const std::vector<std::int64_t>& tokens);

} // namespace pm::moonshine
