#include "app/AppCoordinator.h"
#include "app/AppFakes.h"
#include "base/Clock.h"
#include "base/Logger.h"
#include "base/PreferenceKey.h"
#include "base/Preferences.h"
#include "editor/TriggerCapture.h"
#include "platform/linux/pulse/PulseAudioInput.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "platform/pulse/PulseSupport.h"
#include "speech/AudioTap.h"
#include "speech/CustomLanguageModel.h"
#include "speech/SFSpeechRecognizerEngine.h"
#include "support/FakePhraseStore.h"

#include <QCoreApplication>

namespace pm::test {
namespace {

const Pref<bool> consentKey{"speechConsent", false, WhenAbsent::meansFalse};

// The capture on the real path: espeak-ng speaks into the private sound
// server's virtual microphone, PocketSphinx hears it through the product's
// engine, and the coordinator holds the matcher; only the runner, the notch
// display, the sounds and the microphone watch are fakes.
class CaptureSpeechTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "editor_capture_speech_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        LogStore::setFilePath(QString());
        LogStore::setStderrEnabled(false);
    }

    void SetUp() override
    {
        PM_REQUIRE_SOUND_SERVER();
        ASSERT_TRUE(recognizer->isAvailable()) << "the en-us model is missing (pocketsphinx-en-us)";
        auto model
            = std::make_unique<CustomLanguageModel>(*recognizer, dir.filePath(QStringLiteral("lm/triggers.bin")));
        model->onBuildFinished = [this](bool installed) { built = built || installed; };
        auto engineOwned = std::make_unique<SFSpeechRecognizerEngine>(recognizer,
            std::make_unique<AudioTap>(input, nullptr, SystemClock::instance(), QtScheduler::instance()),
            std::make_unique<TriggerModelProvider>(std::move(model)), SystemClock::instance(), QtScheduler::instance());
        engine = engineOwned.get();
        QObject::connect(engine, &SpeechEngine::textRecognized, [this](const RecognizedText& t) {
            if (t.isFinal)
                finals.push_back(t.text);
        });

        CoordinatorParts parts;
        parts.permissions = makePermissionManager(permissions);
        parts.micWatch = std::make_unique<FakeMicWatch>(log);
        parts.hud = std::make_unique<FakeHUD>(log);
        parts.store = std::make_unique<FakePhraseStore>(
            QList<Phrase>{Phrase::make(QUuid::createUuid(), QStringLiteral("lock screen"),
                Action::openURL(QStringLiteral("u:lock")), true, 0, 0, QDateTime::currentDateTimeUtc())});
        parts.engine = std::move(engineOwned);
        parts.runner = std::make_unique<FakeRunner>(log);
        parts.sounds = std::make_unique<FakeSounds>(log);
        coordinator = std::make_unique<AppCoordinator>(
            CoordinatorEnvironment{SystemClock::instance(), QtScheduler::instance(), preferences}, std::move(parts));
        QObject::connect(coordinator.get(), &AppCoordinator::lastMatchChanged,
            [this](const MatchEvent& m) { fired.push_back(m.phrase.trigger); });
        capture
            = std::make_unique<TriggerCapture>(*coordinator, *engine, SystemClock::instance(), QtScheduler::instance());
        QObject::connect(capture.get(), &TriggerCapture::triggerChanged, [this](const QString& t) { trigger = t; });
    }
    void TearDown() override
    {
        capture.reset();
        if (coordinator)
            coordinator->stopListening();
        coordinator.reset();
    }

