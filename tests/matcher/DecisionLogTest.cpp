// The matcher's decision lines, read back from the log file.
#include "MatcherHarness.h"

#include <gtest/gtest.h>

namespace pm::test {
namespace {

TEST(MatcherDecisionLog, WritesOneLinePerDecisionWithoutTheTranscript)
{
    MatcherHarness h({makePhrase(QStringLiteral("Open Mail!")), makePhrase(QStringLiteral("open mail")),
        makePhrase(QStringLiteral("open mail inbox")), makePhrase(QStringLiteral("!!!")),
        makePhrase(QStringLiteral("x y"), 0, false)});
    h.hear(QStringLiteral("please open mail"), false);
    h.at(100);
    h.hear(QStringLiteral("please open mail"), false);
    h.at(300);
    h.at(1000);
    h.hear(QStringLiteral("please open mail"), true);
    h.at(2000);
    h.hear(QStringLiteral("please open mail"), false);
    h.at(2100);
    h.hear(QStringLiteral("a"), false);
    h.at(2400);
    h.hear(QStringLiteral("please open mail"), false);

    const QList<LogEntry> entries = LogStore::recent(100, QStringLiteral("parlomatic.matcher"));
    QStringList messages;
    for (const LogEntry& e : entries) {
        EXPECT_EQ(e.subsystem, QStringLiteral("parlomatic.matcher"));
        EXPECT_EQ(e.category, QStringLiteral("decision"));
        EXPECT_EQ(e.level, LogLevel::debug);
        EXPECT_FALSE(e.line.contains(QStringLiteral("please"))) << "recognised text must stay out of the log";
        messages << e.message;
    }
    const QString evaluatePartial
        = QStringLiteral("evaluate: winner='open mail' isFinal=false candidates=2 totalTriggers=3");
    EXPECT_EQ(messages,
        (QStringList{evaluatePartial, QStringLiteral("defer-start: winner='open mail'"), evaluatePartial,
            QStringLiteral("defer: winner='open mail' elapsed=0.100000s < 0.250000s"),
            QStringLiteral("auto-fire: 'Open Mail!' from timer"),
            QStringLiteral("evaluate: winner='open mail' isFinal=true candidates=2 totalTriggers=3"),
            QStringLiteral("fire: 'open mail' isFinal=true"), evaluatePartial,
            QStringLiteral("defer-start: winner='open mail'"), evaluatePartial,
            QStringLiteral("defer-expired: firing 'open mail' after 0.400000s"),
            QStringLiteral("fire: 'open mail' isFinal=false")}));
}

} // namespace
} // namespace pm::test
