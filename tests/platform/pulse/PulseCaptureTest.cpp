/*
 * Records from a real sound server whose microphone and speaker are virtual, so that speech played
 * into the speaker comes back as input. The first test watches the audio tap directly: levels,
 * buffer format and the device in use. The others put a recognition engine with a fake recognizer
 * on top of the tap, then use pactl to remove the source or change the default. They wait for the
 * engine to report an error and stop recording, and to resume by itself once the microphone is the
 * default again.
 */
#include "base/Clock.h"
#include "platform/linux/pulse/PulseAudioInput.h"
#include "platform/pulse/PulseSupport.h"
#include "speech/AudioTap.h"
#include "speech/Fakes.h"
#include "speech/SFSpeechRecognizerEngine.h"

#include <atomic>
#include <mutex>

namespace pm::test {
namespace {

class PulseCaptureTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { ensureApp(); }
    void SetUp() override { PM_REQUIRE_SOUND_SERVER(); }

    // Declared in the fixture so that it outlives the tap or engine each test builds on it, which
    // hold it by reference.
    PulseAudioInput input;
    Speaker speaker;
};

TEST_F(PulseCaptureTest, SpeechPlayedIntoTheVirtualMicReachesTheTapAsLoudBuffers)
{
    AudioTap tap(input, nullptr, SystemClock::instance(), QtScheduler::instance());
    // Atomic because the handlers may run on another thread than the one that polls these values.
    std::atomic<float> loudest{0};
    std::atomic<int> wrongFormat{0};
    std::atomic<int> buffers{0};
    tap.setAmplitudeHandler([&](float level) {
        if (level > loudest)
            loudest = level;
    });
    bool first = false;
    tap.setFirstBufferHandler([&] { first = true; });
    auto subscription = tap.subscribeBuffers([&](const AudioBuffer& b) {
        ++buffers;
        if (b.sampleRate != AudioInput::sampleRate || b.channels != 1)
            ++wrongFormat;
    });
    ASSERT_TRUE(tap.start());
    EXPECT_EQ(input.deviceName(), pactl({"get-default-source"}));
    EXPECT_TRUE(eventually([&] { return first; })) << "no first buffer";

    speaker.play(speaker.say(QStringLiteral("the quick brown fox jumps over the lazy dog"), QStringLiteral("fox")));
    EXPECT_TRUE(eventually([&] { return loudest > 0.02f; })) << "loudest level " << loudest;
    EXPECT_GT(buffers, 0);
    EXPECT_EQ(wrongFormat, 0);
    tap.stop();
    EXPECT_FALSE(input.isRunning());
}

// The virtual microphone goes away and comes back: the server would move the
// recording to a monitor of the speakers, so listening stops and says why;
// once the microphone is back, audio flows again from it by itself.
TEST_F(PulseCaptureTest, UnloadingAndReloadingTheSourceDrivesTheReconfigurePath)
{
    // Read before the source goes away, since the server then picks another default and the name
    // could no longer be asked for.
    const QString mic = pactl({"get-default-source"});
    const int module = moduleIndex(QStringLiteral("source_name=") + mic);
    ASSERT_GE(module, 0) << "no module for " << mic.toStdString();
    // Saved while the module is still loaded. Loading it again with the same arguments brings back
    // a source of the same name, which the later comparison with mic relies on.
    const QStringList moduleArgs = moduleArguments(module);

    auto recognizer = std::make_shared<FakeRecognizer>();
    SFSpeechRecognizerEngine engine(recognizer,
        std::make_unique<AudioTap>(input, nullptr, SystemClock::instance(), QtScheduler::instance()), nullptr,
        SystemClock::instance(), QtScheduler::instance());
    engine.start();
    ASSERT_EQ(recognizer->sessions.size(), 1u);

    pactl({"unload-module", QString::number(module)});
    // Only monitors are left: nothing records, and the state says why.
    EXPECT_TRUE(eventually([&] { return engine.state().is<speech_states::Error>(); }));
    const auto state = engine.state(); // a copy: the error points into it
    const auto* error = state.as<speech_states::Error>();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.startsWith(QStringLiteral("No microphone found — only the speakers' sound")))
        << error->message.toStdString();
    EXPECT_FALSE(input.isRunning());
    // Counted after the engine has reported the error, so any session added from here on means
    // that the speakers' sound was taken for input.
    const std::size_t sessionsWhileGone = recognizer->sessions.size();
    speaker.play(speaker.say(QStringLiteral("volume up"), QStringLiteral("gone")));
    QTest::qWait(500);
    EXPECT_EQ(recognizer->sessions.size(), sessionsWhileGone) << "the speakers' sound was listened to";

    pactl(QStringList{"load-module", "module-remap-source"} + moduleArgs);
    // Named explicitly, so the test does not depend on the server choosing the returned source as
    // its default.
    pactl({"set-default-source", mic});
    EXPECT_TRUE(eventually([&] { return input.deviceName() == mic; }))
        << "recording from " << input.deviceName().toStdString();
    EXPECT_TRUE(eventually([&] { return engine.state() == SpeechState::listening(); }));
    EXPECT_TRUE(engine.isRunning());

    // Taken once the engine is listening again. The poll below waits for more samples than this,
    // so it cannot pass before new audio has arrived.
    const std::size_t before = recognizer->last().samples().size();
    speaker.play(speaker.say(QStringLiteral("hello again"), QStringLiteral("again")));
    EXPECT_TRUE(eventually([&] {
        auto& s = recognizer->last();
        const auto samples = s.samples();
        if (samples.size() <= before)
            return false;
        // Samples are 16-bit, so 1000 is about 3 % of full scale (1000 / 32768), which silence
        // does not reach.
        for (std::int16_t v : samples)
            if (v > 1000 || v < -1000)
                return true;
        return false;
    })) << "no speech reached the session after the source came back";
    engine.stop();
}

// The user, or the desktop, makes the speakers' monitor the default source
// while listening: the recording does not follow it.
TEST_F(PulseCaptureTest, ASourceThatBecomesAMonitorStopsListeningAndSaysWhy)
{
    const QString mic = pactl({"get-default-source"});
    auto recognizer = std::make_shared<FakeRecognizer>();
    SFSpeechRecognizerEngine engine(recognizer,
        std::make_unique<AudioTap>(input, nullptr, SystemClock::instance(), QtScheduler::instance()), nullptr,
        SystemClock::instance(), QtScheduler::instance());
    engine.start();
    ASSERT_TRUE(input.isRunning());
    // The microphone still exists here; only the default changes, so stopping cannot come from a
    // lost source.
    pactl({"set-default-source", QStringLiteral("pm_virtual_speaker.monitor")});
    EXPECT_TRUE(eventually([&] { return engine.state().is<speech_states::Error>(); }));
    EXPECT_FALSE(input.isRunning());
    const auto state = engine.state(); // a copy: the error points into it
    const auto* error = state.as<speech_states::Error>();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.contains(QStringLiteral("Virtual_Speaker"))) << error->message.toStdString();

    // The engine is not started again by the test: the change of default alone has to bring the
    // recording back.
    pactl({"set-default-source", mic});
    EXPECT_TRUE(eventually([&] { return input.isRunning() && input.deviceName() == mic; }));
    engine.stop();
}

} // namespace
} // namespace pm::test
