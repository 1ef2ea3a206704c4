/*
 * Plays the phrase demo's timeline on a clock that moves only when a test advances it, so phase
 * changes are checked to the millisecond without waiting. Timed starts a timeline, moves the clock
 * to times counted from its own creation and keeps the notices that arrive on the way. The tests
 * use it to check how long a pass lasts, what the state holds in each phase and that notices fall
 * on separate instants. The last one checks that a restart or destruction drops whatever was still
 * scheduled.
 */
#include "editor/PhraseDemo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pm::test {
namespace {

using namespace std::chrono_literals;
using P = DemoPhase;
using ms = std::chrono::milliseconds;

struct Recorded {
    ms at;
    DemoState state;
};

// The timeline on the manual clock, every notice kept with its time.
struct Timed {
    Timed(int characters, int steps) { timeline.start(characters, steps); }
    ms now() const { return std::chrono::duration_cast<ms>(clock.monotonicNow() - origin); }
    // The state shown at `t` (the last notice at or before it).
    DemoState at(ms t)
    {
        // Times are absolute while the clock moves by differences, so calls must not go backwards.
        // Asking for the same time twice advances by zero and reads the same state.
        clock.advance(t - now());
        return timeline.state();
    }

    ManualClock clock;
    MonotonicTime origin = clock.monotonicNow();
    std::vector<Recorded> notices;
    // Declared last because members are built in order and destroyed in reverse: the callback uses
    // the clock, origin and notices, which must exist before it runs and outlast the timeline. It
    // captures this, so a Timed must not be copied or moved.
    DemoTimeline timeline{clock, [this](const DemoState& s) { notices.push_back({now(), s}); }};
};

TEST(DemoTimeline, OnePassLastsAsItsPartsAddUp)
{
    struct Case {
        int characters;
        int steps;
        ms pass;
    };
    // A pass is 55 ms for each character plus one more, 800 ms until firing, 650 ms per step and
    // 600 ms fully ticked. For 11 characters and one step: 660 + 800 + 650 + 600 = 2710 ms. Zero
    // characters and zero steps are covered as the edge cases.
    for (const Case& c : {Case{11, 1, 2710ms}, Case{0, 1, 2105ms}, Case{4, 3, 3625ms}, Case{20, 0, 2555ms}}) {
        SCOPED_TRACE(testing::Message() << c.characters << " characters, " << c.steps << " steps");
        EXPECT_EQ(DemoTimeline::passDuration(c.characters, c.steps), c.pass);
        Timed run(c.characters, c.steps);
        EXPECT_NE(run.at(2 * c.pass - 1ms).phase, P::done);
        const DemoState end = run.at(2 * c.pass);
        EXPECT_EQ(end, (DemoState{P::done, 0, c.steps, 2})) << "rests with every step counted and nothing typed";
        EXPECT_FALSE(run.timeline.isRunning());
        EXPECT_EQ(run.clock.pendingCount(), 0);
    }
}

// "lamp on" (7 characters) with three steps, through one pass.
TEST(DemoTimeline, APassTypesListensFiresEachStepAndTicksThemAll)
{
    Timed run(7, 3);
    EXPECT_EQ(run.timeline.state(), (DemoState{P::typing, 0, 0, 0}));
    for (int c = 0; c <= 7; ++c) {
        const DemoState s = run.at(ms(55 * c));
        EXPECT_EQ(s.phase, P::typing);
        EXPECT_EQ(s.typedCount, c) << "one character per 55 ms, never beyond the trigger";
    }
    EXPECT_EQ(run.at(ms(8 * 55 + 299)).phase, P::typing);
    EXPECT_EQ(run.at(ms(8 * 55 + 300)).phase, P::listening);
    EXPECT_EQ(run.at(ms(8 * 55 + 300)).typedCount, 7);

    // For 7 characters listening starts at 740 ms and firing at 1240 ms; three steps later, at
    // 3190 ms, all are ticked, and the next pass begins at 3790 ms.
    const ms firing = ms(8 * 55 + 800);
    EXPECT_EQ(run.at(firing - 1ms).phase, P::listening);
    const DemoState first = run.at(firing);
    EXPECT_EQ(first.phase, P::firing);
    EXPECT_TRUE(first.isActive(0));
    EXPECT_FALSE(first.hasFired(0));

    // The second step fires: the first ticked, the third waiting.
    const DemoState second = run.at(firing + 650ms);
    EXPECT_EQ(second.stepIndex, 1);
    EXPECT_TRUE(second.hasFired(0));
    EXPECT_FALSE(second.isActive(0));
    EXPECT_TRUE(second.isActive(1));
    EXPECT_FALSE(second.hasFired(1));
    EXPECT_FALSE(second.isActive(2));
    EXPECT_FALSE(second.hasFired(2));

    // After the last step: all ticked, none active, for 600 ms.
    const ms ticked = firing + 3 * 650ms;
    const DemoState all = run.at(ticked);
    EXPECT_EQ(all.stepIndex, 3);
    EXPECT_EQ(all.typedCount, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(all.hasFired(i));
        EXPECT_FALSE(all.isActive(i));
    }
    EXPECT_EQ(run.at(ticked + 599ms), all);

    // The second pass starts typing again with every tick gone.
    const DemoState again = run.at(ticked + 600ms);
    EXPECT_EQ(again.phase, P::typing);
    EXPECT_EQ(again.loopCount, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(again.hasFired(i));
}

TEST(DemoTimeline, NoticesComeOncePerInstantWithoutHalfwayStates)
{
    Timed run(2, 1);
    run.at(2 * DemoTimeline::passDuration(2, 1));
    // The pass boundary changes the loop count and the phase together.
    for (std::size_t i = 1; i < run.notices.size(); ++i)
        EXPECT_LT(run.notices[i - 1].at, run.notices[i].at) << "two notices at " << run.notices[i].at.count() << " ms";
    for (const Recorded& r : run.notices) {
        EXPECT_LE(r.state.typedCount, 2);
        EXPECT_LE(r.state.loopCount, 2);
        if (r.state.loopCount == 1 && r.at == DemoTimeline::passDuration(2, 1)) {
            EXPECT_EQ(r.state.phase, P::typing);
        }
    }
    EXPECT_EQ(run.notices.back().state.phase, P::done);
}

TEST(DemoTimeline, StartingAgainResetsAndDestroyingStopsIt)
{
    Timed run(3, 2);
    run.at(1500ms);
    run.timeline.start(3, 2);
    EXPECT_EQ(run.timeline.state(), (DemoState{P::typing, 0, 0, 0}));
    EXPECT_EQ(run.at(1500ms + 2 * DemoTimeline::passDuration(3, 2)).phase, P::done)
        << "two full passes from the restart";

    int notices = 0;
    {
        ManualClock shared;
        auto timeline = std::make_unique<DemoTimeline>(shared, [&](const DemoState&) { ++notices; });
        timeline->start(3, 2);
        // Counted after start, so only notices sent during or after destruction can change the
        // total.
        const int before = notices;
        timeline.reset();
        shared.advance(10s);
        EXPECT_EQ(notices, before) << "a timeline that outlived its view would write into it";
        EXPECT_EQ(shared.pendingCount(), 0);
    }
}

} // namespace
} // namespace pm::test
