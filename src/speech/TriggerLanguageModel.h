#pragma once

#include "platform/SpeechRecognizer.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pm {

// How much of the model's probability goes outside the triggers. The
// defaults are the ones the speech benchmark chose.
struct TriggerModelShape {
    // Unigram mass shared by the padding words (ordinary English).
    double paddingMass = 0.05;
    // Mass every trigger history keeps for words that do not continue a trigger.
    double backoffMass = 0.1;
};

// A trigram model of the trigger phrases in ARPA text, padded with `padding`
// as low-probability unigrams so that ordinary speech is not forced into a
// trigger. Every trigger counts the same, however often it is listed.
QString triggerArpa(
    const QList<SpokenTrigger>& triggers, const QStringList& padding, const TriggerModelShape& shape = {});

} // namespace pm