    // Listening for the stored trigger, its model built and the decoder's
    // weak first utterance behind it.
    void listenForTheTriggers()
    {
        coordinator->startListening();
        ASSERT_TRUE(coordinator->isListening());
        ASSERT_TRUE(eventually([&] { return built; }, 60'000)) << "the trigger model was not built";
        speaker.play(speaker.say(QStringLiteral("good morning"), QStringLiteral("warm-up")));
        ASSERT_TRUE(eventually([&] { return !finals.isEmpty(); }, 30'000));
        QTest::qWait(300);
    }
    // A person saying "go forward ten meters" (pocketsphinx's test recording), as a WAV file.
    QString goForward()
    {
        const QString wav = dir.filePath(QStringLiteral("goforward.wav"));
        const ToolRun run = runTool(QStringLiteral("sox"),
            {"-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1",
                "/usr/share/pocketsphinx/test/data/goforward.raw", wav});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return wav;
    }
    // Plays `wav` into a capture and waits for it to end by itself.
    void captureSpoken(const QString& wav)
    {
        capture->start();
        ASSERT_TRUE(capture->isRecording());
        ASSERT_TRUE(engine->captureMode());
        speaker.play(wav);
        ASSERT_TRUE(eventually([&] { return !capture->isRecording(); }, 30'000)) << "the capture never ended";
    }

    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.json"))};
    std::shared_ptr<SphinxRecognizer> recognizer = std::make_shared<SphinxRecognizer>(preferences, consentKey);
    PulseAudioInput input;
    Speaker speaker;
    CallLog log;
    FakePermissionState permissions;
    SFSpeechRecognizerEngine* engine = nullptr;
    std::unique_ptr<AppCoordinator> coordinator;
    std::unique_ptr<TriggerCapture> capture;
    bool built = false;
    QStringList finals;
    QStringList fired;
    QString trigger;
};

TEST_F(CaptureSpeechTest, ANewPhraseIsCapturedAsSaidAndAStoredTriggerFiresOnlyAfterTheCapture)
{
    listenForTheTriggers();

    // Words in no stored trigger: the triggers' model could not say them.
    captureSpoken(goForward());
    // The whole transcript, as the general model heard it, with nothing cut
    // out: words the triggers' model could never report. The first utterance
    // of a fresh decoder is its weakest, so which words it heard after "go"
    // varies ("go forward ten meters", "go for work and ..."); that they all
    // reach the field does not.
    ASSERT_FALSE(finals.isEmpty());
    EXPECT_EQ(trigger, finals.last().toLower()) << "finals: " << finals.join(" | ").toStdString();
    EXPECT_TRUE(trigger.startsWith(QStringLiteral("go ")) && trigger.split(QLatin1Char(' ')).size() >= 4)
        << trigger.toStdString() << "; finals: " << finals.join(" | ").toStdString();
    EXPECT_TRUE(coordinator->isListening()) << "listening was on before the capture";
    EXPECT_FALSE(engine->captureMode());

    // The stored trigger said during a capture fires nothing, not even once
    // the capture is over. (The general model hears espeak-ng's voice
    // poorly, so what it made of the words is not checked here.)
    captureSpoken(speaker.say(QStringLiteral("lock screen"), QStringLiteral("stored-trigger")));
    EXPECT_FALSE(trigger.isEmpty());
    QTest::qWait(2'000);
    EXPECT_TRUE(fired.isEmpty()) << "fired: " << fired.join(" | ").toStdString();

    // Listening is back on the triggers' model with the matcher let in.
    finals.clear();
    speaker.play(speaker.say(QStringLiteral("lock screen"), QStringLiteral("after")));
    EXPECT_TRUE(eventually([&] { return !fired.isEmpty(); }, 30'000)) << "finals: " << finals.join(" | ").toStdString();
    EXPECT_EQ(fired.join(" | ").toStdString(), "lock screen");
}

// A capture that finds listening off switches it on for itself and off
// again when the silence ends it.
TEST_F(CaptureSpeechTest, ACaptureStartsListeningForItselfAndStopsItAfterwards)
{
    ASSERT_FALSE(coordinator->isListening());
    captureSpoken(goForward());
    // Words the triggers' model could never report; the general model now
    // and then hears "forward" as "for".
    EXPECT_TRUE(trigger.startsWith(QStringLiteral("go ")) && trigger.endsWith(QStringLiteral(" ten meters")))
        << trigger.toStdString() << "; finals: " << finals.join(" | ").toStdString();
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_EQ(engine->state(), SpeechState::idle());
    EXPECT_TRUE(fired.isEmpty());
}

} // namespace
} // namespace pm::test
