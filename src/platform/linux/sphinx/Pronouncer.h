#pragma once

#include "base/Result.h"
#include "platform/SpeechRecognizer.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pm::sphinx {

// The English accents whose readings the triggers' words get, American
// first: the model is American English, and a word the dictionary lacks gets
// that reading first.
const QStringList& accentVoices();

// How each of `words` is said in each of `voices`, mapped to the model's
// phones; one entry for each distinct pronunciation, in the voices' order.
// One espeak-ng run per voice. Fails only when espeak-ng cannot be run.
Result<QList<Pronunciation>> accentPronunciations(const QStringList& words, const QStringList& voices = accentVoices());

// What the dictionary file lacks for `words`: a pronunciation for each word
// it does not know and, with `accents`, how every accent says each word where
// the dictionary has it otherwise. Fails when a word it does not know gets
// none.
Result<QList<Pronunciation>> lackingPronunciations(
    const QString& dictionary, const QStringList& words, bool accents = true);

// The mapping alone, for IPA phonemes separated by spaces ("h ə l ˈoʊ").
QString phonesFromIpa(const QString& ipa);

} // namespace pm::sphinx
