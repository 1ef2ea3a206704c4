/*
 * Runs QtScheduler's delayed calls on a real Qt event loop and checks that they come later, can be
 * cancelled and run on the thread that asked for them. A test schedules a lambda, then turns the
 * loop until a flag or a quit shows the outcome.
 */
#include "base/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace pm {
namespace {

// The waits below only wait for an event to happen; none asserts how long
// anything took.
constexpr int kGenerousMs = 10'000;

class QtSchedulerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The statics outlive this function because QCoreApplication keeps a reference to argc and
        // uses argv for its whole life.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "base_clock_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    QtScheduler& scheduler = QtScheduler::instance();
};

TEST_F(QtSchedulerTest, ZeroOrNegativeDelayRunsOnTheNextEventLoopTurn)
{
    for (const auto delay : {0ms, -20ms}) {
        SCOPED_TRACE(delay.count());
        bool ran = false;
        const TimerHandle handle = scheduler.after(delay, [&] { ran = true; });
        EXPECT_FALSE(ran) << "never synchronously";
        EXPECT_TRUE(handle.isActive());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, kGenerousMs));
        EXPECT_FALSE(handle.isActive()) << "a call that ran is no longer active";
    }
}

TEST_F(QtSchedulerTest, ACancelledCallNeverRuns)
{
    struct Case {
        std::chrono::milliseconds cancelled;
        std::chrono::milliseconds marker; // due after the cancelled one
    };
    // The first pair cancels a call that is already due, the second one whose delay is still
    // running. The marker shows that the loop got past the moment the cancelled call was due.
    for (const auto& c : {Case{0ms, 0ms}, Case{5ms, 40ms}}) {
        SCOPED_TRACE(c.cancelled.count());
        bool cancelledRan = false;
        bool markerRan = false;
        TimerHandle handle = scheduler.after(c.cancelled, [&] { cancelledRan = true; });
        scheduler.after(c.marker, [&] { markerRan = true; });
        handle.cancel();
        EXPECT_FALSE(handle.isActive());
        ASSERT_TRUE(QTest::qWaitFor([&] { return markerRan; }, kGenerousMs));
        // One more turn gives a cancelled call queued behind the marker its chance to show up.
        QCoreApplication::processEvents();
        EXPECT_FALSE(cancelledRan);
    }
}

TEST_F(QtSchedulerTest, RunsOnTheThreadThatScheduled)
{
    QThread* ranOn = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QEventLoop loop;
        // Ends the loop if the scheduled call does not come, leaving ranOn null. The outer wait
        // allows twice this time, so the worker can finish first and ranOn is read after the join.
        QTimer::singleShot(kGenerousMs, &loop, &QEventLoop::quit);
        scheduler.after(1ms, [&] {
            ranOn = QThread::currentThread();
            loop.quit();
        });
        loop.exec();
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(kGenerousMs * 2));
    EXPECT_EQ(ranOn, worker.get());
}

} // namespace
} // namespace pm
