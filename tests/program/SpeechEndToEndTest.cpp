#include "base/Clock.h"
#include "base/PreferenceKey.h"
#include "base/Preferences.h"
#include "base/XdgSandbox.h"
#include "platform/linux/pulse/PulseAudioInput.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "platform/pulse/PulseSupport.h"
#include "program/ProductionParts.h"
#include "speech/AudioTap.h"
#include "speech/CustomLanguageModel.h"
#include "speech/SFSpeechRecognizerEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pm::test {
namespace {

// The key these tests hand to the recogniser they build, with the program's default.
const Pref<bool> consentKey{"speechConsent", false, WhenAbsent::meansFalse};

// The whole path on real parts: espeak-ng speaks into the virtual
// microphone, PulseAudio captures, PocketSphinx recognises, the engine
// publishes the text.
class SpeechEndToEndTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "speech_end_to_end_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    void SetUp() override { PM_REQUIRE_SOUND_SERVER(); }

    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.json"))};
    std::shared_ptr<SphinxRecognizer> recognizer = std::make_shared<SphinxRecognizer>(preferences, consentKey);
    PulseAudioInput input;
    Speaker speaker;

    // The product's engine on the real capture, with the trigger model built
    // into the test's folder; `built` turns true once a build installed.
    std::unique_ptr<SFSpeechRecognizerEngine> makeEngine(bool& built)
    {
        auto model
            = std::make_unique<CustomLanguageModel>(*recognizer, dir.filePath(QStringLiteral("lm/triggers.bin")));
        model->onBuildFinished = [&built](bool installed) { built = installed; };
        return std::make_unique<SFSpeechRecognizerEngine>(recognizer,
            std::make_unique<AudioTap>(input, nullptr, SystemClock::instance(), QtScheduler::instance()),
            std::make_unique<TriggerModelProvider>(std::move(model)), SystemClock::instance(), QtScheduler::instance());
    }
};

