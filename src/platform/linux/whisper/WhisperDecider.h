#pragma once

#include "platform/SpeechRecognizer.h"
#include "platform/linux/whisper/WhisperModel.h"

#include <QList>
#include <QString>

#include <memory>
#include <span>

namespace pm::whisper {

// Whisper as the judge of triggers another recogniser proposes: it hears
// the utterance's audio with the phrase list as its prompt, and a proposed
// trigger stands only if Whisper's words hold it, as whole words.
class Decider {
public:
    explicit Decider(std::unique_ptr<WhisperModel> model) : m_model(std::move(model)) {}

    WhisperModel& model() { return *m_model; }
    void setTriggers(QList<SpokenTrigger> triggers);
    const QList<SpokenTrigger>& triggers() const { return m_triggers; }

    // The triggers (their places in triggers()) whose written words a
    // transcript holds as whole words.
    QList<int> proposals(const QString& text) const;
    // The prompt for a decision on `proposed`: the whole phrase list where
    // it fits; otherwise the proposed triggers and then those sharing their
    // words, as many as fit.
    QString promptFor(const QList<int>& proposed) const;
    // Whether Whisper hears one of the proposed triggers in 16 kHz audio
    // (-1..1); false when it fails (with `error` set) or hears no speech.
    // `edits`: how many letters Whisper's words may differ from the
    // trigger's (0: the whole words exactly).
    bool confirms(std::span<const float> audio, const QList<int>& proposed, QString* error, int edits = 0);
    bool confirms(std::span<const std::int16_t> samples, const QList<int>& proposed, QString* error, int edits = 0);
    // Whether a transcript holds one of the proposed triggers, as confirms() judges it.
    bool agrees(const Transcript& heard, const QList<int>& proposed, int edits = 0) const;
    // Whisper's words for an utterance with no proposal, prompted with the
    // phrase list; where the list is longer than the prompt holds, a first
    // pass without a prompt picks the phrases sharing its words, and a
    // second pass is prompted with them.
    bool transcribe(std::span<const float> audio, Transcript& out, QString* error);
    // What the last decision heard.
    const Transcript& lastTranscript() const { return m_last; }

    // Whether `words` hold `trigger`'s spoken words in a row.
    static bool holds(const QList<moonshine::TranscribedWord>& words, const SpokenTrigger& trigger);
    // Whether a run of `words` spells the trigger's words (with a space
    // between words) with at most `edits` letters added, dropped or changed.
    static bool nearlyHolds(const QList<moonshine::TranscribedWord>& words, const SpokenTrigger& trigger, int edits);

private:
    std::unique_ptr<WhisperModel> m_model;
    QList<SpokenTrigger> m_triggers;
    QString m_wholePrompt;
    bool m_wholeFits = true;
    Transcript m_last;
};

} // namespace pm::whisper
