#pragma once

#include "platform/linux/moonshine/MoonshineModel.h"
#include "platform/linux/whisper/WhisperTokenizer.h"

#include <QList>
#include <QString>

#include <memory>
#include <span>

namespace pm::whisper {

// Where Whisper's files are: the model, its tokenizer and the CTranslate2
// runtime beside them, in the folder install-deps fills (or the install
// prefix's); the program's own module that drives the runtime is found
// apart from them.
struct ModelFiles {
    QString folder;
    QString runtime() const;
    QString model() const { return folder + QStringLiteral("/model.bin"); }
    QString tokenizer() const { return folder + QStringLiteral("/tokenizer.json"); }
    // The folder named by PARLOMATIC_WHISPER_DIR, else the first of the
    // user's data folder, the install prefix's and the build's that holds the model.
    static ModelFiles find();
    // The module: PARLOMATIC_WHISPER_MODULE, else the install prefix's, else the build's.
    static QString module();
};

// What Whisper heard in an utterance: its words as triggers are spoken
// (lower case, digits spelled out, punctuation dropped), how likely the
// audio held no speech, and the mean log probability of its tokens.
struct Transcript {
    QList<moonshine::TranscribedWord> words;
    double noSpeech = 0;
    double logProbability = 0;
    // Whisper's own rule for audio without speech: the no-speech token
    // likely and the text unlikely.
    bool silent() const { return words.isEmpty() || (noSpeech > 0.6 && logProbability < -1.0); }
};

// Whisper tiny.en through the CTranslate2 runtime: int8 weights, greedy
// decoding, an utterance at a time on the calling thread. One thread at a time.
class WhisperModel {
public:
    // The tokens a prompt holds at most (half the decoder's context, less
    // the token that opens it).
    static constexpr int promptCapacity = 223;

    // `threads`: how many threads one decision runs on.
    static std::unique_ptr<WhisperModel> load(const ModelFiles& files, QString* error, int threads = 1);
    ~WhisperModel();
    WhisperModel(const WhisperModel&) = delete;
    WhisperModel& operator=(const WhisperModel&) = delete;

    // Transcribes 16 kHz audio in -1..1, at least 10 s of features (the
    // utterance padded with zeros; shorter windows make the model repeat
    // itself and misread short words), the last 30 s of a longer one.
    // `prompt` is the text the decoder takes as what came before.
    bool transcribe(std::span<const float> audio, const QString& prompt, Transcript& out, QString* error);
    void setNumberSpeller(moonshine::NumberSpeller speller) { m_speller = std::move(speller); }
    // How many tokens `prompt` takes.
    int promptLength(const QString& prompt) const { return int(m_tokenizer.encode(QLatin1Char(' ') + prompt).size()); }

private:
    struct Runtime;
    WhisperModel(std::unique_ptr<Runtime> runtime, WhisperTokenizer tokenizer);
    std::unique_ptr<Runtime> m_runtime;
    WhisperTokenizer m_tokenizer;
    moonshine::NumberSpeller m_speller;
};

} // namespace pm::whisper
