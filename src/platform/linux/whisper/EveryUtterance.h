#pragma once

#include "platform/SpeechRecognizer.h"
#include "platform/linux/moonshine/MoonshineDecoder.h"
#include "platform/linux/whisper/WhisperCheck.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pm::whisper {

// Whisper on every utterance the voice detector cuts, beside PocketSphinx
// and its proposals: a trigger in Whisper's prompted transcript acts when a
// second hearing holds it too (the unprompted decode alike, or
// PocketSphinx's hypotheses over the same speech). What it accepts goes out
// as a partial result that may act, since PocketSphinx's finals end the
// sessions; the rest of what it heard goes nowhere. A trigger one side let
// act does not act again from the other side's hearing of the same words.
class EveryUtterance {
public:
    static std::unique_ptr<EveryUtterance> create(
        Decider& decider, const moonshine::ModelFiles& voiceDetector, CheckRules rules, QString* error);

    // The triggers to listen for, from the session's trigger model; none
    // (null, or a dictation session) hears nothing.
    void setTriggers(std::shared_ptr<const CustomModelConfig> model) { m_model = std::move(model); }
    // Drops the utterance under way, for a session that starts afresh.
    void restart();
    // 16 kHz audio, in the order the session got it.
    std::vector<RecognitionResult> feed(std::span<const std::int16_t> samples);
    // No more audio: the utterance under way is heard now.
    std::optional<RecognitionResult> finish();
    // PocketSphinx's results on the same audio, after its own decision: kept
    // for the check, and a final that would act again on a trigger this side
    // let act does not.
    void hearOther(RecognitionResult& result);
    // The last utterance's checked hearing.
    const CheckedHearing& last() const { return m_last; }

private:
    explicit EveryUtterance(Decider& decider, CheckRules rules) : m_decider(decider), m_rules(rules) {}
    std::optional<RecognitionResult> accepted(const RecognitionResult& final);
    bool transcribe(std::span<const float> audio, QList<moonshine::TranscribedWord>& words, QString* error);
    bool otherHeard(int trigger, double since) const;
    void useTriggers();
    // Whether `side` may let the triggers in `text` act; records them if so.
    bool once(const QString& text, int side);
    double seconds() const { return double(m_samples) / SpeechRecognizer::sampleRate; }

    Decider& m_decider;
    CheckRules m_rules;
    std::unique_ptr<moonshine::Decoder> m_voice;
    std::shared_ptr<const CustomModelConfig> m_model;
    CheckedHearing m_last;
    std::size_t m_samples = 0; // fed so far: the clock of what the two sides heard
    struct Heard {
        double at = 0;
        QString text;
    };
    std::vector<Heard> m_otherFinals; // PocketSphinx's recent final results
    QString m_otherPartial; // and its utterance under way
    struct Passed {
        double at = 0;
        QString trigger;
        int side = 0;
    };
    std::vector<Passed> m_passed;
};

} // namespace pm::whisper
