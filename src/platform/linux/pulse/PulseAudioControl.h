#pragma once

#include "platform/AudioControl.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <memory>

namespace pm {

// Volume and mute of the sound server's default sink, mute of its default
// source. A volume is set on every channel in proportion, so the balance
// stays as the user left it.
class PulseAudioControl final : public AudioControl {
public:
    Result<double> outputVolume() override;
    Status setOutputVolume(double volume) override;
    Result<bool> outputMuted() override;
    Status setOutputMuted(bool muted) override;
    Result<bool> inputMuted() override;
    Status setInputMuted(bool muted) override;

private:
    Result<std::shared_ptr<PulseConnection>> connection();
};

} // namespace pm
