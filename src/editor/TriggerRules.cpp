/*
 * Tells the phrase editor whether an edited trigger clashes with one already in the list. The two
 * public searches share one template, which derives the key once, gives up on an empty one and
 * returns a copy of the first phrase its rule accepts. The rules expect a key from triggerKey, not
 * raw text.
 */
#include "editor/TriggerRules.h"

#include "core/TextNormalizer.h"
#include "matcher/WordList.h"

namespace pm {
namespace {

bool eitherContains(const QString& a, const QString& b)
{
    // QString::contains is true for an empty argument, so without this check a blank trigger would
    // match every other one.
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.contains(b) || b.contains(a);
}

template <typename Rule>
std::optional<Phrase> firstWith(const QList<Phrase>& phrases, const QUuid& editedID, const QString& trigger, Rule rule)
{
    const QString key = triggerKey(trigger);
    if (key.isEmpty())
        return std::nullopt;
    for (const Phrase& p : phrases)
        if (rule(p, editedID, key))
            return p;
    return std::nullopt;
}

} // namespace

QString triggerKey(const QString& trigger)
{
    // Composition comes last because lower-casing can itself yield a letter plus a combining mark.
    return trigger.trimmed().toLower().normalized(QString::NormalizationForm_C);
}

bool isDuplicateTrigger(const Phrase& other, const QUuid& editedID, const QString& editedKey)
{
    // The phrase being edited is still in the list under its id and must not clash with itself.
    if (other.id == editedID)
        return false;
    // Compared as the matcher hears them: of two that it takes for the same
    // words, the newer would never fire.
    const QString heard = matchForm(editedKey);
    return !heard.isEmpty() && matchForm(other.trigger) == heard;
}

bool isSimilarTrigger(const Phrase& other, const QUuid& editedID, const QString& editedKey)
{
    if (other.id == editedID)
        return false;
    const QString otherKey = triggerKey(other.trigger);
    return eitherContains(editedKey, otherKey)
        || eitherContains(TextNormalizer::normalize(editedKey), TextNormalizer::normalize(otherKey));
}

std::optional<Phrase> duplicatePhrase(const QList<Phrase>& phrases, const QUuid& editedID, const QString& trigger)
{
    return firstWith(phrases, editedID, trigger, isDuplicateTrigger);
}

std::optional<Phrase> similarPhrase(const QList<Phrase>& phrases, const QUuid& editedID, const QString& trigger)
{
    return firstWith(phrases, editedID, trigger, isSimilarTrigger);
}

} // namespace pm
