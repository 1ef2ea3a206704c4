#include "EngineFixture.h"

#include <algorithm>
#include <functional>

namespace pm::test {
namespace {

using S = SpeechState;
using E = SFSpeechRecognizerEngine;

// Listening that no rotation led to: a resume after a pause.
int countResumes(const std::vector<S>& states)
{
    int n = 0;
    for (std::size_t i = 1; i < states.size(); ++i)
        n += states[i] == S::listening() && states[i - 1] != S::restarting() ? 1 : 0;
    return n;
}

TEST_F(EngineFixture, AFinalResultGoesToTheStreamThenTheListenersAndRotatesWithTheSpacing)
{
    startEngine();
    engine->restart();
    turn(); // rotates at once: no rotation before
    ASSERT_EQ(sessionCount(), 2u);

    std::vector<RecognizedText> heard;
    QObject::connect(engine.get(), &SpeechEngine::textRecognized, [&](const RecognizedText& t) {
        EXPECT_EQ(engine->recognizedText().size(), 1u) << "the stream has it before the listeners";
        heard.push_back(t);
    });
    advance(500ms);
    lastSession().final(QStringLiteral("lock"));
    turn();

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].isFinal);
    EXPECT_EQ(heard[0].text, QStringLiteral("lock"));
    EXPECT_EQ(heard[0].timestamp, clock.wallNow());
    EXPECT_EQ(engine->recognizedText().tryTake()->text, QStringLiteral("lock"));

    advance(999ms);
    EXPECT_EQ(sessionCount(), 2u) << "no start within 1.5 s of the last rotation";
    advance(1ms);
    EXPECT_EQ(sessionCount(), 3u);
    EXPECT_EQ(states, (std::vector<S>{S::restarting(), S::listening(), S::restarting(), S::listening()}));
}

// What the recogniser doubts is still what was said: published whole, with
// the doubt, and a final one rotates like any other.
TEST_F(EngineFixture, ResultsWhoseTriggersTheRecognizerDoubtsArePublishedWholeAndMarked)
{
    startEngine();
    engine->restart();
    turn();
    ASSERT_EQ(sessionCount(), 2u);
    advance(500ms);
    lastSession().partial(QStringLiteral("please open mail"), false);
    lastSession().final(QStringLiteral("please open mail now"), false);
    turn();

    std::vector<RecognizedText> heard;
    while (auto t = engine->recognizedText().tryTake())
        heard.push_back(*t);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], (RecognizedText{QStringLiteral("please open mail"), false, clock.wallNow(), false}));
    EXPECT_EQ(heard[1], (RecognizedText{QStringLiteral("please open mail now"), true, clock.wallNow(), false}));
    advance(1000ms);
    EXPECT_EQ(sessionCount(), 3u);
}

TEST_F(EngineFixture, RequestsWithinTheSpacingMergeIntoOneRotation)
{
    startEngine();
    engine->restart();
    turn();
    ASSERT_EQ(sessionCount(), 2u);
    for (int i = 0; i < 3; ++i) {
        advance(300ms);
        engine->restart();
        turn();
    }
    EXPECT_EQ(sessionCount(), 2u);
    advance(599ms);
    EXPECT_EQ(sessionCount(), 2u);
    advance(1ms); // 1.5 s after the rotation
    EXPECT_EQ(sessionCount(), 3u);
    advance(10s);
    EXPECT_EQ(sessionCount(), 3u);
    EXPECT_EQ(recognizer->liveSessions(), 1);
}

TEST_F(EngineFixture, TheTimerRotatesEveryFortyFiveSecondsWithoutTouchingCapture)
{
    startEngine();
    const int inputStarts = input.starts;
    advance(E::rotationInterval - 1ms);
    EXPECT_EQ(sessionCount(), 1u);
    advance(1ms);
    EXPECT_EQ(sessionCount(), 2u);
    advance(E::rotationInterval);
    EXPECT_EQ(sessionCount(), 3u);
    EXPECT_EQ(input.starts, inputStarts);
    EXPECT_EQ(recognizer->liveSessions(), 1);
}

