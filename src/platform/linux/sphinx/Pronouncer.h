#pragma once

#include "platform/Result.h"

#include <QString>

namespace pm::sphinx {

// Phones of the en-us model ("HH AH L OW") for a word the dictionary lacks,
// from espeak-ng's IPA output. The word goes to espeak-ng on its standard
// input, never through a shell.
Result<QString> espeakPronunciation(const QString& word);

// The mapping alone, for IPA phonemes separated by spaces ("h ə l ˈoʊ").
QString phonesFromIpa(const QString& ipa);

} // namespace pm::sphinx
