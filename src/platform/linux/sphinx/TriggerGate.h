#pragma once

#include "platform/SpeechRecognizer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace pm::sphinx {

// A word as the decoder heard it: how long it lasted, in 10 ms frames, and
// how many phones it has; 0 when not known.
struct HeardWord {
    QString text;
    int frames = 0;
    int phones = 0;
};

// Shapes the decoder's words into the text a session reports. A trigger the
// decoder hears is reported in its written form ("desktop two" becomes
// "desktop 2"), so that the text matches the trigger as typed. With a model
// biased towards the triggers, a trigger heard inside longer speech is mostly
// that bias talking: such utterances are reported without their triggers.
// So is a trigger with a word said faster than anyone speaks: the bias
// squeezed it into a sliver of other sound.
class TriggerGate {
public:
    TriggerGate() = default;
    // maxExtraWords: the most other words an utterance may hold around a
    // trigger that is reported; -1 for no limit. finalsOnly: partial results
    // never carry a trigger, so that one fires only from a final result.
    TriggerGate(QList<SpokenTrigger> triggers, int maxExtraWords, bool finalsOnly);

    // heard: the same words with their timings, asked for only when a
    // trigger would stand.
    QString shape(const QStringList& words, bool isFinal, const std::function<QList<HeardWord>()>& heard = {}) const;
    bool isEmpty() const { return m_triggers.isEmpty(); }
    // Whether no partial result carries a trigger.
    bool triggersInFinalsOnly() const { return !m_triggers.isEmpty() && m_finalsOnly; }

private:
    struct Run {
        qsizetype start = -1;
        qsizetype length = 0;
        int trigger = -1;
        bool squeezed = false;
    };
    // The longest trigger starting at `start`, if any.
    Run runAt(const QStringList& words, qsizetype start) const;

    QList<SpokenTrigger> m_triggers;
    int m_maxExtraWords = -1;
    bool m_finalsOnly = false;
};

} // namespace pm::sphinx
