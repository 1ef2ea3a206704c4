/*
 * Turns engine states into text and judges whether a piece of text is worth showing as a caption.
 * One form is worded for display, the other is a compact name with the state's values in brackets.
 * Both try the kinds of state in turn and return at the first match, with an empty string when
 * none fits. The functions keep no state, so they can be called in any order.
 */
#include "app/AppCoordinator.h"

#include <QStringList>

#include <algorithm>

namespace pm {

namespace {

QString pauseReasonName(PauseReason reason)
{
    switch (reason) {
    case PauseReason::user:
        return QStringLiteral("user");
    case PauseReason::otherAppUsingMic:
        return QStringLiteral("otherAppUsingMic");
    case PauseReason::rateLimited:
        return QStringLiteral("rateLimited");
    }
    // Reached only by a value outside the enumerators; the switch has no default label, so a
    // compiler can warn when a reason is added.
    return {};
}

} // namespace

QString AppCoordinator::statusText(const SpeechState& state)
{
    using namespace speech_states;
    if (state.is<Idle>())
        return QStringLiteral("Idle");
    if (state.is<Starting>())
        return QStringLiteral("Starting…");
    if (state.is<Listening>())
        return QStringLiteral("Listening");
    if (state.is<Restarting>())
        return QStringLiteral("Rotating session");
    if (const auto* paused = state.as<Paused>()) {
        switch (paused->reason) {
        case PauseReason::user:
            return QStringLiteral("Muted");
        case PauseReason::otherAppUsingMic:
            return QStringLiteral("Paused (other app on mic)");
        case PauseReason::rateLimited:
            return QStringLiteral("Paused (rate-limited, 60s backoff)");
        }
    }
    if (const auto* error = state.as<Error>())
        return QStringLiteral("Error: ") + error->message;
    // The progress is left out here; describe() includes it.
    if (const auto* download = state.as<NeedsLocaleDownload>())
        return QStringLiteral("Downloading locale ") + download->locale;
    return {};
}

QString AppCoordinator::describe(const SpeechState& state)
{
    using namespace speech_states;
    if (state.is<Idle>())
        return QStringLiteral("idle");
    if (state.is<Starting>())
        return QStringLiteral("starting");
    if (state.is<Listening>())
        return QStringLiteral("listening");
    if (state.is<Restarting>())
        return QStringLiteral("restarting");
    // A pause for the rate limit, for example, gives "paused(rateLimited)".
    if (const auto* paused = state.as<Paused>())
        return QStringLiteral("paused(%1)").arg(pauseReasonName(paused->reason));
    if (const auto* error = state.as<Error>())
        return QStringLiteral("error(%1)").arg(error->message);
    if (const auto* download = state.as<NeedsLocaleDownload>())
        return QStringLiteral("needsLocaleDownload(%1, %2)").arg(download->locale).arg(download->progress);
    return {};
}

// The tests run from cheap to costly. "ok" fails on length, "hmm" has no vowel, and "yes" passes
// both but is a single word of three letters, so it fails too. "open" passes, as does "a b",
// because two words need no minimum length each.
bool AppCoordinator::isPlausibleCaption(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= 2)
        return false;
    const QString lower = trimmed.toLower();
    // Only these plain letters count, with y among them, so "gym" has a vowel, while an accented
    // letter alone does not satisfy the test.
    static const QString vowels = QStringLiteral("aeiouy");
    if (std::none_of(vowels.begin(), vowels.end(), [&](QChar v) { return lower.contains(v); }))
        return false;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() > 1 || (words.size() == 1 && words.front().size() > 3);
}

} // namespace pm
