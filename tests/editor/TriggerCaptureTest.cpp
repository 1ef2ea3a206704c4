/*
 * Drives a capture of a spoken trigger phrase with a fake listener, a fake engine and a clock
 * moved by hand. Starting it puts the engine in capture mode, makes sure listening is on and shuts
 * the matcher out; ending it undoes these in reverse and turns listening off only if the capture
 * had turned it on. Words the engine reports become the live transcript and, lower-cased, the
 * trigger. A check every 150 ms ends the capture after 1.2 s of quiet following words, or at the
 * limit. Both fakes write to one log, so tests can check the order of calls across them.
 */
#include "app/ListeningControl.h"
#include "base/Clock.h"
#include "editor/TriggerCapture.h"
#include "speech/SpeechEngine.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pm::test {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

void ensureApp()
{
    // Qt allows one application object per process, so an existing one is reused.
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // both must be static like the application itself.
        static int argc = 1;
        static char name[] = "trigger_capture_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// The coordinator's side of a capture: listening and the matcher's gate.
class FakeListening final : public ListeningControl {
public:
    explicit FakeListening(Log& log) : m_log(log) {}
    bool isListening() const override { return listening; }
    const SpeechState& lastState() const override { return m_state; }
    void toggleListening() override { m_log.push_back("toggle"); }
    void startListening() override
    {
        m_log.push_back("startListening");
        // With canStart false the call is logged but listening stays off, as when the start fails.
        listening = canStart;
    }
    void stopListening() override
    {
        m_log.push_back("stopListening");
        listening = false;
    }
    void beginPhraseRecording() override
    {
        m_log.push_back("gate off");
        gated = true;
    }
    void endPhraseRecording() override
    {
        // One entry for both effects, because this call is taken to restart the session too. A
        // restart asked of the engine directly is logged as plain "restart", so the tests can tell
        // them apart.
        m_log.push_back("gate on, restart");
        gated = false;
    }

    bool listening = true;
    bool canStart = true;
    bool gated = false;

private:
    Log& m_log;
    SpeechState m_state = SpeechState::idle();
};

class FakeEngine final : public SpeechEngine {
public:
    explicit FakeEngine(Log& log) : m_log(log) {}
    void start() override {}
    void stop() override {}
    SpeechState state() const override { return SpeechState::listening(); }
    EventStream<RecognizedText>& recognizedText() override { return m_text; }
    float amplitude() const override { return 0; }
    void setContextualStrings(const QStringList&) override {}
    void restart() override { m_log.push_back("restart"); }
    void setCaptureMode(bool on) override
    {
        // Logs changes only, so setting the mode it already has leaves no trace in the expected
        // logs.
        if (on != m_captureMode)
            m_log.push_back(on ? "capture mode on" : "capture mode off");
        m_captureMode = on;
    }
    // Calls the connected slots before it returns, so tests can check the result on the next line.
    // The time sent along is an invalid QDateTime, so the silence has to be measured on the test's
    // clock.
    void say(const QString& text, bool isFinal = false) { emit textRecognized({text, isFinal, QDateTime()}); }

private:
    Log& m_log;
    EventStream<RecognizedText> m_text;
};

struct CaptureFixture : ::testing::Test {
    static void SetUpTestSuite() { ensureApp(); }

    CaptureFixture()
    {
        QObject::connect(capture.get(), &TriggerCapture::triggerChanged, [this](const QString& t) { trigger = t; });
        // Notes the time inside the signal, so endedAt holds the exact tick even when one advance
        // runs past it. It stays empty if the capture does not end.
        QObject::connect(capture.get(), &TriggerCapture::recordingChanged, [this](bool on) {
            if (!on)
                endedAt = clock.monotonicNow() - startedAt;
        });
    }
    void start()
    {
        startedAt = clock.monotonicNow();
        capture->start();
    }

    // The fakes keep a reference to the log, so it comes before them. The capture comes after the
    // clock and the fakes because its destructor still calls them.
    Log log;
    ManualClock clock;
    FakeListening listening{log};
    FakeEngine engine{log};
    std::unique_ptr<TriggerCapture> capture = std::make_unique<TriggerCapture>(listening, engine, clock, clock);
    QString trigger = QStringLiteral("before");
    MonotonicTime startedAt{};
    std::optional<MonotonicTime> endedAt;
};

struct Said {
    std::chrono::milliseconds at;
    QString text;
};

// One row of the table. Times count from the start of the capture, and the entries of said must be
// in ascending order, since the test moves the clock by the difference between them.
struct CaptureCase {
    const char* name;
    bool listeningBefore;
    std::vector<Said> said;
    bool stopPressed; // at endsAt, by the user
    std::chrono::milliseconds endsAt; // else on the 150 ms ticks
    QString trigger;
    bool listeningAfter;
};

class CaptureTable : public CaptureFixture, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureTable, EndsOnTimeWithTheTriggerAndListeningAsItShould)
{
    const CaptureCase& c = GetParam();
    listening.listening = c.listeningBefore;
    int nothingHeard = 0;
    QObject::connect(capture.get(), &TriggerCapture::nothingHeard, [&] { ++nothingHeard; });
    start();
    EXPECT_TRUE(capture->isRecording());
    EXPECT_TRUE(listening.gated);
    EXPECT_TRUE(listening.isListening());
    EXPECT_EQ(trigger, QString()) << "the trigger starts empty";

