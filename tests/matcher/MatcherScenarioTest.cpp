// The matcher driven by transcripts at given times, checked against the
// match events and hold-back notices each step produces.
#include "MatcherHarness.h"

#include <gtest/gtest.h>

#include <optional>

namespace pm::test {
namespace {

// Order within a scenario matters: when two heard triggers have equally many characters, the
// earlier phrase fires, as with "open mail" listed before "Open Mail".
struct PhraseSpec {
    const char* trigger;
    // Zero and negative lengths never block, so two results at the same millisecond both fire. A
    // positive one ends exactly at its length: with 2.0 a result at 1999 ms is dropped and one at
    // 2000 ms fires.
    double cooldownSeconds = 0;
};

struct Step {
    // Counted from the start of the scenario, not from the step before. Steps run in list order,
    // so times must not go down; equal times are fine.
    int atMs;
    // An empty string differs from none: it is delivered as a transcript and clears the hold-back
    // in ResumedHoldBackFiresWhenItsHoldOffEnds, whereas a bare wait leaves it running.
    std::optional<QString> text; // none: only time passes
    // A final result fires its match at once, and one without a trigger forgets the start of an
    // earlier hold-back. A partial without one only pauses it: held at 0, cleared at 100 and heard
    // again at 150, the phrase still fires at 260.
    bool isFinal;
    // A phrase fired out of a hold-back gives both lines, "fire" and then "cleared". The time
    // after "at" is wall time since the start, so it includes jumps.
    std::vector<std::string> expected; // match events first, then notices
    // Shifts add up: an hour forward and then two back leave the wall clock an hour behind, so an
    // event at 4000 ms is stamped 4000 + 3600000 - 7200000 = -3596000. Cooldowns and hold-offs
    // ignore the shift.
    int jumpWallMs = 0; // moved before the step, as a changed system time would
    bool mayTrigger = true; // false: the recogniser is not sure of the triggers in it
    // Waits three seconds, not the hold-off: proposed at 4000, the trigger is still shown at 7009
    // and is cleared, not fired, at 7010.
    bool proposal = false; // a trigger waiting for the recogniser's decision
};

Step partial(int atMs, const char* text, std::vector<std::string> expected = {})
{
    // The values stop at expected, so the last three fields keep their defaults. A field added
    // before expected would shift them.
    return {atMs, QString::fromUtf8(text), false, std::move(expected)};
}
Step final(int atMs, const char* text, std::vector<std::string> expected = {})
{
    return {atMs, QString::fromUtf8(text), true, std::move(expected)};
}
Step wait(int atMs, std::vector<std::string> expected = {}) { return {atMs, std::nullopt, false, std::move(expected)}; }
Step doubted(Step step)
{
    step.mayTrigger = false;
    return step;
}
Step proposed(int atMs, const char* text, std::vector<std::string> expected = {})
{
    Step step = partial(atMs, text, std::move(expected));
    // Not sure enough to fire, yet set apart from doubted text by the next flag: with only this
    // one cleared, the trigger would be ignored instead of shown as started.
    step.mayTrigger = false;
    step.proposal = true;
    return step;
}
Step jumped(int wallMs, Step step)
{
    step.jumpWallMs = wallMs;
    return step;
}

struct Scenario {
    const char* name;
    std::vector<PhraseSpec> phrases;
    // The waiting timer runs 10 ms past the hold-off: with 250 nothing comes at 259 and the phrase
    // fires at 260, with 700 it fires at 710. Values above 2000 count as 2000, zero and below hold
    // nothing back, and text, even "700", counts as 250.
    QVariant holdOffMs; // invalid: the registered default (250)
    std::vector<Step> steps;
};

// A partial "open mail" has to wait here, since "open mail inbox" may still follow. Must stay
// above the table: objects at namespace scope are initialised in the order they are written, and
// the scenarios copy this one.
const std::vector<PhraseSpec> mailAndInbox = {{"open mail"}, {"open mail inbox"}};

// Of the triggers found as whole words and not cooling down, the one with the most characters
// wins. On a partial result it waits if a longer trigger begins with it and has not been heard
// yet; otherwise it fires at once. In ExtenderAlreadyHeardFiresAtOnce the longer trigger is in the
// text but cooling down, so "open mail" wins and has nothing to wait for. A fired phrase also
// starts the cooldowns of triggers that begin or end with it or lie inside it: after "open mail"
// at 0 with five seconds, "please open mail" is blocked at 300.
const Scenario scenarios[] = {
    {"CooldownEndsExactlyAtItsLength", {{"open mail", 2.0}}, {},
        {final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"}), final(1999, "open mail"),
            final(2000, "open mail", {"fire 'open mail' heard 'open mail' at 2000"})}},
    {"ZeroOrNegativeCooldownNeverBlocks", {{"open mail", 0}, {"close tab", -5}}, {},
        {final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"}),
            final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"}),
            final(0, "close tab", {"fire 'close tab' heard 'close tab' at 0"}),
            final(0, "close tab", {"fire 'close tab' heard 'close tab' at 0"})}},
    {"WholeWordsOnly", {{"mail"}, {"open mail"}}, {},
        {final(0, "email"), final(10, "check the mailbox"),
            final(20, "open the mail", {"fire 'mail' heard 'open the mail' at 20"}),
            final(30, "please open mail now", {"fire 'open mail' heard 'please open mail now' at 30"})}},
    {"LoneShortWordIsNotEvaluated", {{"open mail"}, {"open mail inbox"}, {"a b"}, {"ok"}, {"q\u0301"}}, {},
        {partial(0, "open mail", {"started 'open mail'"}), partial(50, "A", {"cleared"}),
            final(60, "a b", {"fire 'a b' heard 'a b' at 60"}), final(70, "OK", {"fire 'ok' heard 'OK' at 70"}),
            // One grapheme cluster of two code units is still one character.
            final(80, "Q\u0301."), final(90, "q\u0301 q\u0301", {"fire 'q\u0301' heard 'q\u0301 q\u0301' at 90"}),
            partial(100, "open mail", {"started 'open mail'"}), partial(110, "?!", {"cleared"}), wait(1000)}},
    {"LongestTriggerWins", {{"open"}, {"open mail"}, {"mail"}}, {},
        {final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"})}},
    {"LengthCountsPunctuationAsTyped", {{"open mail"}, {"Open Mail!"}}, {},
        {final(0, "open mail", {"fire 'Open Mail!' heard 'open mail' at 0"})}},
    {"EqualLengthKeepsTheEarlierPhrase", {{"open mail"}, {"Open Mail"}}, {},
        {final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"})}},
    {"LengthCountsGraphemeClusters",
        // Both have eleven characters; the second has thirteen code units.
        {{"send r\u00e9sum\u00e9"}, {"re\u0301sume\u0301 sent"}}, {},
        {final(0, "Send r\u00e9sum\u00e9 sent",
            {"fire 'send r\u00e9sum\u00e9' heard 'Send r\u00e9sum\u00e9 sent' at 0"})}},
    {"CanonicallyEquivalentTextsMatch", {{"caf\u00e9"}, {"nai\u0308ve"}}, {},
        {final(0, "CAFE\u0301", {"fire 'caf\u00e9' heard 'CAFE\u0301' at 0"}),
            final(10, "na\u00efve", {"fire 'nai\u0308ve' heard 'na\u00efve' at 10"})}},
    {"HeldBackPhraseFiresFromTimerWithLastTranscript", mailAndInbox, {},
        {partial(0, "open mail", {"started 'open mail'"}), partial(100, "open mail"), partial(200, "Open mail."),
            wait(259), wait(260, {"fire 'open mail' heard 'Open mail.' at 260", "cleared"}), wait(1000)}},
    {"LongerTriggerTakesOverTheHoldBack", mailAndInbox, {},
        {partial(0, "open mail", {"started 'open mail'"}),
            partial(100, "open mail inbox", {"fire 'open mail inbox' heard 'open mail inbox' at 100", "cleared"}),
            wait(1000)}},
    {"HoldBackExpiredFiresOnTheNextResult", mailAndInbox, {},
        {partial(0, "open mail", {"started 'open mail'"}), partial(100, "a", {"cleared"}),
            partial(300, "open mail", {"fire 'open mail' heard 'open mail' at 300"})}},
    {"ResumedHoldBackFiresWhenItsHoldOffEnds", mailAndInbox, {},
        {partial(0, "open mail", {"started 'open mail'"}), partial(100, "", {"cleared"}),
            partial(150, "open mail", {"started 'open mail'"}), wait(259),
            wait(260, {"fire 'open mail' heard 'open mail' at 260", "cleared"})}},
    {"HoldBackReturningToAnEarlierPhraseKeepsItsDeadline", {{"open"}, {"open mail"}, {"open mail inbox"}}, {},
        {partial(0, "open", {"started 'open'"}), partial(100, "open mail", {"started 'open mail'"}),
            // A revised partial: "open" wins again, with the start it had at 0.
            partial(150, "open male", {"started 'open'"}), wait(259),
            wait(260, {"fire 'open' heard 'open male' at 260", "cleared"})}},
    {"ExtenderAlreadyHeardFiresAtOnce", {{"open mail", 0}, {"open mail inbox", 10}}, {},
        {final(0, "open mail inbox", {"fire 'open mail inbox' heard 'open mail inbox' at 0"}),
            partial(100, "open mail inbox", {"fire 'open mail' heard 'open mail inbox' at 100"})}},
    {"FinalResultFiresAtOnce", mailAndInbox, {},
        {final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"}), wait(1000)}},
    {"FinalResultWithoutTriggerEndsTheHoldBack", mailAndInbox, {},
        {partial(0, "open mail", {"started 'open mail'"}), final(100, "something else", {"cleared"}),
            // The earlier start is gone: the hold-off counts afresh.
            partial(400, "open mail", {"started 'open mail'"}), wait(659),
            wait(660, {"fire 'open mail' heard 'open mail' at 660", "cleared"})}},
    {"HoldOffZeroHoldsNothingBack", mailAndInbox, 0,
        {partial(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"})}},
    {"NegativeHoldOffHoldsNothingBack", mailAndInbox, -100,
        {partial(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"})}},
    {"HoldOff700", mailAndInbox, 700,
        {partial(0, "open mail", {"started 'open mail'"}), wait(709),
            wait(710, {"fire 'open mail' heard 'open mail' at 710", "cleared"})}},
    {"HoldOffAsRealNumber", mailAndInbox, 300.0,
        {partial(0, "open mail", {"started 'open mail'"}), wait(309),
            wait(310, {"fire 'open mail' heard 'open mail' at 310", "cleared"})}},
    {"HoldOffCappedAtTwoSeconds", mailAndInbox, 5000,
        {partial(0, "open mail", {"started 'open mail'"}), wait(2009),
            wait(2010, {"fire 'open mail' heard 'open mail' at 2010", "cleared"})}},
    {"HoldOffTextFallsBackToQuarterSecond", mailAndInbox, QStringLiteral("700"),
        {partial(0, "open mail", {"started 'open mail'"}), wait(259),
            wait(260, {"fire 'open mail' heard 'open mail' at 260", "cleared"})}},
    {"FiredPhraseStartsOverlappingCooldowns",
        {{"open mail", 5}, {"open", 5}, {"open mail now", 5}, {"please open mail", 5}, {"mail", 5}, {"mail now", 5},
            {"say open mail please", 5}},
        0,
        {final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"}), final(100, "open"), // its leading words
            final(200, "mail"), // inside it: the same utterance
            final(300, "please open mail"), // more words before it
            // Holding it in the middle is no overlap.
            final(400, "say open mail please", {"fire 'say open mail please' heard 'say open mail please' at 400"}),
            // More words after it: the longer trigger is blocked, the overlapping one is not.
            final(500, "open mail now", {"fire 'mail now' heard 'open mail now' at 500"}),
            final(5500, "open mail now", {"fire 'open mail now' heard 'open mail now' at 5500"})}},
    {"EqualTriggerSharesTheCooldown", {{"open mail", 5}, {"Open mail", 5}}, 0,
        {final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"}), final(100, "open mail"),
            final(5000, "open mail", {"fire 'open mail' heard 'open mail' at 5000"})}},
    // Text whose triggers the recogniser doubts counts as text without any:
    // it ends a hold-back, and its own triggers neither fire nor wait.
    {"DoubtedTriggersActOnNothing", mailAndInbox, {},
        {partial(0, "open mail", {"started 'open mail'"}), doubted(partial(100, "open mail inbox", {"cleared"})),
            wait(400), doubted(final(500, "please open mail now")), doubted(partial(600, "open mail")), wait(1000),
            final(1100, "open mail", {"fire 'open mail' heard 'open mail' at 1100"})}},
    // A proposal shows as being matched, even without a longer trigger to
    // wait for; the decision fires or clears it, and one that never comes
    // clears it too.
    {"ProposalsWaitForTheDecision", mailAndInbox, {},
        {proposed(0, "open mail", {"started 'open mail'"}), wait(2000),
            final(2100, "open mail", {"fire 'open mail' heard 'open mail' at 2100", "cleared"}),
            proposed(3000, "please open mail inbox", {"started 'open mail inbox'"}),
            doubted(final(3200, "please open mail inbox", {"cleared"})),
            proposed(4000, "open mail", {"started 'open mail'"}), wait(7009), wait(7010, {"cleared"})}},
    {"WallClockJumpsDoNotMoveCooldowns", {{"open mail", 2}}, {},
        {final(0, "open mail", {"fire 'open mail' heard 'open mail' at 0"}), jumped(3'600'000, final(500, "open mail")),
            final(2000, "open mail", {"fire 'open mail' heard 'open mail' at 3602000"}),
            jumped(-7'200'000, final(3000, "open mail")),
            final(4000, "open mail", {"fire 'open mail' heard 'open mail' at -3596000"})}},
    {"WallClockJumpsDoNotMoveHoldOffs", mailAndInbox, {},
        {partial(0, "open mail", {"started 'open mail'"}), jumped(3'600'000, partial(100, "open mail")),
            jumped(-7'200'000, wait(259)), wait(260, {"fire 'open mail' heard 'open mail' at -3599740", "cleared"})}},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class MatcherScenario : public testing::TestWithParam<Scenario> {};

TEST_P(MatcherScenario, ProducesExpectedEvents)
{
    const Scenario& scenario = GetParam();
    QList<Phrase> phrases;
    // Some triggers carry combining accents, and fromUtf8 keeps them uncomposed, so matching them
    // against composed text is left to the matcher.
    for (const PhraseSpec& spec : scenario.phrases)
        phrases.append(makePhrase(QString::fromUtf8(spec.trigger), spec.cooldownSeconds));
    MatcherHarness h(phrases);
    // Zero is a valid QVariant and is set; only an invalid one leaves the preference untouched,
    // which is how the default gets tested.
    if (scenario.holdOffMs.isValid())
        h.setHoldOff(scenario.holdOffMs);

    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step& step = scenario.steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << " at " << step.atMs << " ms");
        // Has to come before the clock moves, so a timer that runs out on the way to this step
        // stamps its event with the changed wall time.
        if (step.jumpWallMs != 0)
            h.clock.jumpWall(std::chrono::milliseconds(step.jumpWallMs));
        h.at(step.atMs);
        if (step.text)
            h.hear(*step.text, step.isFinal, step.mayTrigger, step.proposal);
        // Covers everything since the last step, and an empty list demands silence, so output that
        // comes too early fails at the step where it came.
        EXPECT_EQ(h.drain(), step.expected);
        // A held-back phrase must always end in a fire or a clear.
        EXPECT_TRUE(!h.holding || h.clock.pendingCount() > 0) << "held back without a live timer";
    }
}

// The names become test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Matcher, MatcherScenario, testing::ValuesIn(scenarios),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pm::test
