/*
 * Checks what the engine does around start(), stop() and restart(): the states it publishes, what
 * it takes from the input and the route and gives back, and which hints and model a session gets.
 * Restarts and session results are queued on the manual clock, so a turn() or advance() has to
 * come before their effects are checked. The first-buffer signal and the level of a fed buffer
 * come through Qt's event loop and need processEvents() instead.
 */
#include "EngineFixture.h"

#include <QCoreApplication>

namespace pm::test {
namespace {

using S = SpeechState;

TEST_F(EngineFixture, StartCapturesAndStartsOneSessionWithTheHintsAndModel)
{
    models->model = std::make_shared<CustomModelConfig>(CustomModelConfig{QStringLiteral("triggers.bin"), {}, {}});
    engine->setContextualStrings({QStringLiteral("go"), QStringLiteral("open mail")});
    engine->start();

    EXPECT_EQ(states, (std::vector<S>{S::starting(), S::listening()}));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(input.isRunning());
    ASSERT_EQ(sessionCount(), 1u);
    EXPECT_TRUE(lastSession().request.reportPartialResults);
    EXPECT_EQ(lastSession().request.contextualStrings, (QStringList{"open mail", "go"}));
    EXPECT_EQ(lastSession().request.customModel, models->model);

    engine->stop();
    EXPECT_EQ(states.back(), S::idle());
    EXPECT_FALSE(input.isRunning());
    EXPECT_FALSE(input.isObserved());
    EXPECT_EQ(recognizer->liveSessions(), 0);
    EXPECT_EQ(models->cancels, 1);
}

TEST_F(EngineFixture, WithoutAnAvailableRecognizerStartPublishesTheErrorAndCapturesNothing)
{
    for (bool absent : {true, false}) {
        SCOPED_TRACE(absent ? "no recogniser" : "recogniser not available");
        // In the first pass recognizer is null, so the helpers that read it, such as
        // sessionCount(), cannot be used in this loop.
        recognizer = absent ? nullptr : std::make_shared<FakeRecognizer>();
        if (recognizer) {
            recognizer->available = false;
            recognizer->reason = QStringLiteral("Speech model not installed — install pocketsphinx-en-us");
        }
        // An engine gets its recogniser when it is built, so each case needs a new one. states
        // still holds the previous case's error and is cleared afterwards.
        makeEngine(clock);
        states.clear();
        const int startsBefore = input.starts;

        EXPECT_NO_THROW(engine->start());

        // The recogniser's own reason, naming what to install.
        EXPECT_EQ(states,
            (std::vector<S>{
                S::error(absent ? QStringLiteral("Speech recognizer unavailable")
                                : QStringLiteral("Speech model not installed — install pocketsphinx-en-us"))}));
        EXPECT_EQ(input.starts, startsBefore);
        EXPECT_FALSE(engine->isRunning());
        engine->restart();
        turn();
        EXPECT_EQ(states.size(), 1u);
    }
}

// A failed start gives back everything it set up and says so; it never
// stays "starting".
TEST_F(EngineFixture, FailedStartUndoesTapBypassAndObserverAndPublishesTheError)
{
    route.devices = {kHeadset, kBuiltIn};
    route.defaultId = kHeadset.id;
    // Only the next start of the input fails; the second start() below must succeed.
    input.failingStarts = 1;

    try {
        engine->start();
        FAIL() << "start() should throw";
    } catch (const SpeechEngineError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), input.failure);
    }

    EXPECT_EQ(states, (std::vector<S>{S::starting(), S::error(input.failure)}));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(input.isObserved());
    EXPECT_EQ(route.defaultId, kHeadset.id) << "the headset is the default again";
    EXPECT_EQ(route.listenerCount(), 0);
    EXPECT_EQ(sessionCount(), 0u);

    // Nothing of the failed start runs later, and the next start works.
    advance(120s);
    // Two minutes is longer than the 45 s rotation interval, so a timer left over would have
    // published a third state by now.
    EXPECT_EQ(states.size(), 2u);
    engine->start();
    EXPECT_EQ(engine->state(), S::listening());
    EXPECT_EQ(route.defaultId, kBuiltIn.id);
}

TEST_F(EngineFixture, RestartOnAnEngineThatIsNotRunningDoesNothing)
{
    engine->restart();
    turn();
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(sessionCount(), 0u);

    startEngine();
    engine->stop();
    states.clear();
    engine->restart();
    advance(10s);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(sessionCount(), 1u);

    // restart() followed at once by stop(): idle, nothing afterwards.
    startEngine();
    engine->restart();
    // stop() comes before the queued step of restart() has had its turn, so not even restarting is
    // published.
    engine->stop();
    advance(10s);
    EXPECT_EQ(states, (std::vector<S>{S::idle()}));
}