    std::chrono::milliseconds now{0};
    for (const Said& s : c.said) {
        clock.advance(s.at - now);
        now = s.at;
        ASSERT_TRUE(capture->isRecording()) << "ended before " << s.at.count() << " ms";
        engine.say(s.text);
        EXPECT_EQ(capture->liveTranscript(), s.text);
    }
    // Stops 1 ms short of the end, then takes the last step alone, which pins the end from both
    // sides. In the first row the clock goes from 600 to 1799 ms, then to 1800.
    clock.advance(c.endsAt - now - 1ms);
    EXPECT_TRUE(capture->isRecording()) << "still running 1 ms before its end";
    clock.advance(1ms);
    if (c.stopPressed)
        capture->stop(); // the record button
    EXPECT_FALSE(capture->isRecording());
    ASSERT_TRUE(endedAt);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(*endedAt), c.endsAt);

    EXPECT_EQ(trigger, c.trigger);
    // Every case without words runs to the limit, and says so.
    EXPECT_EQ(nothingHeard, c.trigger.isEmpty() ? 1 : 0);
    EXPECT_FALSE(listening.gated) << "the matcher is let in again";
    EXPECT_FALSE(engine.captureMode()) << "the triggers' model again";
    EXPECT_EQ(listening.isListening(), c.listeningAfter);
    EXPECT_EQ(capture->liveTranscript(), QString());
    EXPECT_EQ(clock.pendingCount(), 0) << "no watch left behind";
}

// Mixed case on purpose: the live transcript must show it as said, while the trigger is expected
// in lower case.
const QString lights = QStringLiteral("Turn on the Lights");

