#pragma once

#include "base/Clock.h"
#include "base/Logger.h"
#include "base/Preferences.h"
#include "matcher/DefaultMatcher.h"
#include "support/FakePhraseStore.h"

#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <vector>

namespace pm::test {

inline Phrase makePhrase(const QString& trigger, double cooldownSeconds = 0, bool enabled = true)
{
    static int serial = 0;
    const QUuid id = QUuid::createUuidV5(QUuid(), QStringLiteral("phrase-%1").arg(++serial));
    return Phrase::make(id, trigger, Action::openURL(QStringLiteral("https://example.org")), enabled, cooldownSeconds,
        0, QDateTime::fromSecsSinceEpoch(1'690'000'000, Qt::UTC));
}

// The hold-off key the matchers of these tests read, with the program's default.
inline const Pref<int> holdOffKey{"holdOffMs", 250};

// A matcher on a manual clock, a fake store and preferences in a scratch
// folder. Times are milliseconds from the start of the test; events are
// rendered as short texts so that expectations read like a transcript.
class MatcherHarness {
public:
    explicit MatcherHarness(QList<Phrase> phrases = {})
        : store(std::move(phrases))
        , preferences(dir.filePath(QStringLiteral("preferences.json")))
    {
        preferences.registerDefault(holdOffKey.name(), holdOffKey.defaultValue());
        // Decision lines go to this test's own file, not the user's log.
        LogStore::setStderrEnabled(false);
        LogStore::setMinimumLevel(LogLevel::debug);
        LogStore::setFilePath(dir.filePath(QStringLiteral("matcher.log")));
    }
    ~MatcherHarness() { LogStore::setFilePath({}); }

    // Moves the clock to `ms` after the start, running due timers on the way.
    void at(int ms)
    {
        const auto target = std::chrono::milliseconds(ms);
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonicNow());
        clock.advance(target - now);
    }

    void hear(const QString& text, bool isFinal, bool mayTrigger = true, bool proposal = false)
    {
        matcher.ingest(RecognizedText{text, isFinal, clock.wallNow(), mayTrigger, proposal});
    }

    void setHoldOff(const QVariant& value) { preferences.setValue(holdOffKey.name(), value); }

    // Match events first, then hold-back notices, each in order, since the
    // last call.
    std::vector<std::string> drain()
    {
        std::vector<std::string> out;
        for (const MatchEvent& e : matcher.events().takeAll()) {
            out.push_back("fire '" + e.phrase.trigger.toStdString() + "' heard '" + e.recognizedText.toStdString()
                + "' at " + std::to_string(wallStart.msecsTo(e.matchedAt)));
        }
        for (const PendingMatchEvent& e : matcher.pendingEvents().takeAll()) {
            out.push_back(e.isStarted() ? "started '" + e.phrase->trigger.toStdString() + "'" : "cleared");
            holding = e.isStarted();
        }
        return out;
    }

    // Whether the last notice was `started` (the matcher holds a phrase back).
    bool holding = false;

    QTemporaryDir dir;
    ManualClock clock;
    const QDateTime wallStart = clock.wallNow();
    SystemMatchClock matchClock{clock};
    FakePhraseStore store;
    Preferences preferences;
    DefaultMatcher matcher{store, matchClock, clock, preferences, holdOffKey};
};

} // namespace pm::test
