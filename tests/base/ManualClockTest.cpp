/*
 * Drives a ManualClock by hand and checks which scheduled calls run, in what order, and what both
 * of its clocks show at that moment. record() makes callbacks that append a text such as "b@20/20"
 * to the fixture's list, so one list comparison checks order and time together. A test schedules
 * with after(), moves time with advance(), then reads the list and pendingCount().
 */
#include "base/Clock.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pm {
namespace {

class ManualClockTest : public ::testing::Test {
protected:
    // Records the call's name with the monotonic and wall offsets it saw.
    std::function<void()> record(const QString& name)
    {
        // The lambda owns a copy of the name but only a pointer to the fixture. Both clocks are
        // read when the call runs, not when record() is called.
        return [this, name] {
            const auto mono = std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonicNow()).count();
            const auto wall = start.msecsTo(clock.wallNow());
            calls << QStringLiteral("%1@%2/%3").arg(name).arg(mono).arg(wall);
        };
    }

    // Declared before clock because members are initialised in order and clock is built from it.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    ManualClock clock{start};
    QStringList calls;
};

TEST_F(ManualClockTest, AdvanceRunsDueCallsInTimeOrderWithTheClockAtTheirDueTime)
{
    clock.after(30ms, record("c"));
    clock.after(10ms, record("a1"));
    clock.after(20ms, record("b"));
    clock.after(10ms, record("a2"));
    clock.after(150ms, record("late"));

    // The window takes in 10, 20 and 30 ms but not 150, so one call stays pending. a1 and a2 share
    // 10 ms and run in the order they were scheduled.
    clock.advance(100ms);

    EXPECT_EQ(calls, (QStringList{"a1@10/10", "a2@10/10", "b@20/20", "c@30/30"}));
    EXPECT_EQ(clock.monotonicNow(), 100ms);
    EXPECT_EQ(start.msecsTo(clock.wallNow()), 100);
    EXPECT_EQ(clock.pendingCount(), 1);

    clock.advance(50ms);
    EXPECT_EQ(calls.last(), "late@150/150") << "a call due exactly at the window's end runs";
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(ManualClockTest, NothingRunsBeforeAdvanceEvenWithZeroOrNegativeDelay)
{
    clock.after(0ms, record("zero"));
    // A negative delay counts as zero. With a due time of -5 ms kept as such, this call would sort
    // before "zero".
    clock.after(-5ms, record("negative"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(clock.pendingCount(), 2);

    clock.advance(0ms);
    EXPECT_EQ(calls, (QStringList{"zero@0/0", "negative@0/0"}));
}

TEST_F(ManualClockTest, CancelledCallsNeverRun)
{
    TimerHandle first = clock.after(10ms, record("first"));
    TimerHandle second = clock.after(20ms, record("second"));
    // Declared ahead of its call so that the lambda below can capture it by reference; it is
    // assigned before advance() runs that lambda.
    TimerHandle third;
    clock.after(5ms, [&] { third.cancel(); }); // cancelled by an earlier call in the same advance
    third = clock.after(30ms, record("third"));
    EXPECT_TRUE(first.isActive());
    EXPECT_EQ(clock.pendingCount(), 4);

    first.cancel();
    first.cancel(); // twice is harmless
    EXPECT_FALSE(first.isActive());
    EXPECT_EQ(clock.pendingCount(), 3) << "cancelled calls are not pending";

    clock.advance(100ms);
    EXPECT_EQ(calls, (QStringList{"second@20/20"}));
    EXPECT_FALSE(second.isActive()) << "a call that ran is no longer active";
    second.cancel(); // after it ran: harmless
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(ManualClockTest, DroppingTheHandleDoesNotCancel)
{
    {
        TimerHandle dropped = clock.after(10ms, record("kept"));
    }
    clock.advance(10ms);
    EXPECT_EQ(calls, (QStringList{"kept@10/10"}));
}

TEST_F(ManualClockTest, CallsScheduledFromARunningCallRunWhenDueWithinTheWindow)
{
    clock.after(10ms, [&] {
        record("outer")();
        // Delays count from the running call's own time, 10 ms, not from the window's end. These
        // fall due at 15, 10 and 210 ms; nestedNow still runs after sibling, which was scheduled
        // for 10 ms earlier.
        clock.after(5ms, record("nested"));
        clock.after(0ms, record("nestedNow"));
        clock.after(200ms, record("nestedLate"));
    });
    clock.after(10ms, record("sibling"));
    clock.after(12ms, record("between"));

    clock.advance(100ms);

    EXPECT_EQ(calls, (QStringList{"outer@10/10", "sibling@10/10", "nestedNow@10/10", "between@12/12", "nested@15/15"}));
    EXPECT_EQ(clock.pendingCount(), 1);
    // 100 + 110 = 210 ms, exactly when nestedLate is due.
    clock.advance(110ms);
    EXPECT_EQ(calls.last(), "nestedLate@210/210");
}

TEST_F(ManualClockTest, JumpWallMovesOnlyTheWallClock)
{
    clock.after(100ms, record("due"));
    clock.jumpWall(-3'600'000ms);
    EXPECT_EQ(clock.monotonicNow(), 0ms);
    EXPECT_EQ(start.msecsTo(clock.wallNow()), -3'600'000);
    EXPECT_TRUE(calls.isEmpty()) << "a wall jump does not make calls due";

    clock.advance(100ms);
    // The jump stays in force while time advances: -3,600,000 + 100 = -3,599,900.
    EXPECT_EQ(calls, (QStringList{"due@100/-3599900"}));
    EXPECT_EQ(clock.wallNow().timeSpec(), Qt::UTC);
}

} // namespace
} // namespace pm
