/*
 * Drives the analyzer engine through a fake recognizer and audio input and compares the exact
 * sequence of states it signals. Each test gets a fresh engine from make(), wired to record states
 * and count first-buffer signals. start() only announces the starting state; recognition begins
 * when the event loop runs, so tests call processEvents() before they look at sessions.
 */
#include "EngineFixture.h"
#include "speech/SpeechAnalyzerEngine.h"

#include <QCoreApplication>

namespace pm::test {
namespace {

using S = SpeechState;

class AnalyzerTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { ensureApp(); }
    void SetUp() override { make(); }

    void make()
    {
        // The old engine goes before the new one is built, so two never share the recognizer and
        // the input.
        engine.reset();
        engine = std::make_unique<SpeechAnalyzerEngine>(
            recognizer, std::make_unique<AudioTap>(input, nullptr, clock, clock), clock);
        QObject::connect(engine.get(), &SpeechEngine::stateChanged, [this](const S& s) { states.push_back(s); });
        QObject::connect(engine.get(), &SpeechEngine::firstAudioBuffer, [this] { ++firstBuffers; });
    }
    void startAndRun()
    {
        engine->start();
        QCoreApplication::processEvents();
    }

    ManualClock clock;
    FakeAudioInput input;
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    std::unique_ptr<SpeechAnalyzerEngine> engine;
    std::vector<S> states;
    int firstBuffers = 0;
};

TEST_F(AnalyzerTest, TranscribesContinuouslyWithoutRotating)
{
    startAndRun();
    EXPECT_EQ(states, (std::vector<S>{S::starting(), S::listening()}));
    ASSERT_EQ(recognizer->sessions.size(), 1u);

    // A session opened by the start receives the fed samples unchanged in number: 160 in, 160 out.
    input.feed(std::vector<std::int16_t>(160, 3));
    EXPECT_EQ(recognizer->last().samples().size(), 160u);
    recognizer->last().partial(QStringLiteral("open"));
    recognizer->last().final(QStringLiteral("open mail"));
    // The next utterance goes on at once: no spacing, no new state.
    EXPECT_EQ(recognizer->sessions.size(), 2u);
    EXPECT_EQ(states.size(), 2u);
    EXPECT_EQ(engine->recognizedText().size(), 2u);

    clock.advance(10min);
    EXPECT_EQ(recognizer->sessions.size(), 2u) << "no timer rotation";
    QCoreApplication::processEvents();
    EXPECT_EQ(firstBuffers, 0) << "its first-buffer signal never fires";
}

TEST_F(AnalyzerTest, AnErrorEndsRecognitionWithItsDescription)
{
    startAndRun();
    recognizer->last().error(QStringLiteral("decoder crashed"));
    EXPECT_EQ(engine->state(), S::error(QStringLiteral("decoder crashed")));
    input.feed(std::vector<std::int16_t>(160, 3));
    // No second session was opened, so last() is still the failed one, and its empty samples show
    // that the later buffer did not reach it.
    EXPECT_TRUE(recognizer->last().samples().empty()) << "the buffer subscription ended";
    EXPECT_EQ(recognizer->sessions.size(), 1u);
}

TEST_F(AnalyzerTest, AMissingModelAsksForTheLocaleThenFails)
{
    recognizer->available = false;
    recognizer->failingStarts = 1;
    startAndRun();
    EXPECT_EQ(states,
        (std::vector<S>{S::starting(), S::needsLocaleDownload(QStringLiteral("en-US"), 0),
            S::error(QStringLiteral("model gone"))}));
}

TEST_F(AnalyzerTest, RestartStopsAndStartsOnlyARunningEngine)
{
    // Nothing runs yet, so restart() must not even signal idle.
    engine->restart();
    EXPECT_TRUE(states.empty());
    startAndRun();
    states.clear();
    engine->restart();
    QCoreApplication::processEvents();
    EXPECT_EQ(states, (std::vector<S>{S::idle(), S::starting(), S::listening()}));
    EXPECT_EQ(recognizer->liveSessions(), 1);

    // A failed start inside restart() is not thrown.
    input.failingStarts = 1;
    // The engine is running here, so restart() gets as far as starting again; the input's failure
    // ends up in the state.
    EXPECT_NO_THROW(engine->restart());
    EXPECT_EQ(engine->state(), S::error(input.failure));
}

TEST_F(AnalyzerTest, HintsAreKeptAsGivenUpToAHundred)
{
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many.push_back(QString::number(i));
    engine->setContextualStrings(many);
    // Of "0" to "149" the first hundred stay in order, up to "99".
    EXPECT_EQ(engine->contextualStrings(), many.mid(0, 100));
}

TEST_F(AnalyzerTest, StopBeforeRecognitionBeganLeavesItIdle)
{
    engine->start();
    // The event loop has not run since start(), so no session exists to be closed and none may
    // open afterwards.
    engine->stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(states, (std::vector<S>{S::starting(), S::idle()}));
    EXPECT_TRUE(recognizer->sessions.empty());
}

} // namespace
} // namespace pm::test
