#pragma once

#include "platform/SpeechRecognizer.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pm {

// The triggers a custom model is built from: each trimmed of white space
// and line breaks at both ends and lower-cased; empty ones dropped. Order and
// duplicates stay.
QStringList cleanTriggers(const QStringList& triggers);

// The cleaned triggers sorted in ascending order, joined with line feeds: two
// lists with the same signature build the same model.
QString triggerSignature(const QStringList& cleaned);

// A number in English words ("21" -> "twenty one"); digit by digit past
// 999,999 or with a leading zero.
QStringList numberWords(const QString& digits);

// How a cleaned trigger is spoken, word by word: digits become number words
// ("desktop 2" -> "desktop two"), punctuation other than an apostrophe inside
// a word separates words. The written form is the trigger itself.
SpokenTrigger spokenTrigger(const QString& cleaned);

// One spoken trigger per distinct cleaned trigger that has words, in order.
QList<SpokenTrigger> spokenTriggers(const QStringList& cleaned);

} // namespace pm
