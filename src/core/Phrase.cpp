/*
 * Defines equality for phrases and their completion signals, and builds phrases with a
 * whole-second creation time. Texts compare through textEquals, so canonically equivalent Unicode
 * spellings count as equal, while ids, numbers and dates use their own operators.
 */
#include "core/Phrase.h"

#include "core/Text.h"

namespace pm {

namespace completions {
bool operator==(const SystemSound& a, const SystemSound& b) { return textEquals(a.name, b.name); }
bool operator==(const CustomSound& a, const CustomSound& b) { return textEquals(a.filename, b.filename); }
bool operator==(const Spoken& a, const Spoken& b)
{
    if (!textEquals(a.text, b.text) || a.voiceID.has_value() != b.voiceID.has_value())
        return false;
    // Both sides have a voice or both lack one at this point, so testing a alone makes the two
    // dereferences valid.
    return !a.voiceID || textEquals(*a.voiceID, *b.voiceID);
}
} // namespace completions

QDateTime floorToSecond(const QDateTime& t)
{
    if (!t.isValid())
        return t;
    const qint64 ms = t.toMSecsSinceEpoch();
    qint64 secs = ms / 1000;
    // Division truncates toward zero: -1500 ms gives -1 with remainder -500, and the decrement
    // makes it -2.
    if (ms % 1000 < 0)
        --secs; // toward the past, also before 1970
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

Phrase Phrase::make(QUuid id, QString trigger, Action action, bool enabled, double cooldownSeconds,
    std::int64_t postLaunchDelayMs, const QDateTime& createdAt, std::optional<PhraseCompletion> completion)
{
    return Phrase{id, std::move(trigger), std::move(action), enabled, cooldownSeconds, postLaunchDelayMs,
        floorToSecond(createdAt), std::move(completion)};
}

bool operator==(const Phrase& a, const Phrase& b)
{
    return a.id == b.id && textEquals(a.trigger, b.trigger) && a.action == b.action && a.enabled == b.enabled
        && a.cooldownSeconds == b.cooldownSeconds && a.postLaunchDelayMs == b.postLaunchDelayMs
        && a.createdAt == b.createdAt && a.completion == b.completion;
}

} // namespace pm
