// The microphone watch on the private sound server of scripts/ci-services:
// real recorders in other processes, our own stream, level meters, monitors.

#include "app/ForeignMicMonitor.h"
#include "base/Preferences.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseRecordingScan.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <pulse/simple.h>

using namespace std::chrono_literals;

namespace pm {
namespace {

#define REQUIRE_SOUND_SERVER()                                                                                         \
    do {                                                                                                               \
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))                                                               \
            FAIL() << "no private sound server: run under eval \"$(scripts/ci-services start)\"";                      \
    } while (0)

// A process that records until the test ends it.
class Recorder {
public:
    explicit Recorder(const QString& program, const QStringList& args)
    {
        m_process.start(program, args);
        EXPECT_TRUE(m_process.waitForStarted()) << program.toStdString();
    }
    ~Recorder() { end(); }
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

Recorder parecord(const QString& device, const QStringList& extra = {})
{
    return Recorder(QStringLiteral("parecord"),
        QStringList{QStringLiteral("--device=%1").arg(device)} + extra + QStringList{QStringLiteral("/dev/null")});
}

// How many record streams the server has.
int streamCount()
{
    QProcess p;
    p.start(
        QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    p.waitForFinished();
    return static_cast<int>(
        QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n', Qt::SkipEmptyParts).size());
}

class PulseMicMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "app_pulse_mic_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        m_monitor = std::make_unique<ForeignMicMonitor>(m_prefs, m_clock, std::make_unique<PulseRecordingScan>());
    }

    // Lets the watch poll (the manual clock stands in for its timer) until
    // the flag reads `expected`; the sound server answers in its own time.
    bool flagBecomes(bool expected, std::chrono::milliseconds within = 8s)
    {
        return QTest::qWaitFor(
            [&] {
                m_clock.advance(750ms);
                QCoreApplication::processEvents();
                return m_monitor->otherAppUsingMic() == expected;
            },
            static_cast<int>(within.count()));
    }
    // Several polls' worth of answers that all read `expected`.
    bool flagStays(bool expected)
    {
        for (int i = 0; i < 6; ++i) {
            m_clock.advance(750ms);
            QTest::qWait(60);
            if (m_monitor->otherAppUsingMic() != expected)
                return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    Preferences m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    ManualClock m_clock;
    std::unique_ptr<ForeignMicMonitor> m_monitor;
};

TEST_F(PulseMicMonitorTest, AnotherRecorderRaisesTheFlagAndEndingItLowersIt)
{
    REQUIRE_SOUND_SERVER();
    m_monitor->start();
    // The virtual microphone's own remap stream (a module, on a monitor) is there all along.
    ASSERT_TRUE(flagStays(false));

    Recorder recorder = parecord(QStringLiteral("pm_virtual_mic"));
    EXPECT_TRUE(flagBecomes(true));
    recorder.end();
    EXPECT_TRUE(flagBecomes(false));
}

TEST_F(PulseMicMonitorTest, OurOwnStreamLevelMetersAndMonitorsDoNotCount)
{
    REQUIRE_SOUND_SERVER();
    // Our own recording, on a connection of this process.
    const int before = streamCount();
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 16000, 1};
    int error = 0;
    pa_simple* own = pa_simple_new(nullptr, "own test stream", PA_STREAM_RECORD, "pm_virtual_mic", "own recording",
        &spec, nullptr, nullptr, &error);
    ASSERT_NE(own, nullptr) << error;

    // Level meters as mixers make them: by flag, and by application.
    Recorder meter(QStringLiteral(PEAK_METER), {QStringLiteral("pm_virtual_mic")});
    Recorder pavucontrol(
        QStringLiteral(PEAK_METER), {QStringLiteral("pm_virtual_mic"), QStringLiteral("org.PulseAudio.pavucontrol")});
    // A screen recorder taking the desktop's sound.
    Recorder desktopAudio = parecord(QStringLiteral("pm_virtual_speaker.monitor"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamCount() == before + 4; }, 5000)) << streamCount();

    m_monitor->start();
    EXPECT_TRUE(flagStays(false));

    // The same server, the same moment: a real recorder is still seen.
    Recorder recorder = parecord(QStringLiteral("pm_virtual_mic"));
    EXPECT_TRUE(flagBecomes(true));
    pa_simple_free(own);
}

TEST_F(PulseMicMonitorTest, WithoutAServerTheFlagStaysDown)
{
    auto noServer = [] { return Result<std::shared_ptr<PulseConnection>>::failure(QStringLiteral("no server")); };
    m_monitor = std::make_unique<ForeignMicMonitor>(m_prefs, m_clock, std::make_unique<PulseRecordingScan>(noServer));
    m_monitor->start();
    EXPECT_TRUE(flagStays(false));
}

} // namespace
} // namespace pm
