#pragma once

#include "platform/SpeechRecognizer.h"
#include "platform/linux/speech/TriggerGate.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pm::sphinx {

// Where the en-us model lives and how the decoder listens. The defaults are
// the product's setup; the speech benchmark varies them, and its figures
// are in bench/speech/RESULTS.md.
struct DecoderSetup {
    QString acousticModel = QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us");
    QString dictionary = QStringLiteral("/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict");
    QString generalModel = QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us.lm.bin");
    // Gaussians of the acoustic model scored per frame: twice the decoder's
    // default hears short commands better, for a little more compute.
    int topGaussians = 8;
    float generalLanguageWeight = 6.5f;
    float customLanguageWeight = 6.5f;
    // The trigger model's search. Its later passes (which decide the final
    // words) weigh the model this much, and wider beams than the decoder's
    // defaults keep trigger paths alive that the first pass scores low.
    float customFinalLanguageWeight = 9.0f;
    double customBeam = 1e-70;
    double customWordBeam = 1e-50;
    double customPhoneBeam = 1e-70;
    double customLastPhoneBeam = 1e-60;
    // Silence after speech that ends an utterance: in 10 ms frames as the
    // decoder's voice detector hears it (by energy), and in ms as the Silero
    // voice detector does (0: energy alone), from the folder named or, when
    // none is, where the speech models are installed. Over noise the energy
    // stays up after the words end. The Silero end is off: it cuts latency
    // but leaves fewer words around a trigger heard in ordinary speech, which
    // then fires more often.
    int endSilenceFrames = 30;
    int voiceEndMs = 0;
    QString voiceDetectorFolder;
    // Which triggers heard with a custom model may act (TriggerGate); the
    // text is reported whole either way. Partial results carry no trigger
    // that may act, since how sure the decoder is shows only at the end.
    // Ordinary speech makes the trigger model hear triggers inside long
    // utterances, often with high posteriors, so a trigger may have only a
    // few words around it (those of other triggers count too), and one in a
    // sentence must also match the audio well: over noise, short utterances
    // are heard as a trigger laid over other sounds. A trigger said alone
    // needs only a low posterior, as higher floors cost more detection than
    // they save false triggers.
    int maxExtraWords = 3;
    bool triggersInFinalsOnly = true;
    double alonePosterior = 0.05;
    double inSentencePosterior = 0.3;
    int slowestFramesPerPhone = 20;
    double inSentenceAcoustic = -5.25;
    // A second look at a final result that holds a trigger: the utterance's
    // audio decoded again by a free loop of context-free phones under a phone
    // language model, whose score over a trigger's frames is what any sounds
    // could make of them there. The floors are how far a frame (nats) a
    // trigger's words may fall below it. Off: it separates true triggers from
    // false ones little better than the acoustic floor, adds latency, and
    // moves the front end's noise and cepstral means on.
    bool phoneLoop = false;
    QString phoneModel = QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us-phone.lm.bin");
    float phoneLanguageWeight = 2.0f;
    double alonePhoneLoop = -std::numeric_limits<double>::infinity();
    double inSentencePhoneLoop = -std::numeric_limits<double>::infinity();
    // Every trigger heard in a final result passes, its audio kept: for
    // another recogniser that judges them.
    void proposeEveryTrigger()
    {
        maxExtraWords = -1;
        alonePosterior = 0;
        inSentencePosterior = 0;
        slowestFramesPerPhone = 0;
        inSentenceAcoustic = -std::numeric_limits<double>::infinity();
        triggersInFinalsOnly = true;
        keepAudio = true;
    }
    GateRules gateRules() const
    {
        return {maxExtraWords, triggersInFinalsOnly, alonePosterior, inSentencePosterior, slowestFramesPerPhone,
            inSentenceAcoustic, phoneLoop ? alonePhoneLoop : -std::numeric_limits<double>::infinity(),
            phoneLoop ? inSentencePhoneLoop : -std::numeric_limits<double>::infinity()};
    }
    // Keeps each utterance's audio, from a second before its speech, for
    // another recogniser to judge the triggers in its final result.
    bool keepAudio = false;
    // Runs the speex preprocessor (noise suppression) in front of the decoder.
    bool denoise = false;
    double keywordThreshold = 1e-20;
    // More decoder options, as name and value pairs.
    QStringList extraArguments;
};

