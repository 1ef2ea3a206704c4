/*
 * Checks how the PulseAudio classes and the speech engine behave when no server can be reached.
 * The suite setup points PULSE_SERVER at a socket that does not exist, and the fixture's tests
 * then expect failures with a readable text, empty answers or a thrown error, depending on the
 * interface. The last test needs no server or fixture: it checks the pure mapping from device
 * properties to a transport.
 */
#include "base/Clock.h"
#include "platform/linux/pulse/PulseAudioControl.h"
#include "platform/linux/pulse/PulseAudioInput.h"
#include "platform/linux/pulse/PulseCaptureProbe.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseInputRoute.h"
#include "speech/AudioTap.h"
#include "speech/Fakes.h"
#include "speech/SFSpeechRecognizerEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

// No sound server at all: every host call fails with the server's words,
// nothing crashes, and the engine's start fails cleanly.
class PulseNoServerTest : public ::testing::Test {
public:
    // Runs once before the suite's first test, so the address is set before any of them connects.
    // The directory is static so that its path stays reserved until the process ends, and nothing
    // creates a socket in it. The variable belongs to the whole process, so tests run later in the
    // same process see it too.
    static void SetUpTestSuite()
    {
        ensureApp();
        static QTemporaryDir dir;
        qputenv("PULSE_SERVER", ("unix:" + dir.filePath(QStringLiteral("no-server"))).toUtf8());
    }
};

TEST_F(PulseNoServerTest, ConnectingFailsWithTheServersText)
{
    auto connection = PulseConnection::open(QStringLiteral("test"));
    ASSERT_FALSE(connection);
    EXPECT_TRUE(connection.error().startsWith(QStringLiteral("No sound server: "))) << connection.error().toStdString();
    // The shared connection has to come back empty as well, not as an object that is unusable.
    EXPECT_FALSE(PulseConnection::shared());
}

TEST_F(PulseNoServerTest, CaptureAndControlsFailAndRouteReadsNothing)
{
    PulseAudioInput input;
    const Status started = input.start([](const AudioBuffer&) {});
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().startsWith(QStringLiteral("Couldn't open the microphone: ")));
    EXPECT_FALSE(input.isRunning());
    // Stopping an input whose start failed must do no harm.
    input.stop();

    PulseAudioControl control;
    EXPECT_FALSE(control.outputVolume());
    EXPECT_FALSE(control.setOutputVolume(0.5));
    EXPECT_FALSE(control.outputMuted());
    EXPECT_FALSE(control.setOutputMuted(true));
    EXPECT_FALSE(control.inputMuted());
    EXPECT_FALSE(control.setInputMuted(true));

    PulseInputRoute route;
    EXPECT_FALSE(route.defaultInputDevice());
    EXPECT_TRUE(route.inputDevices().isEmpty());
    EXPECT_FALSE(route.setDefaultInputDevice(QStringLiteral("x")));
    QObject context;
    // An id of 0 means that no listener was registered.
    EXPECT_EQ(route.addDefaultInputListener(&context, [] {}), 0);

    PulseCaptureProbe probe;
    EXPECT_FALSE(probe.sourceExists());
    EXPECT_FALSE(probe.sourceExists()); // the second answer tries again, and fails again
}

TEST_F(PulseNoServerTest, TheEngineFailsToStartAndSaysWhy)
{
    PulseAudioInput input;
    auto recognizer = std::make_shared<FakeRecognizer>();
    SFSpeechRecognizerEngine engine(recognizer,
        std::make_unique<AudioTap>(input, nullptr, SystemClock::instance(), QtScheduler::instance()), nullptr,
        SystemClock::instance(), QtScheduler::instance());
    // The failure shows in two places: the exception thrown by start, and the Error state that
    // remains afterwards with a message naming the microphone. The recognizer must not have been
    // given a session by then.
    EXPECT_THROW(engine.start(), SpeechEngineError);
    const SpeechState state = engine.state();
    const auto* error = state.as<speech_states::Error>();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message.contains(QStringLiteral("microphone"))) << error->message.toStdString();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(recognizer->sessions.empty());
}

TEST(PulseTransportTest, TheBusSaysHowAnInputIsAttached)
{
    struct Case {
        const char* bus;
        const char* formFactor;
        bool monitor;
        InputTransport transport;
    };
    // The order of precedence shows in the mixed rows. A monitor is virtual even on the pci bus,
    // and a known bus beats the form factor, so usb with "internal" stays usb. The form factor
    // decides when the bus is empty, and with both empty the device is virtual. A bus that is
    // named but not recognized gives unknown.
    const Case cases[] = {
        {"bluetooth", "headset", false, InputTransport::bluetooth},
        {"usb", "", false, InputTransport::usb},
        {"pci", "", false, InputTransport::builtIn},
        {"platform", "", false, InputTransport::builtIn},
        {"", "internal", false, InputTransport::builtIn},
        {"usb", "internal", false, InputTransport::usb},
        {"", "", false, InputTransport::virtualDevice},
        {"pci", "", true, InputTransport::virtualDevice},
        {"firewire", "", false, InputTransport::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bus) + "/" + c.formFactor);
        EXPECT_EQ(transportFromProperties(QString::fromLatin1(c.bus), QString::fromLatin1(c.formFactor), c.monitor),
            c.transport);
    }
}

} // namespace
} // namespace pm::test
