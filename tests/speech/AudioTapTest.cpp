/*
 * Checks how the audio tap reacts to configuration changes, failed starts and incoming buffers, on
 * a manual clock that moves only when a test advances it. A change passes through a debounce, then
 * a restart of the input, then at most one retry before the fatal handler is called. Fed buffers
 * go to the subscribers, the level handler and the first-buffer signal. The last test follows the
 * bypass, which the tap engages when it opens the input and releases when it stops.
 */
#include "Fakes.h"
#include "base/Clock.h"
#include "base/Preferences.h"
#include "speech/AudioTap.h"
#include "speech/BluetoothInputBypass.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

using namespace std::chrono_literals;

// Members are initialised in the order they are declared: the preferences need the directory, the
// bypass needs the route and the preferences, and the tap needs the input and the bypass.
// Reordering them would hand out references to objects not yet built.
class AudioTapTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { ensureApp(); }

    void SetUp() override
    {
        tap.setConfigurationChangeHandler([this] { ++changes; });
        tap.setFatalReconfigureHandler([this] { ++fatals; });
    }

    QTemporaryDir dir;
    ManualClock clock;
    FakeAudioInput input;
    FakeInputRoute route;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.json"))};
    BluetoothInputBypass bypass{route, preferences, bypassKey, clock, clock};
    AudioTap tap{input, &bypass, clock, clock};
    int changes = 0;
    int fatals = 0;
};

TEST_F(AudioTapTest, ABurstOfChangesGivesOneReconfigurationAfterTheLast)
{
    ASSERT_TRUE(tap.start());
    input.changeConfiguration();
    clock.advance(100ms);
    input.changeConfiguration();
    // The second change came 100 ms after the first, and the wait counts from the second. One
    // millisecond short of it nothing has happened yet; a wait counted from the first change would
    // have ended already.
    clock.advance(AudioTap::configChangeDebounce - 1ms);
    EXPECT_EQ(changes, 0);
    clock.advance(1ms);
    EXPECT_EQ(changes, 1);
    // One start is the test's own, the other the reconfiguration's.
    EXPECT_EQ(input.starts, 2);
    EXPECT_TRUE(input.isRunning());
    clock.advance(10s);
    EXPECT_EQ(changes, 1);
}

TEST_F(AudioTapTest, ChangesBeforeTheFirstStartOrAfterStopDoNothing)
{
    input.changeConfiguration(); // nothing observes yet
    clock.advance(1s);
    ASSERT_TRUE(tap.start());
    tap.stop();
    input.changeConfiguration();
    clock.advance(1s);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(input.starts, 1);

    // A start that failed leaves the tap unstarted: changes are ignored too.
    input.failingStarts = 1;
    // The one failing start is used up here, so a reconfiguration would succeed and be counted if
    // the tap still listened.
    EXPECT_FALSE(tap.start());
    EXPECT_FALSE(tap.isStarted());
    input.changeConfiguration();
    clock.advance(1s);
    EXPECT_EQ(changes, 0);
}

TEST_F(AudioTapTest, AReconfigurationRetriesOnceThenGivesUp)
{
    struct Case {
        int failingStarts;
        int fatals;
        bool running;
    };
    // A reconfiguration has two attempts, one after the debounce and one after the retry delay.
    // With one failure the retry succeeds and capture runs; with two both fail and the fatal
    // handler is called once; with three the result is the same, since there is no third attempt.
    for (const Case c : {Case{1, 0, true}, Case{2, 1, false}, Case{3, 1, false}}) {
        SCOPED_TRACE(c.failingStarts);
        fatals = 0;
        ASSERT_TRUE(tap.start());
        input.failingStarts = c.failingStarts;
        input.changeConfiguration();
        clock.advance(AudioTap::configChangeDebounce);
        EXPECT_EQ(fatals, 0);
        clock.advance(AudioTap::reconfigureRetryDelay);
        EXPECT_EQ(fatals, c.fatals);
        EXPECT_EQ(input.isRunning(), c.running);
        clock.advance(10s);
        EXPECT_EQ(fatals, c.fatals) << "no further attempt of its own";
        // The case with three failures leaves one unused, which would otherwise hit the next
        // start.
        input.failingStarts = 0;
        tap.stop();
    }
}

TEST_F(AudioTapTest, StopDuringTheRetryWaitCancelsTheRetry)
{
    ASSERT_TRUE(tap.start());
    input.failingStarts = 1;
    input.changeConfiguration();
    clock.advance(AudioTap::configChangeDebounce);
    // Counted after the first attempt has failed, so a retry that was not cancelled would show as
    // one more start, and would succeed.
    const int starts = input.starts;
    tap.stop();
    clock.advance(10s);
    EXPECT_EQ(input.starts, starts);
    EXPECT_FALSE(input.isRunning());
    EXPECT_EQ(fatals, 0);
}