bool modelFilesExist(const DecoderSetup& setup);
// The model files' state (ModelTrial): what a trial load is remembered by.
QByteArray modelStamp(const DecoderSetup& setup);

// One PocketSphinx decoder used synchronously: the recogniser drives it from
// its worker thread, the benchmark from its own loop. Every call on one
// object from one thread at a time.
class Decoder {
public:
    static std::unique_ptr<Decoder> create(const DecoderSetup& setup, QString* error = nullptr);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Searches. Each takes effect with the next utterance.
    void useGeneralModel();
    bool useCustomModel(const std::shared_ptr<const CustomModelConfig>& config, QString* error = nullptr);
    // Baselines for the benchmark: a grammar of the triggers only, and
    // keyword spotting of the triggers.
    bool useGrammar(const QList<SpokenTrigger>& triggers, QString* error = nullptr);
    bool useKeywords(const QList<SpokenTrigger>& triggers, QString* error = nullptr);
    // Adds words to the dictionary (and to the current model's vocabulary).
    void addPronunciations(const QList<Pronunciation>& words);
    // How decoded words become reported text; useCustomModel() sets it from
    // the model's triggers, the other searches clear it.
    void setGate(TriggerGate gate) { m_gate = std::move(gate); }
    const DecoderSetup& setup() const;

    // Why utterances end by energy alone though a voice detector was asked
    // for (it is missing or does not run); empty when it listens.
    QString speechEndProblem() const;

    // Whether the dictionary in use holds the word.
    bool hasWord(const QString& word) const;

    // An utterance: begin, feed, and it ends by itself after the speech stops
    // (a final result comes out of feed()), or finish() ends it.
    void begin();
    bool inUtterance() const { return m_inUtterance; }
    // Whether a later session may take the running utterance over: it heard
    // no speech yet, or its partial results carried no trigger that may
    // act, so none acts twice. One that heard no speech is taken over too: speech
    // just beginning is still in the voice detector's lead-in, and a fresh
    // utterance would lose its first syllables.
    bool canHandOver() const { return m_inUtterance && canReplay(); }
    bool heardSpeech() const { return m_inUtterance && m_heardSpeech; }
    // Whether the running utterance's audio may be decoded again with
    // another search without any trigger acting twice: it heard no speech
    // yet, or its partial results carried no trigger that may act.
    bool canReplay() const { return !heardSpeech() || m_gate.triggersInFinalsOnly(); }
    // New partial results (only when the text changed) and, when the speech
    // ended, the final one; after a final the utterance is over.
    std::vector<RecognitionResult> feed(std::span<const std::int16_t> samples, bool reportPartials = true);
    std::optional<RecognitionResult> finish();
    // The last ended utterance's words, with how long each lasted and, with
    // the phone loop on, what it scored over them; until the next begin().
    QList<HeardWord> finalWords() const;
    // The last ended utterance's audio, with keepAudio set; until the next begin().
    std::span<const std::int16_t> utteranceAudio() const { return m_audio; }
    // Ends the utterance without a result.
    void abandon();

private:
    struct Impl;
    explicit Decoder(std::unique_ptr<Impl> impl);
    std::optional<RecognitionResult> endUtterance();
    // The text to report so far, and whether its triggers may act.
    GatedText hypothesis() const;

    std::unique_ptr<Impl> d;
    TriggerGate m_gate;
    bool m_inUtterance = false;
    bool m_heardSpeech = false;
    static constexpr std::int64_t partialEverySamples = SpeechRecognizer::sampleRate / 10;
    QString m_lastPartial;
    std::int64_t m_sinceHypothesis = 0;
    // The utterance's audio as the search heard it, for the phone loop; one
    // longer than any command is not kept.
    std::vector<std::int16_t> m_audio;
    bool m_audioOverflow = false;
    static constexpr std::size_t audioLimitSamples = std::size_t(SpeechRecognizer::sampleRate) * 20;
    // Worked out once an utterance ended: the phone loop's pass replaces
    // the search's results.
    mutable std::optional<QList<HeardWord>> m_finalWords;
};

} // namespace pm::sphinx