// Speech under way goes on in the next session after the timer's rotation
// and a final result's; a restart (after a fired phrase) drops it, also when
// it merges into a pending rotation that would have handed it over.
TEST_F(EngineFixture, OnlyTimerAndFinalResultRotationsHandSpeechOver)
{
    startEngine();
    auto session = [&](std::size_t i) -> FakeSession& { return *recognizer->sessions.at(i); };
    advance(E::rotationInterval);
    ASSERT_EQ(sessionCount(), 2u);
    EXPECT_TRUE(session(0).handedOver()) << "timer";

    advance(2s);
    lastSession().final(QStringLiteral("x"));
    turn();
    ASSERT_EQ(sessionCount(), 3u);
    EXPECT_TRUE(session(1).handedOver()) << "final result";

    advance(2s);
    engine->restart();
    turn();
    ASSERT_EQ(sessionCount(), 4u);
    EXPECT_FALSE(session(2).handedOver()) << "restart";
    EXPECT_FALSE(session(2).isLive());

    advance(500ms);
    lastSession().final(QStringLiteral("x")); // deferred: within the spacing
    turn();
    engine->restart(); // merges into it
    turn();
    advance(1s);
    ASSERT_EQ(sessionCount(), 5u);
    EXPECT_FALSE(session(3).handedOver()) << "restart merged into a final result's rotation";

    advance(500ms);
    lastSession().final(QStringLiteral("x"));
    turn();
    advance(1s);
    ASSERT_EQ(sessionCount(), 6u);
    EXPECT_TRUE(session(4).handedOver()) << "deferred final result's rotation";

    engine->stop();
    EXPECT_FALSE(session(5).handedOver()) << "stop";
}

TEST_F(EngineFixture, ResultsOfRotatedSessionsChangeNothing)
{
    startEngine();
    for (int i = 0; i < E::consecutiveErrorCap; ++i)
        failCurrentSession();
    ASSERT_EQ(engine->state(), S::listening());
    FakeSession& old = *recognizer->sessions.front();
    states.clear();

    // A late partial, final and the cancellation error of a rotated session.
    old.partial(QStringLiteral("late"));
    old.final(QStringLiteral("late"));
    old.error(QStringLiteral("cancelled"));
    advance(10ms);

    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(engine->recognizedText().empty());
    const std::size_t sessions = sessionCount();
    advance(2s);
    EXPECT_EQ(sessionCount(), sessions) << "nothing asked for a rotation";
    // Had the stale error counted, this one would be the sixteenth.
    lastSession().partial(QStringLiteral("x"));
    EXPECT_EQ(engine->state(), S::listening());
}

// The timer's rotation can come just after a session ended its utterance,
// before its final result reached the engine: that result is what was said,
// published once, and asks for no rotation. Its partials, and anything from
// a session dropped rather than handed over, change nothing.
TEST_F(EngineFixture, AFinalResultOfASessionJustHandedOverIsPublishedOnce)
{
    startEngine();
    FakeSession& handed = lastSession();
    advance(E::rotationInterval);
    ASSERT_TRUE(handed.handedOver());
    const std::size_t sessions = sessionCount();
    std::vector<RecognizedText> heard;
    QObject::connect(engine.get(), &SpeechEngine::textRecognized, [&](const RecognizedText& t) { heard.push_back(t); });

    handed.partial(QStringLiteral("open"));
    handed.final(QStringLiteral("open mail"));
    handed.final(QStringLiteral("open mail"));
    advance(2s);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].isFinal);
    EXPECT_EQ(heard[0].text, QStringLiteral("open mail"));
    EXPECT_EQ(sessionCount(), sessions) << "nothing asked for a rotation";

    // A restart drops its session: a late final of that one is not published.
    FakeSession& dropped = lastSession();
    engine->restart();
    turn();
    ASSERT_FALSE(dropped.handedOver());
    dropped.final(QStringLiteral("lock screen"));
    advance(10ms);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(EngineFixture, SixteenErrorsInARowGiveTheErrorStateAndATenSecondRetry)
{
    startEngine();
    for (int i = 0; i < E::consecutiveErrorCap; ++i)
        failCurrentSession();
    EXPECT_EQ(engine->state(), S::listening());

    lastSession().error();
    turn();
    EXPECT_EQ(engine->state(), S::error(E::keepsFailingMessage));
    states.clear();
    advance(E::errorRetryDelay - 1ms);
    EXPECT_TRUE(states.empty());
    advance(1ms);
    EXPECT_EQ(states, (std::vector<S>{S::restarting(), S::listening()}));
}

