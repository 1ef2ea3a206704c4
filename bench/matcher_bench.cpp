// One evaluation of a partial result against 1,000 enabled phrases.
#include "base/Clock.h"
#include "base/Logger.h"
#include "base/Preferences.h"
#include "matcher/DefaultMatcher.h"
#include "support/FakePhraseStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace pm {
namespace {

// 1,000 triggers shaped like real ones: a verb and an object, every seventh
// with a further word, so that many triggers share their first word.
QList<Phrase> thousandPhrases()
{
    const QStringList verbs = {"open", "close", "show", "hide", "start", "stop", "play", "pause", "mute", "unmute",
        "next", "previous", "launch", "switch", "toggle", "lock", "search", "find", "save", "copy", "paste", "take",
        "record", "move", "zoom"};
    const QStringList objects = {"mail", "browser", "terminal", "music", "video", "calendar", "notes", "files",
        "photos", "settings", "window", "tab", "desktop", "screen", "volume", "brightness", "microphone", "camera",
        "chat", "editor", "player", "downloads", "documents", "inbox", "timer", "alarm", "clock", "weather", "maps",
        "news", "podcast", "radio", "playlist", "album", "song", "track", "folder", "project", "meeting", "call",
        "contacts", "messages", "reminders", "tasks", "wiki", "dashboard", "console", "logs", "monitor", "printer"};
    const QStringList extras = {"now", "please", "quickly", "again", "here", "there", "fully", "later"};
    QList<Phrase> phrases;
    const QDateTime created = QDateTime::fromSecsSinceEpoch(1'690'000'000, Qt::UTC);
    for (int i = 0; phrases.size() < 1000; ++i) {
        QString trigger = verbs[i % verbs.size()] + u' ' + objects[(i / verbs.size()) % objects.size()];
        if (i % 7 == 3)
            trigger += u' ' + extras[i % extras.size()];
        phrases.append(Phrase::make(QUuid::createUuidV5(QUuid(), trigger), trigger,
            Action::openURL(QStringLiteral("https://example.org")), true, 0, 0, created));
    }
    return phrases;
}

struct Bench {
    Bench() : store(thousandPhrases()), preferences(dir.filePath(QStringLiteral("preferences.json")))
    {
        preferences.registerDefault(holdOffKey.name(), holdOffKey.defaultValue());
        LogStore::setStderrEnabled(false);
        LogStore::setFilePath({});
    }
    QTemporaryDir dir;
    ManualClock clock;
    SystemMatchClock matchClock{clock};
    FakePhraseStore store;
    Preferences preferences;
    // The program's default hold-off.
    const Pref<int> holdOffKey{"holdOffMs", 250};
    DefaultMatcher matcher{store, matchClock, clock, preferences, holdOffKey};
};

void evaluateRepeatedly(benchmark::State& state, const QString& text, bool expectMatch, bool bumpVersion)
{
    LogStore::setMinimumLevel(state.range(0) ? LogLevel::debug : LogLevel::info);
    Bench b;
    const RecognizedText partial{text, false, b.clock.wallNow()};
    if (b.matcher.evaluate(partial).has_value() != expectMatch) {
        state.SkipWithError("the transcript does not give the expected outcome");
        return;
    }
    for (auto _ : state) {
        if (bumpVersion)
            b.store.load(); // publishes the same list under a new version
        benchmark::DoNotOptimize(b.matcher.evaluate(partial));
    }
}

void BM_PartialWithoutMatch(benchmark::State& state)
{
    evaluateRepeatedly(state, QStringLiteral("could you open the big window and then show me the"), false, false);
}

void BM_PartialWithMatch(benchmark::State& state)
{
    // "copy browser" has no longer trigger that begins with it, so it fires at once.
    evaluateRepeatedly(state, QStringLiteral("could you copy browser for me"), true, false);
}

// What an edit costs: the first result after it rebuilds the trigger list.
void BM_FirstResultAfterEdit(benchmark::State& state)
{
    evaluateRepeatedly(state, QStringLiteral("could you open the big window and then show me the"), false, true);
}

// Argument: 0 with debug lines filtered out, 1 with them composed (the sink
// writes nowhere).
BENCHMARK(BM_PartialWithoutMatch)->Arg(0);
BENCHMARK(BM_PartialWithMatch)->Arg(0)->Arg(1);
BENCHMARK(BM_FirstResultAfterEdit)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace pm