TEST_F(SpeechEndToEndTest, SpeechPlayedIntoTheVirtualMicComesOutAsRecognisedText)
{
    ASSERT_TRUE(recognizer->isAvailable()) << "the en-us model is missing (pocketsphinx-en-us)";
    bool built = false;
    const auto owned = makeEngine(built);
    SFSpeechRecognizerEngine& engine = *owned;
    engine.setContextualStrings({QStringLiteral("open mail"), QStringLiteral("lock screen")});
    ASSERT_TRUE(eventually([&] { return built; }, 60'000)) << "the trigger model was not built";

    QStringList finals;
    QObject::connect(&engine, &SpeechEngine::textRecognized, [&](const RecognizedText& t) {
        if (t.isFinal)
            finals.push_back(t.text);
    });
    engine.start();
    ASSERT_EQ(engine.state(), SpeechState::listening());
    // The decoder's first utterance is its weakest: it is not one of the triggers.
    speaker.play(speaker.say(QStringLiteral("good morning"), QStringLiteral("warm-up")));
    ASSERT_TRUE(eventually([&] { return !finals.isEmpty(); }, 30'000));
    speaker.play(speaker.say(QStringLiteral("lock screen"), QStringLiteral("lock-screen")));

    EXPECT_TRUE(eventually([&] { return finals.contains(QStringLiteral("lock screen")); }, 30'000))
        << "finals: " << finals.join(" | ").toStdString();
    const auto queued = engine.recognizedText().takeAll();
    EXPECT_TRUE(std::any_of(queued.begin(), queued.end(), [](const RecognizedText& t) {
        return t.isFinal && t.text == QStringLiteral("lock screen");
    })) << "the stream carries it too";
    engine.stop();
}

// Triggers said one after the other: each utterance ends the session, and
// the next one starts within the rotation spacing; none is lost to the gap.
TEST_F(SpeechEndToEndTest, TriggersInQuickSuccessionAreAllHeard)
{
    ASSERT_TRUE(recognizer->isAvailable());
    bool built = false;
    const auto owned = makeEngine(built);
    SFSpeechRecognizerEngine& engine = *owned;
    engine.setContextualStrings({QStringLiteral("lock screen"), QStringLiteral("next")});
    ASSERT_TRUE(eventually([&] { return built; }, 60'000));

    int heard = 0;
    QStringList finals;
    QObject::connect(&engine, &SpeechEngine::textRecognized, [&](const RecognizedText& t) {
        if (t.isFinal) {
            finals.push_back(t.text);
            heard += t.text == QStringLiteral("lock screen") ? 1 : 0;
        }
    });
    engine.start();
    // The decoder's first utterance is its weakest: it is not one of the triggers.
    speaker.play(speaker.say(QStringLiteral("good morning"), QStringLiteral("warm-up")));
    ASSERT_TRUE(eventually([&] { return !finals.isEmpty(); }, 30'000));
    speaker.play(speaker.repeat(QStringLiteral("lock screen"), 3, 0.4, QStringLiteral("three")));
    EXPECT_TRUE(eventually([&] { return heard >= 3; }, 30'000)) << "finals: " << finals.join(" | ").toStdString();
    engine.stop();
}

// Listening starts before the triggers' model is ready, as it does at
// launch, and the model is rebuilt while listening: the very first utterance
// after each build is a trigger, with no other speech before it to end the
// session that began without that model.
TEST_F(SpeechEndToEndTest, TheFirstUtteranceAfterEachModelBuildIsHeardWithThatModel)
{
    ASSERT_TRUE(recognizer->isAvailable());
    bool built = false;
    const auto owned = makeEngine(built);
    SFSpeechRecognizerEngine& engine = *owned;
    QStringList finals;
    QObject::connect(&engine, &SpeechEngine::textRecognized, [&](const RecognizedText& t) {
        if (t.isFinal)
            finals.push_back(t.text);
    });
    engine.setContextualStrings({QStringLiteral("lock screen")});
    engine.start();
    ASSERT_EQ(engine.state(), SpeechState::listening());
    ASSERT_TRUE(eventually([&] { return built; }, 60'000)) << "the trigger model was not built";

    speaker.play(speaker.say(QStringLiteral("lock screen"), QStringLiteral("first")));
    ASSERT_TRUE(eventually([&] { return !finals.isEmpty(); }, 30'000));
    EXPECT_EQ(finals.join(" | ").toStdString(), "lock screen") << "the first utterance after launch";

    // A phrase added while listening: the session under way when the new
    // model is installed is the one that hears it.
    finals.clear();
    built = false;
    engine.setContextualStrings({QStringLiteral("lock screen"), QStringLiteral("open mail")});
    ASSERT_TRUE(eventually([&] { return built; }, 60'000)) << "the trigger model was not rebuilt";
    speaker.play(speaker.say(QStringLiteral("open mail"), QStringLiteral("added")));
    ASSERT_TRUE(eventually([&] { return !finals.isEmpty(); }, 30'000));
    EXPECT_EQ(finals.join(" | ").toStdString(), "open mail") << "the first utterance after the rebuild";
    engine.stop();
}

// The private sound server of scripts/ci-services, stopped and started again
// alone; started again at the end of the scope if a test left it stopped.
class SoundServerOutage {
public:
    bool stop() { return m_stopped = run(QStringLiteral("stop-pulse")); }
    bool start()
    {
        m_stopped = !run(QStringLiteral("start-pulse"));
        return !m_stopped;
    }
    ~SoundServerOutage()
    {
        if (m_stopped)
            run(QStringLiteral("start-pulse"));
    }

private:
    static bool run(const QString& verb)
    {
        const ToolRun r = runTool(QStringLiteral(PM_CI_SERVICES), {verb});
        EXPECT_EQ(r.exitCode, 0) << verb.toStdString() << ": " << r.err.toStdString();
        return r.exitCode == 0;
    }
    bool m_stopped = false;
};

// The sound server goes away for five seconds while listening (a restart, a
// resume from suspend): the reconnect gives up and says so for as long as
// the server is away, and listening comes back by itself once it is there.
TEST_F(SpeechEndToEndTest, ListeningComesBackAfterTheSoundServerWasAwayFiveSeconds)
{
    ASSERT_TRUE(recognizer->isAvailable());
    bool built = false;
    const auto owned = makeEngine(built);
    SFSpeechRecognizerEngine& engine = *owned;
    engine.setContextualStrings({QStringLiteral("lock screen")});
    ASSERT_TRUE(eventually([&] { return built; }, 60'000));
    QStringList finals;
    QObject::connect(&engine, &SpeechEngine::textRecognized, [&](const RecognizedText& t) {
        if (t.isFinal)
            finals.push_back(t.text);
    });
    engine.start();
    ASSERT_EQ(engine.state(), SpeechState::listening());

    const SpeechState lost = SpeechState::error(SFSpeechRecognizerEngine::reconnectFailedMessage);
    SoundServerOutage outage;
    QElapsedTimer away;
    away.start();
    ASSERT_TRUE(outage.stop());
    ASSERT_TRUE(eventually([&] { return engine.state() == lost; }, 20'000));
    QTest::qWait(std::max<int>(0, 5'000 - int(away.elapsed())));
    EXPECT_EQ(engine.state(), lost) << "the state stays while the server is away";
    ASSERT_TRUE(outage.start());

    ASSERT_TRUE(eventually([&] { return engine.state() == SpeechState::listening(); }, 20'000));
    speaker.play(speaker.say(QStringLiteral("lock screen"), QStringLiteral("after-outage")));
    EXPECT_TRUE(eventually([&] { return finals.contains(QStringLiteral("lock screen")); }, 30'000))
        << "finals: " << finals.join(" | ").toStdString();
    engine.stop();
}

TEST_F(SpeechEndToEndTest, TheProgramsEngineStartsListensAndStops)
{
    XdgSandbox sandbox; // the trigger model goes to its lm folder
    const CoordinatorEnvironment env{SystemClock::instance(), QtScheduler::instance(), preferences};
    SpeechParts parts = makeSpeechParts(env);
    SpeechEngine& engine = *parts.engine;
    bool firstBuffer = false;
    QObject::connect(&engine, &SpeechEngine::firstAudioBuffer, [&] { firstBuffer = true; });
    engine.setContextualStrings({QStringLiteral("lock screen")});
    engine.start();
    EXPECT_EQ(engine.state(), SpeechState::listening());
    EXPECT_TRUE(eventually([&] { return firstBuffer; }));
    engine.stop();
    EXPECT_EQ(engine.state(), SpeechState::idle());
}

} // namespace
} // namespace pm::test
