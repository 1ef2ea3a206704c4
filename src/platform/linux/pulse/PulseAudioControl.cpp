/*
 * Reads and changes the default devices' volume and mute through one-off queries to the sound
 * server. Every call first asks for the shared connection, so one that was lost can be replaced on
 * the next call, and no device state is kept between calls. Errors of the connection or a query go
 * back to the caller as text.
 */
#include "platform/linux/pulse/PulseAudioControl.h"

#include "platform/linux/pulse/PulseQueries.h"

#include <algorithm>
#include <cmath>
#include <pulse/volume.h>

namespace pm {

namespace {

template <typename T>
Result<T> failure(const QString& text)
{
    return Result<T>::failure(text);
}

} // namespace

Result<std::shared_ptr<PulseConnection>> PulseAudioControl::connection() { return PulseConnection::shared(); }

Result<double> PulseAudioControl::outputVolume()
{
    auto c = connection();
    if (!c)
        return failure<double>(c.error());
    auto sink = pulse::sinkInfo(**c, pulse::defaultSink);
    if (!sink)
        return failure<double>(sink.error());
    // The loudest channel stands for the whole sink: channels at 32768 and 16384 give 32768 /
    // 65536 = 0.5. Boosted volume reads above 1.
    return static_cast<double>(pa_cvolume_max(&sink->volume)) / PA_VOLUME_NORM;
}

Status PulseAudioControl::setOutputVolume(double volume)
{
    // Clamping leaves NaN as it is, and rounding it to an integer has no defined value.
    if (!std::isfinite(volume))
        return failed(QStringLiteral("Couldn't set the volume: not a number"));
    auto c = connection();
    if (!c)
        return failed(c.error());
    auto sink = pulse::sinkInfo(**c, pulse::defaultSink);
    if (!sink)
        return failed(sink.error());
    // Up to the server's own limit for boosted volume.
    const double clamped = std::clamp(volume, 0.0, static_cast<double>(PA_VOLUME_MAX) / PA_VOLUME_NORM);
    pa_cvolume cv = sink->volume;
    if (!pa_cvolume_valid(&cv) || cv.channels == 0)
        pa_cvolume_set(&cv, 2, PA_VOLUME_NORM);
    // Scaling brings the loudest channel to the target and keeps the ratios: 65536 and 32768 at
    // 0.5 become 32768 and 16384.
    pa_cvolume_scale(&cv, static_cast<pa_volume_t>(std::lround(clamped * PA_VOLUME_NORM)));
    // Written by the name just read, so a change of default in between can't put one sink's
    // balance on another.
    return pulse::setSinkVolume(**c, sink->name, cv);
}

Result<bool> PulseAudioControl::outputMuted()
{
    auto c = connection();
    if (!c)
        return failure<bool>(c.error());
    auto sink = pulse::sinkInfo(**c, pulse::defaultSink);
    if (!sink)
        return failure<bool>(sink.error());
    return sink->muted;
}

Status PulseAudioControl::setOutputMuted(bool muted)
{
    auto c = connection();
    if (!c)
        return failed(c.error());
    return pulse::setSinkMute(**c, pulse::defaultSink, muted);
}

Result<bool> PulseAudioControl::inputMuted()
{
    auto c = connection();
    if (!c)
        return failure<bool>(c.error());
    auto source = pulse::sourceInfo(**c, pulse::defaultSource);
    if (!source)
        return failure<bool>(source.error());
    return source->muted;
}

Status PulseAudioControl::setInputMuted(bool muted)
{
    auto c = connection();
    if (!c)
        return failed(c.error());
    return pulse::setSourceMute(**c, pulse::defaultSource, muted);
}

} // namespace pm