// A rotation during the wait (here after a configuration change, which
// keeps the count) rotates at once; its error adds no second retry.
TEST_F(EngineFixture, ErrorsDuringTheWaitKeepOneRetry)
{
    startEngine();
    for (int i = 0; i <= E::consecutiveErrorCap; ++i)
        failCurrentSession();
    ASSERT_EQ(engine->state(), S::error(E::keepsFailingMessage));
    advance(2s - AudioTap::configChangeDebounce);
    input.changeConfiguration();
    advance(AudioTap::configChangeDebounce);
    ASSERT_EQ(engine->state(), S::listening());
    lastSession().error();
    turn();
    EXPECT_EQ(engine->state(), S::error(E::keepsFailingMessage));

    advance(E::errorRetryDelay - 2s - E::minRotationInterval); // the retry is due
    EXPECT_EQ(engine->state(), S::listening());
    states.clear();
    advance(E::errorRetryDelay);
    EXPECT_TRUE(states.empty()) << "no second retry";
}

TEST_F(EngineFixture, AResultBetweenErrorsStartsTheCountAgain)
{
    startEngine();
    for (int i = 0; i < E::consecutiveErrorCap; ++i)
        failCurrentSession();
    lastSession().partial(QStringLiteral("hello"));
    failCurrentSession();
    EXPECT_EQ(engine->state(), S::listening());
}

TEST_F(EngineFixture, ASessionThatCannotStartCountsAsAnError)
{
    startEngine();
    recognizer->failingStarts = 1000;
    for (int i = 0; i < 40 && !engine->state().is<speech_states::Error>(); ++i) {
        if (i == 0) {
            engine->restart();
            turn();
        }
        advance(E::minRotationInterval);
    }
    EXPECT_EQ(engine->state(), S::error(E::keepsFailingMessage));
    recognizer->failingStarts = 0;
    advance(E::errorRetryDelay);
    EXPECT_EQ(engine->state(), S::listening());
    EXPECT_EQ(recognizer->liveSessions(), 1);
}

// A model that turned out not to load: no session can ever work, so the
// engine neither retries nor keeps the microphone open, and says why.
TEST_F(EngineFixture, ARecognizerThatCannotWorkStopsCaptureAndSaysWhy)
{
    const QString damaged = QStringLiteral("Speech model damaged — reinstall pocketsphinx-en-us");
    for (bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "its session cannot start" : "its session fails");
        recognizer->available = true;
        startEngine();
        recognizer->available = false;
        recognizer->reason = damaged;
        if (atStart) {
            recognizer->failingStarts = 1;
            engine->restart();
        } else {
            lastSession().error();
        }
        turn();
        EXPECT_EQ(engine->state(), S::error(damaged));
        EXPECT_FALSE(engine->isRunning());
        EXPECT_FALSE(input.isRunning()) << "the microphone stayed open";
        const std::size_t sessions = sessionCount();
        advance(E::errorRetryDelay * 3);
        EXPECT_EQ(sessionCount(), sessions) << "tried again";
        EXPECT_EQ(engine->state(), S::error(damaged));
        engine->stop();
    }
}

