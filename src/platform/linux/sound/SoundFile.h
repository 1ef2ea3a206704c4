#pragma once

#include "base/Result.h"
#include "platform/SoundOutput.h"

#include <QString>

namespace pm {

// Reads a sound file (WAV, AIFF, CAF, FLAC, Ogg, MP3: what libsndfile reads)
// into 16-bit samples; fails naming the file and the reason.
Result<PcmClip> readSoundFile(const QString& path);

// A short sine tone, faded in and out so it does not click.
PcmClip makeTone(double frequency, int milliseconds, int sampleRate = 22050, double volume = 0.35);

} // namespace pm
