// End to end through the sound server: from the end of the trigger's speech
// in the played audio to the key event arriving at a focused test window,
// over 30 utterances; then the running program's idle CPU and memory over
// 60 s of silence. Run on the test desktop:
//   eval "$(scripts/ci-services start)"; build/bench/app/e2e_bench [--utterances N] [--idle-seconds S]
// Goals: p95 < 800 ms (the 350 ms wait included), idle < 3 % of one core,
// resident memory < 150 MB.

#include "Wav.h"
#include "core/Phrase.h"
#include "program/KeyWindowRun.h"
#include "program/ProgramRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <pulse/simple.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace pm;

long long monotonicMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// The index just past the last sample louder than 2 % of full scale.
std::size_t lastLoudSample(const bench::Audio& audio)
{
    for (std::size_t i = audio.samples.size(); i-- > 0;)
        if (std::abs(int(audio.samples[i])) > 655)
            return i + 1;
    return 0;
}

// Plays the audio (16 kHz mono) into the microphone feed and answers when its
// speech ended at the microphone (the stream's latency added).
long long play(const bench::Audio& audio, const QString& sink)
{
    constexpr std::uint32_t rate = 16000;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 1};
    int error = 0;
    // A small playback buffer, so that the feed reaches the microphone in
    // short periods as a sound card's would, not in the server's default
    // two-second blocks.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(20'000, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    pa_simple* s = pa_simple_new(nullptr, "e2e bench", PA_STREAM_PLAYBACK, sink.toUtf8().constData(), "utterance",
        &spec, nullptr, &attr, &error);
    if (!s)
        return -1;
    const std::size_t end = lastLoudSample(audio);
    pa_simple_write(s, audio.samples.data(), end * 2, &error);
    const pa_usec_t latency = pa_simple_get_latency(s, &error);
    const long long endedAt = monotonicMicros() + static_cast<long long>(latency);
    std::vector<int16_t> silence(rate, 0); // 1 s
    pa_simple_write(s, audio.samples.data() + end, (audio.samples.size() - end) * 2, &error);
    pa_simple_write(s, silence.data(), silence.size() * 2, &error);
    pa_simple_drain(s, &error);
    pa_simple_free(s);
    return endedAt;
}

struct ProcessSample {
    double cpuSeconds = 0;
    double rssMB = 0;
};

ProcessSample sampleProcess(qint64 pid)
{
    ProcessSample out;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList f = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        // utime and stime are fields 14 and 15; f starts at field 3.
        out.cpuSeconds = (f.value(11).toDouble() + f.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                out.rssMB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return out;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const double rank = p * double(v.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(rank));
    const auto hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (rank - double(lo));
}

int intArg(const QStringList& args, const QString& name, int fallback)
{
    const auto i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int utterances = intArg(args, QStringLiteral("--utterances"), 30);
    const int idleSeconds = intArg(args, QStringLiteral("--idle-seconds"), 60);
    const QString trigger = QStringLiteral("take screenshot");
    const QString sink = qEnvironmentVariable("PARLOMATIC_CI_MIC_FEED");
    if (qEnvironmentVariableIsEmpty("DISPLAY") || sink.isEmpty()) {
        std::fprintf(stderr, "e2e_bench: needs the test desktop: eval \"$(scripts/ci-services start)\"\n");
        return 2;
    }

    test::ProgramHome home;
    home.completeSetUp();
    home.writePhrases({Phrase::make(QUuid::createUuid(), trigger,
        Action::shortcut(40, ModifierSet{ModifierSet::control(), ModifierSet::shift()}), true, 0, 0,
        QDateTime::currentDateTimeUtc(), std::nullopt)});
    test::ProgramRun program(home);
    if (!program.waitForLog(QStringLiteral("First audio buffer received"), 30'000)) {
        std::fprintf(stderr, "e2e_bench: the program did not start listening:\n%s\n", qPrintable(program.output()));
        return 1;
    }
    test::KeyWindowRun window;
    if (!window.waitReady()) {
        std::fprintf(stderr, "e2e_bench: the key window did not get the focus\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString wavPath = dir.filePath(QStringLiteral("trigger.wav"));
    const QString warmPath = dir.filePath(QStringLiteral("warm-up.wav"));
    const auto speak = [](const QString& text, const QString& path) {
        QProcess::execute(QStringLiteral("espeak-ng"),
            {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("150"),
                QStringLiteral("-w"), path, text});
    };
    speak(trigger, wavPath);
    speak(QStringLiteral("good morning, this is a quick test of the microphone"), warmPath);
    const auto load = [](const QString& path, bench::Audio& audio) {
        QString error;
        if (!bench::readWav16k(path, audio, &error) || audio.samples.empty()) {
            std::fprintf(stderr, "e2e_bench: espeak-ng gave no speech: %s\n",
                qPrintable(error.isEmpty() ? path + QStringLiteral(" is empty") : error));
            return false;
        }
        return true;
    };
    bench::Audio wav, warm;
    if (!load(wavPath, wav) || !load(warmPath, warm))
        return 1;

    // The trigger model serves from the session after it is built: wait for
    // it, then end the first session with speech that is not a trigger.
    const QString model = home.dataHome() + QStringLiteral("/Parlomatic/lm/triggers.bin");
    if (!QTest::qWaitFor([&] { return QFile::exists(model); }, 30'000)) {
        std::fprintf(stderr, "e2e_bench: no trigger model was built\n");
        return 1;
    }
    play(warm, sink);
    if (!program.waitForLog(QStringLiteral("Final result, rotating"), 20'000)) {
        std::fprintf(stderr, "e2e_bench: the warm-up was not heard\n");
        return 1;
    }
    QTest::qWait(1600);

    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < utterances; ++i) {
        window.clear();
        const long long ended = play(wav, sink);
        const auto key = window.waitForPress(QStringLiteral("k"), 8000);
        if (ended < 0 || !key) {
            ++missed;
        } else {
            latencies.push_back(double(key->monotonicMicros - ended) / 1000.0);
            std::printf("utterance %2d: %.0f ms\n", i + 1, latencies.back());
        }
        // Past the engine's session spacing, so each utterance starts afresh.
        QTest::qWait(1600);
    }
    if (!latencies.empty())
        std::printf(
            "speech end to key: median %.0f ms, p95 %.0f ms over %zu utterances (%d missed; goal p95 < 800 ms)\n",
            percentile(latencies, 0.5), percentile(latencies, 0.95), latencies.size(), missed);
    else
        std::printf("speech end to key: no utterance was recognised (%d missed)\n", missed);

    QTest::qWait(3000); // let the last action and its display finish
    const ProcessSample before = sampleProcess(program.pid());
    double maxRss = before.rssMB;
    for (int s = 0; s < idleSeconds; ++s) {
        QTest::qWait(1000);
        maxRss = std::max(maxRss, sampleProcess(program.pid()).rssMB);
    }
    const ProcessSample after = sampleProcess(program.pid());
    std::printf("idle over %d s of silence: CPU %.2f %% of one core (goal < 3 %%), resident memory %.1f MB max "
                "(goal < 150 MB)\n",
        idleSeconds, 100.0 * (after.cpuSeconds - before.cpuSeconds) / idleSeconds, maxRss);
    return 0;
}