TEST_F(EngineFixture, EightHundredStartsInAnHourPauseForAMinuteThenResume)
{
    startEngine();
    rotateUntilRateLimited();
    EXPECT_EQ(sessionCount(), static_cast<std::size_t>(E::rateLimitThreshold));
    const auto n = states.size();
    ASSERT_GE(n, 2u);
    EXPECT_EQ(states[n - 2], S::restarting());
    EXPECT_EQ(states[n - 1], S::paused(PauseReason::rateLimited));
    EXPECT_EQ(recognizer->liveSessions(), 0);

    // A rotation during the pause pauses again but adds no second resume.
    states.clear();
    engine->restart();
    turn();
    advance(E::minRotationInterval);
    EXPECT_EQ(states, (std::vector<S>{S::restarting(), S::paused(PauseReason::rateLimited)}));

    advance(E::rateLimitPause - E::minRotationInterval - 1ms);
    EXPECT_EQ(sessionCount(), static_cast<std::size_t>(E::rateLimitThreshold));
    advance(1ms);
    EXPECT_EQ(sessionCount(), static_cast<std::size_t>(E::rateLimitThreshold) + 1);
    EXPECT_EQ(engine->state(), S::listening());

    advance(3min);
    EXPECT_EQ(countResumes(states), 1) << "exactly one resume";
    EXPECT_EQ(recognizer->liveSessions(), 1);
}

TEST_F(EngineFixture, StartsBeforeAStopStillCountAfterTheNextStart)
{
    startEngine();
    while (sessionCount() < static_cast<std::size_t>(E::rateLimitThreshold) - 1) {
        engine->restart();
        advance(E::minRotationInterval);
    }
    engine->stop();
    engine->start(); // start() itself does not apply the limit: the 800th start
    EXPECT_EQ(engine->state(), S::listening());
    EXPECT_EQ(sessionCount(), static_cast<std::size_t>(E::rateLimitThreshold));
    advance(E::minRotationInterval);
    engine->restart();
    turn();
    EXPECT_EQ(engine->state(), S::paused(PauseReason::rateLimited));
}

// Configuration change -> two failed reopenings -> fatal -> reconnect.
void breakCapture(FakeAudioInput& input, ManualClock& clock, int failingStarts)
{
    input.failingStarts = failingStarts;
    input.changeConfiguration();
    clock.advance(AudioTap::configChangeDebounce); // first attempt fails
    clock.advance(AudioTap::reconfigureRetryDelay); // the retry fails: fatal
}

TEST_F(EngineFixture, WhenCaptureCannotBeReopenedTheEngineReconnectsAfterHalfASecond)
{
    startEngine();
    breakCapture(input, clock, 2);
    EXPECT_EQ(engine->state(), S::restarting());
    EXPECT_FALSE(input.isRunning());
    EXPECT_EQ(recognizer->liveSessions(), 0);

    advance(E::reconnectDelay - 1ms);
    EXPECT_EQ(engine->state(), S::restarting());
    advance(1ms);
    EXPECT_EQ(engine->state(), S::listening());
    EXPECT_TRUE(input.isRunning());
    EXPECT_EQ(recognizer->liveSessions(), 1);
    EXPECT_TRUE(logMessages().contains(QStringLiteral("Silent restart succeeded")));

    input.feed(std::vector<std::int16_t>(160, 7));
    EXPECT_EQ(lastSession().samples().size(), 160u) << "buffers flow to the new session";
}

TEST_F(EngineFixture, TheReconnectEndsASessionThatARotationStartedDuringTheWait)
{
    startEngine();
    engine->restart();
    turn();
    advance(500ms);
    // The reconfiguration's rotation is deferred into the reconnect's wait.
    breakCapture(input, clock, 2);
    advance(400ms);
    ASSERT_EQ(recognizer->liveSessions(), 1);
    FakeSession& startedInTheWait = lastSession();

    advance(E::reconnectDelay);
    EXPECT_FALSE(startedInTheWait.isLive());
    EXPECT_EQ(recognizer->liveSessions(), 1);
    EXPECT_EQ(engine->state(), S::listening());
}