// The limit rows end at 10,050 ms, the 67th tick; the 66th, at 9,900 ms, is still too early. In
// the row that never pauses, the last words come only 50 ms before the end, so the limit does not
// wait for silence.
INSTANTIATE_TEST_SUITE_P(StateMachine, CaptureTable,
    ::testing::Values(
        // Last words at 600 ms: quiet for 1.2 s at 1800 ms, a tick.
        CaptureCase{"two words then a pause", true, {{300ms, "Turn On"}, {600ms, lights}}, false, 1800ms,
            "turn on the lights", true},
        // Quiet from 700 ms: 1900 ms falls between ticks, so the one after.
        CaptureCase{"silence counted on ticks", true, {{700ms, "hello"}}, false, 1950ms, "hello", true},
        CaptureCase{"no speech runs to the limit", true, {}, false, 10'050ms, "", true},
        // An empty text refreshes the silence clock but arms nothing.
        CaptureCase{"empty transcripts arm nothing", true, {{500ms, ""}, {2000ms, ""}}, false, 10'050ms, "", true},
        CaptureCase{"an empty text after words delays the end", true, {{300ms, "lamp"}, {1000ms, ""}}, false, 2250ms,
            "lamp", true},
        CaptureCase{"speech that never pauses ends at the limit", true,
            {{1000ms, "a"}, {2000ms, "a b"}, {3000ms, "a b c"}, {4000ms, "a b c d"}, {5000ms, "a b c d e"},
                {6000ms, "a b c d e f"}, {7000ms, "a b c d e f g"}, {8000ms, "a b c d e f g h"},
                {9000ms, "a b c d e f g h i"}, {10'000ms, "a b c d e f g h i j"}},
            false, 10'050ms, "a b c d e f g h i j", true},
        CaptureCase{"listening it switched on goes off after the silence", false, {{400ms, "Kettle"}}, false, 1650ms,
            "kettle", false},
        CaptureCase{"and after the limit", false, {}, false, 10'050ms, "", false},
        CaptureCase{"and when the user stops", false, {{400ms, "kettle"}}, true, 900ms, "kettle", false},
        CaptureCase{"listening that was on stays on", true, {{400ms, "kettle"}}, true, 900ms, "kettle", true},
        // Full lower-casing, nothing trimmed.
        CaptureCase{
            "unicode lower-cased as said", true, {{100ms, " ÉCOLE Straße "}}, false, 1350ms, " école straße ", true}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) {
        // Test names may hold only letters, digits and underscores, so "no speech runs to the
        // limit" becomes no_speech_runs_to_the_limit. Two rows must not end up with the same name.
        // The cast is needed because isalnum is undefined for negative values.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(CaptureFixture, StartsInTheOrderThatKeepsTheFirstWordsAndEndsInReverse)
{
    listening.listening = false;
    start();
    // Capture mode before listening starts: its first session hears ordinary
    // English; the switch is the fresh session, so no restart on top of it.
    EXPECT_EQ(log, (Log{"capture mode on", "startListening", "gate off"}));
    log.clear();
    engine.say(QStringLiteral("kettle"), true);
    // The words came at 0 ms, so the silence is complete at 1200 ms, and 1350 ms leaves one tick
    // to spare.
    clock.advance(1350ms);
    EXPECT_EQ(log, (Log{"capture mode off", "gate on, restart", "stopListening"}));
}

TEST_F(CaptureFixture, ListeningThatCannotStartEndsAtTheLimitAndIsStoppedHarmlessly)
{
    listening.listening = false;
    // The capture does not check whether listening really came on: it runs to the limit and still
    // calls stopListening, as it had asked for the start.
    listening.canStart = false;
    start();
    EXPECT_TRUE(capture->isRecording()) << "the capture goes on";
    clock.advance(10'050ms);
    EXPECT_FALSE(capture->isRecording());
    EXPECT_EQ(log.back(), "stopListening");
    EXPECT_EQ(trigger, QString());
}

TEST_F(CaptureFixture, StopWithoutACaptureStillLetsTheMatcherInAndRestarts)
{
    // Closing the editor may call stop with nothing under way, so it must work without a start
    // before it and must not touch listening.
    capture->stop();
    EXPECT_EQ(log, (Log{"gate on, restart"}));
    EXPECT_EQ(trigger, QStringLiteral("before")) << "stop leaves the trigger alone; Clear empties it";
    listening.listening = true;
    capture->stop();
    EXPECT_TRUE(listening.isListening()) << "no capture switched it on";
}

TEST_F(CaptureFixture, AnEndedCaptureNeverSwitchesListeningOffAgain)
{
    listening.listening = false;
    start();
    // This stop turns off the listening the capture had turned on, and also forgets that it did.
    // Otherwise the second stop would turn off what the user has just resumed.
    capture->stop();
    EXPECT_FALSE(listening.isListening());
    listening.startListening(); // the user resumes, then cancels the editor
    log.clear();
    capture->stop();
    EXPECT_EQ(log, (Log{"gate on, restart"}));
    EXPECT_TRUE(listening.isListening());
}

TEST_F(CaptureFixture, TranscriptsAfterTheEndAreIgnoredAndTheTriggerStays)
{
    start();
    engine.say(QStringLiteral("lamp"));
    capture->stop();
    engine.say(QStringLiteral("something else"));
    EXPECT_EQ(trigger, QStringLiteral("lamp"));
    EXPECT_EQ(capture->liveTranscript(), QString());
    // Far beyond both the silence and the limit, so a timer left running would have fired by now.
    clock.advance(20s);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(CaptureFixture, AWallClockJumpNeitherEndsNorProlongsACapture)
{
    start();
    engine.say(QStringLiteral("lamp"));
    // Moves only the wall time, an hour back and later two hours forward. The silence still ends
    // at 1050 + 150 = 1200 ms, which shows that it is measured on the monotonic clock.
    clock.jumpWall(-3600s);
    clock.advance(1050ms);
    EXPECT_TRUE(capture->isRecording());
    clock.jumpWall(7200s);
    clock.advance(150ms);
    EXPECT_FALSE(capture->isRecording());
}

TEST_F(CaptureFixture, StartingOverRestartsTheSessionAndTheTimers)
{
    start();
    engine.say(QStringLiteral("lamp"));
    clock.advance(900ms);
    log.clear();
    // Starts again without a stop. Capture mode and listening are already on, so neither brings a
    // fresh session, and the engine has to be asked for a restart.
    capture->start();
    EXPECT_EQ(log, (Log{"gate off", "restart"})) << "still capturing: a fresh session asked for";
    EXPECT_EQ(trigger, QString());
    // The old limit would have struck 9150 ms after the restart, and the old "lamp" would have
    // ended the capture through silence even sooner. Still recording here means both were reset.
    clock.advance(9900ms);
    EXPECT_TRUE(capture->isRecording()) << "the limit counts from the new start";
    clock.advance(150ms);
    EXPECT_FALSE(capture->isRecording());
    EXPECT_TRUE(listening.isListening());
}

TEST_F(CaptureFixture, DestroyingTheCaptureEndsItAndLeavesNoTimer)
{
    listening.listening = false;
    start();
    engine.say(QStringLiteral("lamp"));
    // No stop is called, so the destructor has to do the whole ending itself.
    capture.reset();
    EXPECT_FALSE(listening.isListening()) << "closing the editor gives back the pause";
    EXPECT_FALSE(listening.gated);
    EXPECT_FALSE(engine.captureMode());
    EXPECT_EQ(clock.pendingCount(), 0);
    // The words and the 20 s that follow would reach a destroyed object if a connection or a timer
    // had outlived the capture.
    engine.say(QStringLiteral("late")); // nobody listens any more
    clock.advance(20s);
}

} // namespace
} // namespace pm::test
