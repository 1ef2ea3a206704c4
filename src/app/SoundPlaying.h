#pragma once

#include "core/Phrase.h"

#include <QString>

namespace pm {

// Names of the event sounds.
namespace eventSounds {
inline constexpr auto match = "Pop";
inline constexpr auto listeningOn = "Glass";
inline constexpr auto listeningOff = "Bottle";
inline constexpr auto failure = "Funk";
} // namespace eventSounds

// What the coordinator plays. Both calls return at once and never fail
// visibly: a sound that cannot be played gives the beep. Main thread.
class SoundPlaying {
public:
    virtual ~SoundPlaying() = default;
    // A named sound, stopped and played from the start.
    virtual void playEventSound(const QString& name) = 0;
    // A phrase's completion signal; follows no preference.
    virtual void playCompletion(const PhraseCompletion& completion) = 0;
};

} // namespace pm