// The sound server stays away: the error stays, capture is tried again now
// and then, and between the tries the input is given back.
TEST_F(EngineFixture, AFailedReconnectEndsRunningAndGivesTheInputBack)
{
    route.devices = {kHeadset, kBuiltIn};
    route.defaultId = kHeadset.id;
    startEngine();
    ASSERT_EQ(route.defaultId, kBuiltIn.id);
    breakCapture(input, clock, 1000);
    advance(E::reconnectDelay);

    EXPECT_EQ(engine->state(), S::error(E::reconnectFailedMessage));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(input.isObserved());
    EXPECT_EQ(route.defaultId, kHeadset.id);
    states.clear();
    const auto sessions = sessionCount();
    const int inputStarts = input.starts;
    advance(5min);
    engine->restart();
    turn();
    EXPECT_TRUE(states.empty()) << "it keeps its state while capture cannot open";
    EXPECT_EQ(sessionCount(), sessions);
    EXPECT_GE(input.starts - inputStarts, 5min / E::reconnectRetryInterval) << "capture is tried again";
    EXPECT_FALSE(input.isRunning());
    EXPECT_FALSE(input.isObserved());
    EXPECT_EQ(route.defaultId, kHeadset.id);
    engine->stop();
    EXPECT_EQ(states, (std::vector<S>{S::idle()}));
    const int stoppedAt = input.starts;
    advance(5min);
    EXPECT_EQ(input.starts, stoppedAt) << "stop() ends the tries";
}

// Capture reopened only on the speakers' sound (the microphone went): the
// error says so in its own words, not as a lost sound server.
TEST_F(EngineFixture, ACaptureRefusedForAReasonToldSaysThatReason)
{
    startEngine();
    input.failure = QStringLiteral("No microphone found — only the speakers' sound (Monitor of Speakers) could be "
                                   "recorded, and Parlomatic does not listen to that. Connect a microphone.");
    breakCapture(input, clock, 1000);
    advance(E::reconnectDelay);
    EXPECT_EQ(engine->state(), S::error(input.failure));
    EXPECT_FALSE(input.isRunning());
    engine->stop();
}

// The sound server comes back after the reconnect gave up: listening
// resumes by itself at the next try, as after a start.
TEST_F(EngineFixture, AfterAFailedReconnectListeningResumesOnceCaptureOpens)
{
    route.devices = {kHeadset, kBuiltIn};
    route.defaultId = kHeadset.id;
    startEngine();
    breakCapture(input, clock, 3 + 4); // the reconnect and four tries fail
    advance(E::reconnectDelay);
    ASSERT_EQ(engine->state(), S::error(E::reconnectFailedMessage));
    states.clear();
    const auto sessions = sessionCount();

    advance(4 * E::reconnectRetryInterval);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(sessionCount(), sessions);
    advance(E::reconnectRetryInterval);
    EXPECT_EQ(states, (std::vector<S>{S::listening()}));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(input.isObserved());
    EXPECT_EQ(route.defaultId, kBuiltIn.id) << "the bypass is engaged again";
    ASSERT_EQ(sessionCount(), sessions + 1);
    EXPECT_EQ(recognizer->liveSessions(), 1);
    EXPECT_TRUE(logMessages().contains(QStringLiteral("Capture is back, listening again")));
    input.feed(std::vector<std::int16_t>(160, 7));
    EXPECT_EQ(lastSession().samples().size(), 160u) << "buffers flow to the new session";

    advance(E::rotationInterval);
    EXPECT_EQ(sessionCount(), sessions + 2) << "the rotation timer runs again";
    const int inputStarts = input.starts;
    advance(1min);
    EXPECT_EQ(input.starts, inputStarts) << "no tries once capture is back";
}

TEST_F(EngineFixture, ARateLimitPauseSurvivesAReconnect)
{
    startEngine();
    rotateUntilRateLimited();
    const auto sessions = sessionCount();
    breakCapture(input, clock, 2);
    advance(E::reconnectDelay);
    EXPECT_EQ(engine->state(), S::paused(PauseReason::rateLimited));
    EXPECT_EQ(sessionCount(), sessions);
    advance(E::rateLimitPause);
    EXPECT_EQ(engine->state(), S::listening());
    EXPECT_EQ(recognizer->liveSessions(), 1);
}