TEST_F(EngineFixture, HintsAreLongestFirstAtMostAHundredAndTheModelGetsThemAll)
{
    engine->setContextualStrings({"go", "open mail", "zoom in", "mute", "lock"});
    // Nine, seven, four, four and two characters; lock and mute tie and come in alphabetical
    // order, not in the order given.
    EXPECT_EQ(engine->contextualStrings(), (QStringList{"open mail", "zoom in", "lock", "mute", "go"}));

    QStringList many; // lengths 1 to 150, shuffled
    // 7 and 150 have no common factor, so (i * 7) % 150 takes each value from 0 to 149 once: i = 1
    // gives length 8, i = 22 gives 5. The hundred longest are then 150 down to 51.
    for (int i = 0; i < 150; ++i)
        many.push_back(QString((i * 7) % 150 + 1, QLatin1Char('x')));
    engine->setContextualStrings(many);
    ASSERT_EQ(engine->contextualStrings().size(), 100);
    EXPECT_EQ(engine->contextualStrings().front().size(), 150);
    EXPECT_EQ(engine->contextualStrings().back().size(), 51);
    EXPECT_EQ(models->refreshes.back(), many);

    // Lengths count what a reader sees: one accented letter is one character.
    EXPECT_EQ(SFSpeechRecognizerEngine::orderedHints({"ab", QStringLiteral("e\u0301")}),
        (QStringList{"ab", QStringLiteral("e\u0301")}));
}

TEST_F(EngineFixture, TheRunningSessionKeepsItsHintsAndTheNextTakesTheNewOnes)
{
    engine->setContextualStrings({"lock"});
    startEngine();
    engine->setContextualStrings({"mute"});
    EXPECT_EQ(lastSession().request.contextualStrings, QStringList{"lock"});
    // No rotation came before, so the spacing does not hold this one back and one turn is enough.
    engine->restart();
    turn();
    EXPECT_EQ(lastSession().request.contextualStrings, QStringList{"mute"});
}

TEST_F(EngineFixture, RecognisedTextIsLoggedOnlyAsPrivate)
{
    // Lets debug entries into the log as well, so the search for the spoken words covers them too.
    LogStore::setMinimumLevel(LogLevel::debug);
    startEngine();
    lastSession().final(QStringLiteral("open the secret diary"));
    turn();

    const QStringList messages = logMessages();
    EXPECT_TRUE(messages.contains(QStringLiteral("Final result, rotating. Text=<private>")))
        << messages.join('\n').toStdString();
    for (const QString& m : messages)
        EXPECT_FALSE(m.contains(QStringLiteral("secret"))) << m.toStdString();
}

TEST_F(EngineFixture, FirstBufferSignalFiresOnceAfterEachStartAndTheLevelIsPublished)
{
    int firstBuffers = 0;
    QObject::connect(engine.get(), &SpeechEngine::firstAudioBuffer, [&] { ++firstBuffers; });
    std::vector<float> levels;
    engine->subscribeAmplitude(engine.get(), [&](float level) { levels.push_back(level); });
    EXPECT_EQ(levels, std::vector<float>{0.0f}) << "a new subscriber gets the current level first";

    startEngine();
    // 16384 of 32768 is half of full scale, hence the level 0.5. The manual clock stands still
    // between the two buffers, so the second falls inside the throttle's 50 ms and levels holds
    // just 0 and 0.5.
    input.feed(std::vector<std::int16_t>(1600, 16384));
    input.feed(std::vector<std::int16_t>(1600, 16384));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstBuffers, 1);
    EXPECT_FLOAT_EQ(engine->amplitude(), 0.5f);
    EXPECT_EQ(levels.size(), 2u) << "the second buffer came within 50 ms";

    // A reconfiguration does not fire it again; a new start does.
    input.changeConfiguration();
    // Capture is reopened only once the debounce has run out, so the next buffer belongs to the
    // reopened capture.
    advance(AudioTap::configChangeDebounce);
    input.feed(std::vector<std::int16_t>(1600, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstBuffers, 1);
    engine->stop();
    engine->start();
    input.feed(std::vector<std::int16_t>(1600, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstBuffers, 2);
}

TEST_F(EngineFixture, StateSubscribersGetTheCurrentStateFirst)
{
    startEngine();
    std::vector<S> seen;
    QObject context;
    // The subscription comes after the start, so listening is the first value and starting is not
    // replayed.
    engine->subscribeState(&context, [&](const S& s) { seen.push_back(s); });
    engine->stop();
    EXPECT_EQ(seen, (std::vector<S>{S::listening(), S::idle()}));
}

} // namespace
} // namespace pm::test
