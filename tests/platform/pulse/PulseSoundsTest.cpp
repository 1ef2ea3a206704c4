/*
 * Plays sounds through CompletionPlayer and PulseSoundOutput and checks the result from outside,
 * by recording the default sink's monitor and by counting streams with pactl. A second part
 * changes the server's capture sources step by step and checks that PulseCaptureProbe follows. The
 * tests need the sound server check first and then ensureApp, because the waiting done by
 * eventually runs the Qt event loop.
 */
#include "app/CompletionPlayer.h"
#include "platform/linux/pulse/PulseCaptureProbe.h"
#include "platform/linux/pulse/PulseSoundOutput.h"
#include "platform/pulse/PulseSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace pm::test {
namespace {

// QCoreApplication keeps references to argc and argv, so they are static and outlive it. An
// application that already exists is reused, since Qt allows only one per process, and the new one
// is kept until the process ends.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "app_pulse_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Records what the default sink plays, through its monitor.
class SinkRecorder {
public:
    SinkRecorder()
    {
        const QString sink = pactl({"get-default-sink"});
        m_parec.start(QStringLiteral("parec"),
            {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                QStringLiteral("--format=s16le"), QStringLiteral("--rate=22050"), QStringLiteral("--channels=1"),
                QStringLiteral("--latency-msec=20")});
        // The monitor delivers (silence) as soon as the recorder runs.
        m_started = m_parec.waitForStarted(5000) && eventually([&] {
            m_data += m_parec.readAllStandardOutput();
            return !m_data.isEmpty();
        });
        // Drops what arrived during startup, so that peak covers only what follows.
        m_data.clear();
    }
    ~SinkRecorder()
    {
        m_parec.kill();
        m_parec.waitForFinished(2000);
    }
    bool started() const { return m_started; }
    // The loudest sample recorded so far, full scale 32767.
    int peak()
    {
        // Data is kept between calls, so the result covers the whole recording and never falls. An
        // odd byte at the end is left out of the count and is completed by the next read: 5 bytes
        // give 2 samples now.
        m_data += m_parec.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const std::int16_t*>(m_data.constData());
        int loudest = 0;
        for (qsizetype i = 0; i < m_data.size() / 2; ++i)
            loudest = std::max(loudest, std::abs(int(samples[i])));
        return loudest;
    }

private:
    QProcess m_parec;
    QByteArray m_data;
    bool m_started = false;
};

// Counts streams by their media name, so it only sees the sound called Glass, which is the one
// these tests play.
int ourStreams()
{
    int count = 0;
    for (const QString& line : pactl({"list", "sink-inputs"}).split('\n'))
        if (line.contains(QStringLiteral("media.name = \"Glass\"")))
            ++count;
    return count;
}

TEST(PulseSounds, ANamedSoundIsHeardOnTheDefaultSinkAndItsStreamEnds)
{
    PM_REQUIRE_SOUND_SERVER();
    ensureApp();
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.started());
    // Makes sure the sink is quiet beforehand, so the later peak above 3000 can only come from the
    // sound being tested.
    ASSERT_LT(recorder.peak(), 100);

    QTemporaryDir dir;
    auto output = std::make_shared<PulseSoundOutput>();
    CompletionPlayer player(output, nullptr, CompletionPlayer::defaultNamedSoundFolders(), dir.path());
    ASSERT_TRUE(player.findNamedSound(QStringLiteral("Glass")));
    player.playEventSound(QStringLiteral("Glass"));

    EXPECT_TRUE(eventually([&] { return recorder.peak() > 3000; })) << "peak " << recorder.peak();
    EXPECT_TRUE(eventually([&] { return output->playing().empty(); }));
}