// Listening starts before the first model build is done, and a session lasts
// until something is said: the running session takes each new model at once,
// without a rotation.
TEST_F(EngineFixture, TheRunningSessionTakesEachNewModel)
{
    using Models = std::vector<std::shared_ptr<const CustomModelConfig>>;
    auto model = [] { return std::make_shared<CustomModelConfig>(CustomModelConfig{"triggers.bin", {}, {}}); };
    startEngine();
    ASSERT_EQ(sessionCount(), 1u);
    ASSERT_FALSE(lastSession().request.customModel);

    const auto first = model();
    models->install(first);
    EXPECT_EQ(lastSession().modelsTaken(), Models{first});
    EXPECT_EQ(sessionCount(), 1u);
    EXPECT_TRUE(states.empty());
    models->install(first); // told again: the session has it
    EXPECT_EQ(lastSession().modelsTaken(), Models{first});

    advance(2s);
    lastSession().final(QStringLiteral("x"));
    turn();
    ASSERT_EQ(sessionCount(), 2u);
    EXPECT_EQ(lastSession().request.customModel, first);
    const auto second = model();
    models->install(second);
    EXPECT_EQ(lastSession().modelsTaken(), Models{second});
    EXPECT_EQ(recognizer->sessions[0]->modelsTaken(), Models{first}) << "a rotated session is left alone";

    engine->stop();
    const auto third = model();
    models->install(third);
    EXPECT_EQ(lastSession().modelsTaken(), Models{second}) << "not running";
    engine->start();
    EXPECT_EQ(lastSession().request.customModel, third);
    EXPECT_TRUE(lastSession().modelsTaken().empty());
}

// Every deferred step, pending when stop() comes: nothing runs afterwards.
TEST_F(EngineFixture, StopCancelsEveryPendingStep)
{
    struct Case {
        const char* name;
        std::function<void(EngineFixture&)> pend;
    };
    const std::vector<Case> cases = {
        {"deferred rotation",
            [](EngineFixture& f) {
                f.engine->restart();
                f.turn();
                f.engine->restart();
                f.turn();
            }},
        {"rate-limit resume", [](EngineFixture& f) { f.rotateUntilRateLimited(); }},
        {"error retry",
            [](EngineFixture& f) {
                for (int i = 0; i <= E::consecutiveErrorCap; ++i)
                    f.failCurrentSession();
                ASSERT_TRUE(f.engine->state().is<speech_states::Error>());
            }},
        {"reconnect", [](EngineFixture& f) { breakCapture(f.input, f.clock, 2); }},
        {"capture retry after a failed reconnect",
            [](EngineFixture& f) {
                breakCapture(f.input, f.clock, 3);
                f.advance(E::reconnectDelay);
                ASSERT_TRUE(f.engine->state().is<speech_states::Error>());
            }},
        {"step after restart()", [](EngineFixture& f) { f.engine->restart(); }},
        {"step after a final result", [](EngineFixture& f) { f.lastSession().final(QStringLiteral("lock")); }},
        {"step after an error", [](EngineFixture& f) { f.lastSession().error(); }},
        {"reconfiguration debounce", [](EngineFixture& f) { f.input.changeConfiguration(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeEngine(clock);
        startEngine();
        c.pend(*this);
        engine->stop();
        states.clear();
        const auto sessions = sessionCount();
        const int inputStarts = input.starts;

        advance(10min);

        EXPECT_TRUE(states.empty());
        EXPECT_EQ(engine->state(), S::idle());
        EXPECT_EQ(sessionCount(), sessions);
        EXPECT_EQ(input.starts, inputStarts);
        EXPECT_EQ(recognizer->liveSessions(), 0);
    }
    // Nor in the next run, when start() follows the stop() at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("started again: ") + c.name);
        makeEngine(clock);
        startEngine();
        c.pend(*this);
        engine->stop();
        startEngine();
        const auto sessions = sessionCount();

        advance(E::rotationInterval - 1ms); // before the new run's first tick
        EXPECT_TRUE(states.empty());
        EXPECT_EQ(sessionCount(), sessions);
        advance(1min);
        EXPECT_EQ(countResumes(states), 0);
        EXPECT_EQ(recognizer->liveSessions(), engine->state() == S::listening() ? 1 : 0);
    }
}

} // namespace
} // namespace pm::test
