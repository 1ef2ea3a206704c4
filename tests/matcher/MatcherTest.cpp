// Matcher behaviour that needs more than transcripts over time: edits to the
// list, changed preferences and the evaluate/ingest split.
#include "MatcherHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pm::test {
namespace {

TEST(Matcher, EvaluateReturnsTheEventAndIngestQueuesIt)
{
    MatcherHarness h({makePhrase(QStringLiteral("open mail"))});
    // evaluate has to hand back the match and leave the queue alone. The time passed in becomes
    // matchedAt, which equals wallStart because the clock has not moved.
    const auto event = h.matcher.evaluate(RecognizedText{QStringLiteral("Open mail"), true, h.clock.wallNow()});
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->phrase, h.store.phrases().front());
    EXPECT_EQ(event->matchedAt, h.wallStart);
    EXPECT_EQ(event->recognizedText, QStringLiteral("Open mail"));
    EXPECT_TRUE(h.matcher.events().empty());

    h.hear(QStringLiteral("open mail"), true);
    EXPECT_EQ(h.matcher.events().size(), 1u);
}

// Each edit takes "open mail" out of the active list while the phrase is held back.
struct HoldOffEdit {
    const char* name;
    std::function<void(FakePhraseStore&, const Phrase&)> edit;
};

void PrintTo(const HoldOffEdit& e, std::ostream* os) { *os << e.name; }

class TimerFireAfterEdit : public testing::TestWithParam<HoldOffEdit> {};

// The timer fires the copy taken when the phrase was held back, and starts
// the cooldowns of the list as it is now.
TEST_P(TimerFireAfterEdit, FiresTheEarlierForm)
{
    const Phrase held = makePhrase(QStringLiteral("open mail"));
    // The longer trigger makes the partial wait, and its five seconds of cooldown are what the
    // last check relies on.
    MatcherHarness h({held, makePhrase(QStringLiteral("open mail inbox"), 5)});
    h.hear(QStringLiteral("open mail"), false);
    GetParam().edit(h.store, held);
    h.at(260);

    const auto events = h.matcher.events().takeAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phrase, held);
    EXPECT_EQ(h.wallStart.msecsTo(events[0].matchedAt), 260);
    // The fire is missing from the drained lines because takeAll has already emptied the queue.
    EXPECT_EQ(h.drain(), (std::vector<std::string>{"started 'open mail'", "cleared"}));

    // By now no other phrase matches this text, so silence can only come from the extender's
    // cooldown, started when the held copy fired at 260.
    h.hear(QStringLiteral("open mail inbox"), true);
    EXPECT_TRUE(h.matcher.events().empty()) << "the extender should have started its cooldown";
}

INSTANTIATE_TEST_SUITE_P(Matcher, TimerFireAfterEdit,
    testing::Values(HoldOffEdit{"Edited",
                        [](FakePhraseStore& s, Phrase p) {
                            // Taken by value because this edit changes it; held keeps the old
                            // trigger for the comparison in the test.
                            p.trigger = QStringLiteral("close tab");
                            s.update(p);
                        }},
        HoldOffEdit{"Disabled", [](FakePhraseStore& s, const Phrase& p) { s.setEnabled(p.id, false); }},
        HoldOffEdit{"Deleted", [](FakePhraseStore& s, const Phrase& p) { s.remove(p.id); }}),
    [](const testing::TestParamInfo<HoldOffEdit>& info) { return std::string(info.param.name); });

TEST(Matcher, EditsApplyToTheNextResult)
{
    Phrase phrase = makePhrase(QStringLiteral("open mail"));
    MatcherHarness h({phrase});
    h.hear(QStringLiteral("open mail"), true);
    EXPECT_EQ(h.matcher.events().size(), 1u);

    phrase.trigger = QStringLiteral("close tab");
    h.store.update(phrase);
    h.hear(QStringLiteral("open mail"), true);
    // Counts build up until takeAll, so still one here means the old trigger no longer matches.
    EXPECT_EQ(h.matcher.events().size(), 1u);
    h.hear(QStringLiteral("close tab"), true);
    ASSERT_EQ(h.matcher.events().size(), 2u);
    h.matcher.events().takeAll();

    h.store.setEnabled(phrase.id, false);
    h.hear(QStringLiteral("close tab"), true);
    EXPECT_TRUE(h.matcher.events().empty());

    h.store.add(makePhrase(QStringLiteral("next desktop")));
    h.hear(QStringLiteral("next desktop"), true);
    EXPECT_EQ(h.matcher.events().size(), 1u);
}

TEST(Matcher, HoldOffIsReadAfreshForEachResult)
{
    MatcherHarness h({makePhrase(QStringLiteral("open mail")), makePhrase(QStringLiteral("open mail inbox"))});
    h.hear(QStringLiteral("open mail"), false);
    h.setHoldOff(50);
    h.at(100);
    // Measured from the start at 0 against the new 50 ms, the phrase is overdue and fires now
    // instead of at 260. The drained list puts the fire before the earlier start notice because
    // events come first.
    h.hear(QStringLiteral("open mail"), false);
    EXPECT_EQ(h.drain(),
        (std::vector<std::string>{"fire 'open mail' heard 'open mail' at 100", "started 'open mail'", "cleared"}));
}

TEST(Matcher, DestroyingTheMatcherCancelsItsTimer)
{
    MatcherHarness h({makePhrase(QStringLiteral("open mail")), makePhrase(QStringLiteral("open mail inbox"))});
    // A second matcher on the harness's store and clock. The harness's own has heard nothing, so
    // the one pending timer belongs to this one.
    auto matcher = std::make_unique<DefaultMatcher>(h.store, h.matchClock, h.clock, h.preferences, holdOffKey);
    matcher->ingest(RecognizedText{QStringLiteral("open mail"), false, h.clock.wallNow()});
    EXPECT_EQ(h.clock.pendingCount(), 1);
    matcher.reset();
    EXPECT_EQ(h.clock.pendingCount(), 0);
    // Moves past 260, when a timer left behind would call into the destroyed matcher.
    h.at(1000);
}

} // namespace
} // namespace pm::test
