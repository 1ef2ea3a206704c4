#pragma once

#include "platform/SpeechRecognizer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>

namespace pm::sphinx {

// A word as the decoder heard it: how long it lasted, in 10 ms frames, how
// many phones it has (0 when not known), and how sure the decoder is of it:
// its posterior over the utterance's word lattice, from 0 to 1 (-1 when not
// known), and its acoustic score in nats (0 when not known). The decoder
// scores each frame against the best-matching sound state of that frame, so
// the score is what the word loses to the best match: near 0 for a word that
// was said, far below it for a word the search put over other sounds.
// `loop` is what a free loop of phones scores over the same frames: the
// best any sequence of sounds does there. A word that was said comes close
// to it; one the trigger model laid over other speech falls well below it.
struct HeardWord {
    QString text;
    int frames = 0;
    int phones = 0;
    double posterior = -1;
    double acoustic = 0;
    int start = 0;
    std::optional<double> loop{};
};

// What a trigger must show to act.
struct GateRules {
    // The most other words an utterance may hold around a trigger, the
    // words of other triggers among them; -1 for no limit.
    int maxExtraWords = -1;
    // Partial results that hold a trigger are held back: a trigger fires
    // only from a final result, once its confidence is known.
    bool finalsOnly = false;
    // The least posterior each word of a trigger needs, when the trigger is
    // the whole utterance and when other words are around it. 0 asks for none.
    double alonePosterior = 0;
    double inSentencePosterior = 0;
    // The most 10 ms frames a phone a trigger's words may take together:
    // slower than that is not speech but noise the search stretched the
    // trigger over. 0 for no limit.
    int slowestFramesPerPhone = 0;
    // The least acoustic score a frame (nats) a trigger with other words
    // around it needs over its frames; -infinity asks for none.
    double inSentenceAcoustic = -std::numeric_limits<double>::infinity();
    // The least a trigger's words may score a frame below the phone loop
    // over their frames (nats), said alone and with other words around it;
    // -infinity asks for none.
    double alonePhoneLoop = -std::numeric_limits<double>::infinity();
    double inSentencePhoneLoop = -std::numeric_limits<double>::infinity();
};

// What the gate makes of what the decoder heard: the transcript, with each
// trigger in its written form ("desktop two" becomes "desktop 2") so that it
// matches the trigger as typed, and whether its triggers may act.
struct GatedText {
    QString text;
    bool mayTrigger = true;
    friend bool operator==(const GatedText&, const GatedText&) = default;
};

// Decides whether the triggers in an utterance may act. The text is always
// the transcript: an utterance holding a trigger the decoder is not sure of
// is reported whole, marked so that it fires nothing. Cutting the trigger
// out instead would leave words that were never said together, and they
// could make another trigger. Not sure means: too many other words around
// the trigger; a word of it below its posterior floor; a word said faster
// than anyone speaks (the model's bias towards the triggers squeezed it into
// a sliver of other sound) or the whole trigger slower than anyone speaks;
// or, with other words around it, its sounds matching the audio worse than
// its floor; or its sounds falling too far below what a free loop of phones
// makes of the same frames.
class TriggerGate {
public:
    TriggerGate() = default;
    TriggerGate(QList<SpokenTrigger> triggers, GateRules rules);

    // heard: the same words with their timings and scores, asked for only
    // when a trigger is in a final result.
    GatedText shape(const QStringList& words, bool isFinal, const std::function<QList<HeardWord>()>& heard = {}) const;
    bool isEmpty() const { return m_triggers.isEmpty(); }
    // Whether no partial result carries a trigger that may act.
    bool triggersInFinalsOnly() const { return !m_triggers.isEmpty() && m_rules.finalsOnly; }

private:
    struct Run {
        qsizetype start = -1;
        qsizetype length = 0;
        int trigger = -1;
    };
    // The longest trigger starting at `start`, if any.
    Run runAt(const QStringList& words, qsizetype start) const;
    bool sure(const Run& run, const QList<HeardWord>& heard, qsizetype others) const;
    QString written(const QStringList& words, const QList<Run>& runs) const;

    QList<SpokenTrigger> m_triggers;
    GateRules m_rules;
};

} // namespace pm::sphinx
