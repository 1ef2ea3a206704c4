/*
 * Checks the two ways to read an EventStream: polling with tryTake() and takeAll(), or a consumer
 * called through the event loop of its context object. Items wait in the stream until one of these
 * takes them, so the consumer tests must spin the loop after pushing. The suite creates the
 * application object first because queued delivery depends on it.
 */
#include "CoreApplication.h"
#include "core/EventStream.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace pm {
namespace {

class EventStreamTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureCoreApplication(); }

    // Runs queued invocations until none is left.
    static void drainEvents()
    {
        // A delivery may queue another one, so a single pass might not be enough. The fixed count
        // keeps a stream that reposts forever from hanging the test.
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(EventStreamTest, PollingTakesItemsInPushOrder)
{
    EventStream<int> stream;
    EXPECT_TRUE(stream.empty());
    EXPECT_FALSE(stream.tryTake().has_value());
    for (int i = 1; i <= 3; ++i)
        stream.push(i);
    EXPECT_EQ(stream.size(), 3u);
    EXPECT_EQ(stream.tryTake(), 1);
    EXPECT_EQ(stream.takeAll(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(stream.empty());
}

TEST_F(EventStreamTest, ConsumerGetsEveryItemOnceInOrderAndIsNeverReentered)
{
    EventStream<int> stream;
    QObject context;
    stream.push(1); // queued before the consumer exists
    std::vector<int> seen;
    int depth = 0;
    int deepest = 0;
    stream.setConsumer(&context, [&](int item) {
        ++depth;
        deepest = std::max(deepest, depth);
        seen.push_back(item);
        // Only item 1 pushes more, so the run ends after 3. If the nested loop delivered 2 inside
        // this call, depth would reach 2 and deepest would show it.
        if (item == 1) {
            // Pushing from the consumer and spinning a nested event loop
            // must not deliver the new items inside this call.
            stream.push(2);
            stream.push(3);
            QCoreApplication::processEvents();
        }
        --depth;
    });
    EXPECT_TRUE(seen.empty()) << "delivery is queued, not synchronous";
    drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(stream.empty());
}

TEST_F(EventStreamTest, ItemsStayQueuedOnceTheContextIsGone)
{
    EventStream<int> stream;
    std::vector<int> seen;
    auto context = std::make_unique<QObject>();
    stream.setConsumer(context.get(), [&](int item) { seen.push_back(item); });
    stream.push(1);
    // The delivery for item 1 may already be posted here. Destroying the context must drop the
    // call but keep the item, and item 2 joins it in the queue.
    context.reset(); // before its queued delivery runs
    stream.push(2);
    drainEvents();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(stream.takeAll(), (std::vector<int>{1, 2}));

    // A new consumer picks up what is queued.
    QObject next;
    // Pushed before setConsumer(), so setting the consumer has to start delivery itself. Items 1
    // and 2 were taken above, which leaves only 3.
    stream.push(3);
    stream.setConsumer(&next, [&](int item) { seen.push_back(item); });
    drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{3}));
}

TEST_F(EventStreamTest, ItemsPushedOnAnotherThreadArriveOnTheContextsThread)
{
    EventStream<int> stream;
    QObject context;
    std::vector<int> seen;
    bool allOnMainThread = true;
    stream.setConsumer(&context, [&](int item) {
        allOnMainThread = allOnMainThread && QThread::currentThread() == context.thread();
        seen.push_back(item);
    });
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i)
            stream.push(i);
    });
    producer.join();
    // The producer has finished, but its items still need this thread's event loop. The spin limit
    // turns a lost item into a failed size check instead of an endless loop.
    for (int spins = 0; seen.size() < 1000u && spins < 100000; ++spins)
        QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(allOnMainThread);
}

} // namespace
} // namespace pm
