#pragma once

#include "base/Result.h"

namespace pm {

// Output volume and mute of the default output, and mute of the default
// input. Calls block on the sound server: make them off the main thread.
class AudioControl {
public:
    virtual ~AudioControl() = default;

    virtual Result<double> outputVolume() = 0; // 0.0 .. 1.0 (may exceed 1.0 when boosted)
    virtual Status setOutputVolume(double volume) = 0;
    virtual Result<bool> outputMuted() = 0;
    virtual Status setOutputMuted(bool muted) = 0;
    virtual Result<bool> inputMuted() = 0;
    virtual Status setInputMuted(bool muted) = 0;
};

} // namespace pm
