/*
 * Turns a WAV file into 16 kHz mono samples and estimates where the speech in them ends. The
 * reader loads the whole file, walks its chunks, averages the channels into floats still on the
 * 16-bit scale, then copies or resamples them. The estimate compares smoothed frame levels with a
 * floor and a peak drawn from the same recording, and searches from the back. Its frame length and
 * its conversion to seconds assume 16 kHz, so the reader's output fits it directly.
 */
#include "Wav.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pm::bench {

namespace {

// The copy avoids an unaligned read. Bytes keep the host's order, so the value matches the file on
// a little-endian host.
std::uint32_t le32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t le16(const char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

bool readWav16k(const QString& path, Audio& out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("%1 is not a WAV file").arg(path);
        return false;
    }
    int channels = 0;
    int rate = 0;
    int bits = 0;
    const char* data = nullptr;
    std::size_t dataBytes = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const char* chunk = bytes.constData() + at;
        const std::uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            const std::uint16_t format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = static_cast<int>(le32(chunk + 12));
            bits = le16(chunk + 22);
            // Another format code zeroes the channel count, which the check after the loop
            // refuses.
            if (format != 1 && format != 0xFFFE)
                channels = 0;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            // A chunk length past the end of the file is cut to the bytes present: 2000 claimed
            // with 1000 left gives 1000.
            dataBytes = std::min<std::size_t>(size, static_cast<std::size_t>(bytes.size() - at - 8));
        }
        // Chunks are padded to an even length, so a size of 5 advances 14 bytes.
        at += 8 + size + (size & 1);
    }
    if (!data || channels < 1 || channels > 2 || bits != 16 || rate < 4000) {
        *error = QStringLiteral("%1 is not 16-bit PCM mono or stereo").arg(path);
        return false;
    }
    const std::size_t frames = dataBytes / (2 * static_cast<std::size_t>(channels));
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            std::int16_t s;
            std::memcpy(&s, data + 2 * (i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)), 2);
            sum += s;
        }
        mono[i] = sum / static_cast<float>(channels);
    }
    // Failures return before this point, leaving the caller's samples untouched.
    out.samples.clear();
    if (rate == 16000) {
        out.samples.reserve(frames);
        for (float v : mono)
            out.samples.push_back(static_cast<std::int16_t>(v));
        return true;
    }
    // Windowed-sinc resampling, cut off below the lower Nyquist frequency.
    const double ratio = 16000.0 / rate;
    const double cutoff = std::min(1.0, ratio) * 0.95;
    // The kernel widens when downsampling: 48000 Hz gives a ratio of 1/3, a cutoff near 0.317 and
    // 48 input samples on each side.
    const double halfWidth = 16 / std::min(1.0, ratio);
    const std::size_t outFrames = static_cast<std::size_t>(static_cast<double>(frames) * ratio);
    out.samples.reserve(outFrames);
    for (std::size_t n = 0; n < outFrames; ++n) {
        const double centre = static_cast<double>(n) / ratio;
        const long first = static_cast<long>(std::ceil(centre - halfWidth));
        const long last = static_cast<long>(std::floor(centre + halfWidth));
        double acc = 0;
        for (long k = std::max(0L, first); k <= std::min<long>(static_cast<long>(frames) - 1, last); ++k) {
            const double x = (static_cast<double>(k) - centre) * cutoff;
            const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double w = 0.5 + 0.5 * std::cos(M_PI * (static_cast<double>(k) - centre) / halfWidth);
            // The cutoff factor offsets the wider sinc and keeps the level near that of the input.
            acc += mono[static_cast<std::size_t>(k)] * sinc * w * cutoff;
        }
        out.samples.push_back(static_cast<std::int16_t>(std::clamp(acc, -32768.0, 32767.0)));
    }
    return true;
}

double speechEnd(const Audio& audio)
{
    // 10 ms frame energies, smoothed over 50 ms so that noise peaks do not pass for speech.
    const std::size_t frame = 160;
    std::vector<double> raw;
    for (std::size_t at = 0; at + frame <= audio.samples.size(); at += frame) {
        double e = 0;
        for (std::size_t i = at; i < at + frame; ++i)
            e += double(audio.samples[i]) * audio.samples[i];
        raw.push_back(e / frame);
    }
    if (raw.size() < 5)
        return -1;
    std::vector<double> db(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        double sum = 0;
        int n = 0;
        for (std::size_t k = i >= 2 ? i - 2 : 0; k <= std::min(raw.size() - 1, i + 2); ++k, ++n)
            sum += raw[k];
        // Adding 1 keeps the logarithm finite: digital silence becomes 0 dB.
        db[i] = 10 * std::log10(sum / n + 1);
    }
    std::vector<double> sorted = db;
    std::sort(sorted.begin(), sorted.end());
    const double floor = sorted[sorted.size() / 10];
    const double peak = sorted[sorted.size() * 99 / 100];
    if (peak - floor < 6)
        return -1;
    // With a floor of 20 dB and a peak of 60 the threshold is 36; a peak of 30 gets the minimum
    // margin, so 26.
    const double threshold = floor + std::clamp(0.4 * (peak - floor), 6.0, 20.0);
    for (std::size_t i = db.size(); i-- > 0;) {
        if (db[i] > threshold)
            return static_cast<double>(i + 1) * frame / 16000.0;
    }
    return -1;
}

} // namespace pm::bench
