/*
 * Checks the monitor that asks a scan, at once and then every 750 ms, whether another program
 * records, and publishes the answer when it differs from the flag it holds. Time comes from a
 * manual clock and answers from a fake scan, which replies at once or holds the callbacks until
 * the test answers them. start() reads the automatic pausing preference; stop() ends the polling,
 * keeps the flag and makes unanswered scans stale.
 */
#include "app/ForeignMicMonitor.h"
#include "app/PreferenceCatalog.h"
#include "base/Preferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace pm {
namespace {

// Answers each scan when the test says so, or at once with `value`.
class FakeScan final : public RecordingScan {
public:
    bool value = false;
    bool deferred = false;
    int scans = 0;
    std::vector<std::function<void(bool)>> waiting;

    void scan(std::function<void(bool)> done) override
    {
        ++scans;
        if (deferred)
            waiting.push_back(std::move(done));
        else
            done(value);
    }
    void answerAll(bool v)
    {
        // Taken out before calling, because an answer that led to another scan would add to the
        // list while it is being walked.
        auto pending = std::move(waiting);
        waiting.clear();
        for (auto& done : pending)
            done(v);
    }
};

class MicMonitorTest : public ::testing::Test {
protected:
    MicMonitorTest()
    {
        auto scan = std::make_unique<FakeScan>();
        // The monitor takes ownership, so this pointer is valid until the monitor is destroyed.
        m_scan = scan.get();
        m_monitor = std::make_unique<ForeignMicMonitor>(m_prefs, m_clock, std::move(scan));
    }

    // Order matters: the directory exists before the preferences file in it, and the monitor,
    // declared last, is destroyed before the preferences and clock it was given.
    QTemporaryDir m_dir;
    Preferences m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    ManualClock m_clock;
    FakeScan* m_scan;
    std::unique_ptr<ForeignMicMonitor> m_monitor;
};

TEST_F(MicMonitorTest, PollsAtOnceThenEveryInterval)
{
    m_monitor->start();
    EXPECT_TRUE(m_monitor->isPolling());
    EXPECT_EQ(m_scan->scans, 1);
    m_clock.advance(749ms);
    EXPECT_EQ(m_scan->scans, 1);
    m_clock.advance(1ms);
    EXPECT_EQ(m_scan->scans, 2);
    // Polls fall at 0, 750, 1500 and 2250 ms, which makes four.
    m_clock.advance(1500ms);
    EXPECT_EQ(m_scan->scans, 4);

    m_monitor->stop();
    m_clock.advance(3000ms);
    EXPECT_EQ(m_scan->scans, 4);
    EXPECT_FALSE(m_monitor->isPolling());
}

TEST_F(MicMonitorTest, PublishesOnlyChanges)
{
    QSignalSpy changes(m_monitor.get(), &MicUseWatch::otherAppUsingMicChanged);
    m_monitor->start();
    // The polls so far say false, which is also the flag's first value, so nothing is published.
    m_clock.advance(1500ms);
    EXPECT_EQ(changes.count(), 0);

    m_scan->value = true;
    m_clock.advance(2250ms); // three polls, all true
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(m_monitor->otherAppUsingMic());

    m_scan->value = false;
    m_clock.advance(750ms);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_FALSE(changes.at(1).at(0).toBool());
}

TEST_F(MicMonitorTest, StopKeepsTheFlag)
{
    m_scan->value = true;
    m_monitor->start();
    m_monitor->stop();
    EXPECT_TRUE(m_monitor->otherAppUsingMic());
}

TEST_F(MicMonitorTest, AutomaticPausingOffEndsPollingAndKeepsTheFlag)
{
    m_scan->value = true;
    m_monitor->start();
    ASSERT_TRUE(m_monitor->otherAppUsingMic());

    m_prefs.setValue(catalog::autoPauseWhenOtherAppUsesMic.name(), false);
    // With the preference off, start() works as a stop and ends the polling already under way.
    m_monitor->start();
    EXPECT_FALSE(m_monitor->isPolling());
    const int scans = m_scan->scans;
    m_clock.advance(3000ms);
    EXPECT_EQ(m_scan->scans, scans);
    EXPECT_TRUE(m_monitor->otherAppUsingMic());
}

TEST_F(MicMonitorTest, ThePreferenceIsReadOnlyByStart)
{
    m_monitor->start();
    m_prefs.setValue(catalog::autoPauseWhenOtherAppUsesMic.name(), false);
    m_clock.advance(750ms);
    EXPECT_EQ(m_scan->scans, 2); // still polling until the next start or stop

    m_monitor->stop();
    m_prefs.setValue(catalog::autoPauseWhenOtherAppUsesMic.name(), true);
    m_clock.advance(750ms);
    EXPECT_FALSE(m_monitor->isPolling()); // switching it on starts nothing by itself
}

TEST_F(MicMonitorTest, ASlowScanIsNeitherDoubledNorLateToCount)
{
    m_scan->deferred = true;
    QSignalSpy changes(m_monitor.get(), &MicUseWatch::otherAppUsingMicChanged);
    m_monitor->start();
    // The ticks at 750, 1500 and 2250 ms start nothing, as one scan is still out.
    m_clock.advance(2250ms); // ticks while the first scan is unanswered
    EXPECT_EQ(m_scan->scans, 1);

    // An answer to a scan begun before stop() is stale.
    m_monitor->stop();
    m_scan->answerAll(true);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(m_monitor->otherAppUsingMic());

    m_monitor->start();
    // Though its answer was thrown away, the first scan blocks nothing: a new start scans at once.
    EXPECT_EQ(m_scan->scans, 2);
    m_scan->answerAll(true);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MicMonitorTest, AnAnswerAfterTheMonitorIsGoneDoesNothing)
{
    m_scan->deferred = true;
    m_monitor->start();
    // The fake scan dies with the monitor that owns it, so the callbacks are moved out first to
    // outlive both.
    auto pending = std::move(m_scan->waiting);
    m_monitor.reset();
    for (auto& done : pending)
        done(true); // must not touch the destroyed monitor
}

} // namespace
} // namespace pm