TEST(PulseSounds, PlayingAgainStartsOverOnOneStream)
{
    PM_REQUIRE_SOUND_SERVER();
    ensureApp();
    QTemporaryDir dir;
    auto output = std::make_shared<PulseSoundOutput>();
    CompletionPlayer player(output, nullptr, CompletionPlayer::defaultNamedSoundFolders(), dir.path());
    player.playEventSound(QStringLiteral("Glass"));
    player.playEventSound(QStringLiteral("Glass"));
    player.playEventSound(QStringLiteral("Glass"));
    // The stream takes a moment to appear, so wait for at least one before counting exactly. Three
    // separate streams would fail the next line.
    ASSERT_TRUE(eventually([] { return ourStreams() >= 1; }));
    EXPECT_EQ(ourStreams(), 1);
    output->stop(QStringLiteral("Glass"));
    EXPECT_TRUE(eventually([] { return ourStreams() == 0; }));
}

TEST(PulseSounds, AMissingSoundBeepsAudibly)
{
    PM_REQUIRE_SOUND_SERVER();
    ensureApp();
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.started());
    QTemporaryDir dir;
    auto output = std::make_shared<PulseSoundOutput>();
    CompletionPlayer player(output, nullptr, CompletionPlayer::defaultNamedSoundFolders(), dir.path());
    // Nothing creates gone.wav, so what the recorder hears has to be the fallback beep.
    player.playCompletion(PhraseCompletion::customSound(QStringLiteral("gone.wav")));
    EXPECT_TRUE(eventually([&] { return recorder.peak() > 3000; }));
}

// The probe's answer follows sources coming and going, and a probe made at
// any point answers the same at once. Monitors of outputs do not count: with
// the virtual microphone gone only the two sinks' monitors are left.
TEST(PulseCaptureProbe, FollowsCaptureSourcesComingAndGoing)
{
    PM_REQUIRE_SOUND_SERVER();
    ensureApp();
    const QString mic = pactl({"get-default-source"});
    // The microphone is a loaded module, found by the source name in its arguments. Those
    // arguments must be read before the module is unloaded, because they are needed to load it
    // again.
    const int micModule = moduleIndex(QStringLiteral("source_name=") + mic);
    ASSERT_GE(micModule, 0) << "no module for " << mic.toStdString();
    const QStringList micArgs = moduleArguments(micModule);
    // Whatever happens below, the virtual microphone is back afterwards.
    struct MicBack {
        QString mic;
        QStringList args;
        ~MicBack()
        {
            // Loads the module only if it is gone, so that a run which got through all its steps
            // does not end with two microphones. The default is set in either case, since removing
            // the source made the server choose another.
            if (moduleIndex(QStringLiteral("source_name=") + mic) < 0)
                pactl(QStringList{"load-module", "module-remap-source"} + args);
            pactl({"set-default-source", mic});
        }
    } micBack{mic, micArgs};

    PulseCaptureProbe probe;
    ASSERT_TRUE(probe.sourceExists());
    // Filled in by the second step and used by the third, so the steps must run in the order
    // listed.
    int extra = -1;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool exists;
    };
    // The expected answer flips at every step, starting from true: false, true, false, true. An
    // answer left over from the step before can therefore never pass.
    const Step steps[] = {
        {"the microphone removed",
            [&] {
                pactl({"unload-module", QString::number(micModule)});
            },
            false},
        {"a source added",
            [&] {
                extra = pactl({"load-module", "module-null-source", "source_name=pm_test_probe"}).toInt();
            },
            true},
        {"that source removed",
            [&] {
                pactl({"unload-module", QString::number(extra)});
            },
            false},
        {"the microphone back",
            [&] {
                pactl(QStringList{"load-module", "module-remap-source"} + micArgs);
            },
            true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The long-lived probe may need time to hear of the change, so it is polled. The fresh one
        // on the next line gets no such grace and must be right at its first answer.
        EXPECT_TRUE(eventually([&] { return probe.sourceExists() == step.exists; }));
        EXPECT_EQ(PulseCaptureProbe().sourceExists(), step.exists);
    }
}
} // namespace
} // namespace pm::test
