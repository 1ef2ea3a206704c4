#pragma once

#include "platform/linux/whisper/WhisperDecider.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <span>

namespace pm::whisper {

// The phrase list in Whisper's prompt lets its own phrases into speech that
// is cut off or drowned in noise. A trigger the prompted transcript holds
// acts only when a second hearing of the same audio holds it too.
struct CheckRules {
    // The prompted decode's no-speech probability above which nothing acts.
    double mostNoSpeech = 0.5;
    // Whether another recogniser's hearing counts, and whether Whisper
    // hears the audio again without the prompt.
    bool other = true;
    bool unprompted = true;
    // How like the trigger the unprompted transcript must be: one less the
    // letters it takes to change, add or drop in its likest stretch to
    // spell the trigger, a share of the trigger's letters. The free decode
    // misspells near-homophones ("ten of close") but does not invent the
    // prompt's phrases.
    double leastLikeness = 0.7;
};

// How like `trigger`'s letters the likest stretch of `words`' letters is:
// 1 when they hold them in a row, down to 0 (word breaks left out).
double likeness(const QList<moonshine::TranscribedWord>& words, const SpokenTrigger& trigger);

// What the checked hearing of one utterance made of it.
struct CheckedHearing {
    Transcript prompted;
    std::optional<Transcript> unprompted; // when it ran
    QList<int> held; // the triggers (places in the decider's) the prompted transcript holds
    QList<int> confirmed; // those a second hearing holds too
    int confirmedByOther = 0; // the first of them, by the other recogniser
    double leastLikeness = 1; // of the unprompted transcript to the held triggers, when it ran
    // Every trigger it holds is confirmed: one it does not confirm is the
    // prompt's, and the others in the same words are not sure either.
    bool mayTrigger() const { return !held.isEmpty() && confirmed.size() == held.size(); }
};

// Another recogniser's hearing of the same audio: whether it holds the trigger.
using OtherHearing = std::function<bool(int trigger)>;

// Whisper's prompted transcript of 16 kHz audio (-1..1), its triggers
// checked: first by `other` where given (it costs nothing more), then by an
// unprompted decode. False only when Whisper fails (with `error` set).
bool hearChecked(Decider& decider, std::span<const float> audio, const CheckRules& rules, const OtherHearing& other,
    CheckedHearing& out, QString* error);

} // namespace pm::whisper
