#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace pm::bench {

// A WAV file of 16-bit PCM, any rate, mono or stereo, as 16 kHz mono.
struct Audio {
    std::vector<std::int16_t> samples;
    double seconds() const { return static_cast<double>(samples.size()) / 16000.0; }
};

bool readWav16k(const QString& path, Audio& out, QString* error);

// The end of the last stretch of speech, by frame energy against the file's
// own noise floor, in seconds; negative when nothing stands out.
double speechEnd(const Audio& audio);

} // namespace pm::bench
