// The matcher on the program's own clock, scheduler and event loop, with
// consumers as the coordinator sets them.
#include "CoreApplication.h"
#include "base/Logger.h"
#include "matcher/DefaultMatcher.h"
#include "support/FakePhraseStore.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

Phrase phrase(const QString& trigger)
{
    return Phrase::make(
        QUuid::createUuid(), trigger, Action::toggleMute(), true, 0, 0, QDateTime::currentDateTimeUtc());
}

// Follows one partial result from ingest() through the hold-off timer to both consumers, with real
// time passing.
TEST(MatcherEventLoop, HeldBackPhraseReachesTheConsumerThroughTheRealTimer)
{
    ensureCoreApplication();
    QTemporaryDir dir;
    LogStore::setStderrEnabled(false);
    // Log lines go to the scratch folder; the path is reset at the end, before that folder is
    // removed.
    LogStore::setFilePath(dir.filePath(QStringLiteral("matcher.log")));
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    const Pref<int> holdOffKey{"holdOffMs", 250};
    // A 1 ms hold-off overrides the default of 250, so the real timer is used without slowing the
    // test.
    holdOffKey.write(preferences, 1);
    // The first trigger is a prefix of the second, so hearing "Open mail" as a partial result has
    // to wait for a possible "inbox".
    FakePhraseStore store({phrase(QStringLiteral("open mail")), phrase(QStringLiteral("open mail inbox"))});
    SystemMatchClock clock;
    DefaultMatcher matcher(store, clock, QtScheduler::instance(), preferences, holdOffKey);

    QObject coordinator;
    std::vector<MatchEvent> fired;
    std::vector<PendingMatchEvent> notices;
    matcher.events().setConsumer(&coordinator, [&](MatchEvent e) { fired.push_back(std::move(e)); });
    matcher.pendingEvents().setConsumer(&coordinator, [&](PendingMatchEvent e) { notices.push_back(std::move(e)); });

    const QDateTime before = QDateTime::currentDateTimeUtc();
    matcher.ingest(RecognizedText{QStringLiteral("Open mail"), false, before});
    // Nothing may arrive inside ingest(): the phrase is held back, and consumers are called from
    // the event loop.
    EXPECT_TRUE(fired.empty());
    const QDeadlineTimer deadline(5000);
    // The deadline only bounds a failure; the loop normally ends with the first match event.
    while (fired.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The loop stops as soon as the match arrives, so one more pass lets a cleared notice still in
    // the queue reach its consumer.
    QCoreApplication::processEvents();

    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].phrase, store.phrases().front());
    EXPECT_EQ(fired[0].recognizedText, QStringLiteral("Open mail"));
    EXPECT_GE(fired[0].matchedAt, before);
    EXPECT_EQ(notices,
        (std::vector<PendingMatchEvent>{
            PendingMatchEvent::started(store.phrases().front()), PendingMatchEvent::cleared()}));
    LogStore::setFilePath({});
}

} // namespace
} // namespace pm::test
