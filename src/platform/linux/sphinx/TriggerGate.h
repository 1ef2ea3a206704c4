#pragma once

#include "platform/SpeechRecognizer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pm::sphinx {

// A word as the decoder heard it: how long it lasted, in 10 ms frames, how
// many phones it has (0 when not known), and how sure the decoder is of it:
// its posterior over the utterance's word lattice, from 0 to 1 (-1 when not
// known).
struct HeardWord {
    QString text;
    int frames = 0;
    int phones = 0;
    double posterior = -1;
};

// What a trigger must show to be reported.
struct GateRules {
    // The most other words an utterance may hold around a trigger; -1 for
    // no limit.
    int maxExtraWords = -1;
    // Partial results that hold a trigger are held back: a trigger fires
    // only from a final result, once its confidence is known.
    bool finalsOnly = false;
    // The least posterior each word of a trigger needs, when the trigger is
    // the whole utterance and when other words are around it. 0 asks for none.
    double alonePosterior = 0;
    double inSentencePosterior = 0;
};

// Decides which of the decoder's utterances are reported. The text reported
// is what the decoder heard, with a trigger in its written form ("desktop
// two" becomes "desktop 2") so that it matches the trigger as typed. An
// utterance holding a trigger the decoder is not sure of is not reported at
// all: cutting the trigger out would leave words that were never said
// together, and they can make another trigger. Not sure means a word of the
// trigger below its posterior floor, or said faster than anyone speaks (the
// model's bias towards the triggers squeezed it into a sliver of other
// sound).
class TriggerGate {
public:
    TriggerGate() = default;
    TriggerGate(QList<SpokenTrigger> triggers, GateRules rules);

    // heard: the same words with their timings and posteriors, asked for
    // only when a trigger is in a final result. Nothing when the utterance
    // is dropped.
    std::optional<QString> shape(
        const QStringList& words, bool isFinal, const std::function<QList<HeardWord>()>& heard = {}) const;
    bool isEmpty() const { return m_triggers.isEmpty(); }
    // Whether no partial result carries a trigger.
    bool triggersInFinalsOnly() const { return !m_triggers.isEmpty() && m_rules.finalsOnly; }

private:
    struct Run {
        qsizetype start = -1;
        qsizetype length = 0;
        int trigger = -1;
    };
    // The longest trigger starting at `start`, if any.
    Run runAt(const QStringList& words, qsizetype start) const;
    bool sure(const Run& run, const QList<HeardWord>& heard, bool alone) const;

    QList<SpokenTrigger> m_triggers;
    GateRules m_rules;
};

} // namespace pm::sphinx