TEST_F(AudioTapTest, TheLevelIsReportedAtMostEveryFiftyMilliseconds)
{
    std::vector<MonotonicTime> reported;
    tap.setAmplitudeHandler([&](float) { reported.push_back(clock.monotonicNow()); });
    ASSERT_TRUE(tap.start());
    for (int i = 0; i < 30; ++i) { // buffers 10 ms apart
        input.feed(std::vector<std::int16_t>(160, 100));
        clock.advance(10ms);
    }
    // The buffers come at 0 to 290 ms, so reports fall at 0, 50, 100, 150, 200 and 250 ms.
    ASSERT_EQ(reported.size(), 6u);
    EXPECT_EQ(reported.front(), MonotonicTime{}) << "the first buffer reports";
    for (std::size_t i = 1; i < reported.size(); ++i)
        EXPECT_GE(reported[i] - reported[i - 1], 50ms);
}

TEST_F(AudioTapTest, LevelIsTheRootMeanSquareOfTheFirstChannel)
{
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        int channels;
        float level;
    };
    // Full scale is 32768, so 16384 gives 0.5. In the last case the channels alternate and the
    // first holds 16384 and -16384; mixing in the second would give about 0.79. An empty buffer
    // must give 0, not a division by zero.
    const std::vector<Case> cases = {
        {"half scale", std::vector<std::int16_t>(4096, 16384), 1, 0.5f},
        {"empty", {}, 1, 0.0f},
        {"silence", std::vector<std::int16_t>(1600, 0), 1, 0.0f},
        {"square wave", {16384, -16384, 16384, -16384}, 1, 0.5f},
        {"first channel of two", {16384, 32767, -16384, 32767}, 2, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(AudioTap::rms(AudioBuffer{c.samples, AudioInput::sampleRate, c.channels}), c.level);
    }
}

TEST_F(AudioTapTest, TheFirstBufferIsSignalledOncePerStartOnTheMainThread)
{
    int firsts = 0;
    tap.setFirstBufferHandler([&] { ++firsts; });
    ASSERT_TRUE(tap.start());
    input.feed(std::vector<std::int16_t>(16, 0));
    EXPECT_EQ(firsts, 0) << "moved to the main queue, not called on the capture thread";
    input.feed(std::vector<std::int16_t>(16, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(firsts, 1);

    // A new start arms the signal again, so the count goes from one to two.
    tap.stop();
    ASSERT_TRUE(tap.start());
    input.feed(std::vector<std::int16_t>(16, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(firsts, 2);
}

TEST_F(AudioTapTest, BuffersReachEverySubscriberUntilItCancels)
{
    ASSERT_TRUE(tap.start());
    int a = 0;
    int b = 0;
    auto subA = tap.subscribeBuffers([&](const AudioBuffer&) { ++a; });
    auto subB = tap.subscribeBuffers([&](const AudioBuffer&) { ++b; });
    input.feed(std::vector<std::int16_t>(16, 0));
    // Cancelled between the two buffers: the first subscriber sees one, the other still sees both.
    subA.cancel();
    input.feed(std::vector<std::int16_t>(16, 0));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(AudioTapTest, TheBypassIsEngagedOnEveryOpeningAndReleasedOnStop)
{
    route.devices = {InputDevice{"bt", InputTransport::bluetooth, "bluetooth"},
        InputDevice{"internal", InputTransport::builtIn, "pci"}};
    route.defaultId = QStringLiteral("bt");
    ASSERT_TRUE(tap.start());
    EXPECT_EQ(route.defaultId, QStringLiteral("internal"));

    // The headset comes back as the default and capture is reconfigured.
    clock.advance(5s); // past the re-assert window
    // Assigned directly, the default changes without telling the listeners, and the timer has
    // stopped looking. Only the reconfiguration, which opens the input again, can bring the
    // internal mic back.
    route.defaultId = QStringLiteral("bt");
    input.changeConfiguration();
    clock.advance(AudioTap::configChangeDebounce);
    EXPECT_EQ(route.defaultId, QStringLiteral("internal"));

    tap.stop();
    EXPECT_EQ(route.defaultId, QStringLiteral("bt"));
    EXPECT_EQ(route.listenerCount(), 0);
}

} // namespace
} // namespace pm::test
