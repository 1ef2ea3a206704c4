// The matcher's decision lines, read back from the log file.
#include "MatcherHarness.h"

#include <gtest/gtest.h>

namespace pm::test {
namespace {

TEST(MatcherDecisionLog, WritesOneLinePerDecisionWithoutWhatWasSaid)
{
    // Five phrases, but the lines below expect totalTriggers=3: the one with only punctuation and
    // the disabled one do not count. The first two both match "please open mail", hence
    // candidates=2, and "open mail inbox" is the longer trigger that makes a partial result wait.
    MatcherHarness h({makePhrase(QStringLiteral("Open Mail!")), makePhrase(QStringLiteral("open mail")),
        makePhrase(QStringLiteral("open mail inbox")), makePhrase(QStringLiteral("!!!")),
        makePhrase(QStringLiteral("x y"), 0, false)});
    // The hold starts at 0 ms. The repeat at 100 ms is still inside the 250 ms hold-off, and
    // moving to 300 ms lets the timer fire the phrase.
    h.hear(QStringLiteral("please open mail"), false);
    h.at(100);
    h.hear(QStringLiteral("please open mail"), false);
    h.at(300);
    h.at(1000);
    // A final result fires at once, with no defer line.
    h.hear(QStringLiteral("please open mail"), true);
    h.at(2000);
    h.hear(QStringLiteral("please open mail"), false);
    h.at(2100);
    // This text leaves no line of its own, yet no auto-fire follows at 2250 ms. The next partial
    // at 2400 ms fires instead, with the wait still counted from 2000 ms, hence 0.400000s.
    h.hear(QStringLiteral("a"), false);
    h.at(2400);
    h.hear(QStringLiteral("please open mail"), false);

    const QList<LogEntry> entries = LogStore::recent(100, QStringLiteral("parlomatic.matcher"));
    QStringList messages;
    for (const LogEntry& e : entries) {
        EXPECT_EQ(e.subsystem, QStringLiteral("parlomatic.matcher"));
        EXPECT_EQ(e.category, QStringLiteral("decision"));
        EXPECT_EQ(e.level, LogLevel::debug);
        // What was heard stays out, and so does the trigger it matched: the
        // phrase that fired says what the user said.
        EXPECT_FALSE(e.line.contains(QStringLiteral("please"))) << "recognised text must stay out of the log";
        EXPECT_FALSE(e.line.contains(QStringLiteral("mail"), Qt::CaseInsensitive)) << e.line.toStdString();
        messages << e.message;
    }
    const QString evaluatePartial
        = QStringLiteral("evaluate: winner='<private>' isFinal=false candidates=2 totalTriggers=3");
    EXPECT_EQ(messages,
        (QStringList{evaluatePartial, QStringLiteral("defer-start: winner='<private>'"), evaluatePartial,
            QStringLiteral("defer: winner='<private>' elapsed=0.100000s < 0.250000s"),
            QStringLiteral("auto-fire: '<private>' from timer"),
            QStringLiteral("evaluate: winner='<private>' isFinal=true candidates=2 totalTriggers=3"),
            QStringLiteral("fire: '<private>' isFinal=true"), evaluatePartial,
            QStringLiteral("defer-start: winner='<private>'"), evaluatePartial,
            QStringLiteral("defer-expired: firing '<private>' after 0.400000s"),
            QStringLiteral("fire: '<private>' isFinal=false")}));
}

} // namespace
} // namespace pm::test
