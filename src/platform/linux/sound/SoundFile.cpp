/*
 * Produces 16-bit PCM clips in two ways: by decoding a sound file through libsndfile, or by
 * computing a sine tone. Both fill in the sample rate and channel count along with the samples,
 * which are interleaved when there are several channels.
 */
#include "platform/linux/sound/SoundFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sndfile.h>

namespace pm {

namespace {

// Long files are cut: a completion signal is short, and a mistaken choice of
// a whole album must not fill the memory.
constexpr sf_count_t maxSeconds = 30;

} // namespace

Result<PcmClip> readSoundFile(const QString& path)
{
    SF_INFO info{};
    const QByteArray encoded = QFile::encodeName(path);
    SNDFILE* file = sf_open(encoded.constData(), SFM_READ, &info);
    if (!file)
        return Result<PcmClip>::failure(
            QStringLiteral("Cannot read %1 as a sound: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    // Bounds the header's numbers before they size a buffer. At the limits, 30 s * 192000 Hz * 8
    // channels is 46,080,000 samples, about 92 MB.
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 192000) {
        sf_close(file);
        return Result<PcmClip>::failure(QStringLiteral("Unsupported sound format in %1").arg(path));
    }
    const sf_count_t frames = std::min<sf_count_t>(info.frames, maxSeconds * info.samplerate);
    PcmClip clip;
    clip.sampleRate = info.samplerate;
    clip.channels = info.channels;
    clip.samples.resize(static_cast<std::size_t>(frames * info.channels));
    const sf_count_t read = sf_readf_short(file, clip.samples.data(), frames);
    sf_close(file);
    if (read <= 0)
        return Result<PcmClip>::failure(QStringLiteral("No sound in %1").arg(path));
    // The decoder may deliver fewer frames than the header promised; shrinking the clip keeps the
    // unread zeros from being played as silence.
    clip.samples.resize(static_cast<std::size_t>(read * info.channels));
    return clip;
}

PcmClip makeTone(double frequency, int milliseconds, int sampleRate, double volume)
{
    PcmClip clip;
    clip.sampleRate = sampleRate;
    clip.channels = 1;
    const int count = sampleRate * milliseconds / 1000;
    // At 22050 Hz this is 110 samples; the minimum of 1 prevents a division by zero at rates below
    // 200.
    const int fade = std::max(1, sampleRate / 200); // 5 ms
    clip.samples.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Rises from 0 at the first sample and falls back to 0 at the last. With a fade of 110,
        // sample 55 gets 0.5. A tone shorter than two fades takes the lower of the two slopes and
        // never reaches full volume.
        const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        const double value = std::sin(2 * std::numbers::pi * frequency * i / sampleRate) * envelope * volume;
        clip.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(value * 32767));
    }
    return clip;
}

} // namespace pm
