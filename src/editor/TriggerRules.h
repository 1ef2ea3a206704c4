#pragma once

#include "core/Phrase.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pm {

// A trigger as the editor compares it: trimmed of white space and line
// breaks, fully lower-cased, in canonical composed form. Unlike the matcher's
// normal form, punctuation and inner spacing are kept.
QString triggerKey(const QString& trigger);

// Whether `other` (not the edited phrase itself) has the edited trigger as
// the matcher hears it: equal in the matcher's form, so "lights, off" is
// "Lights off". A trigger that has no words in that form (empty, blank,
// punctuation only) is never a duplicate.
bool isDuplicateTrigger(const Phrase& other, const QUuid& editedID, const QString& editedKey);

// Whether `other` (not the edited phrase itself) has a trigger so close to
// the edited one that the recogniser may confuse them: one key contains the
// other, or one contains the other once both are in the matcher's normal form
// (which hears "lights, off" as "lights off"). A key or normal form that is
// empty is never similar, so a blank or punctuation-only trigger is not
// similar to everything.
bool isSimilarTrigger(const Phrase& other, const QUuid& editedID, const QString& editedKey);

// The first phrase in list order that the rule holds for with the key of
// `trigger`; none for an empty key.
std::optional<Phrase> duplicatePhrase(const QList<Phrase>& phrases, const QUuid& editedID, const QString& trigger);
std::optional<Phrase> similarPhrase(const QList<Phrase>& phrases, const QUuid& editedID, const QString& trigger);

} // namespace pm
