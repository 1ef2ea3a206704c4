/*
 * Backs the session's audio control with PulseAudio, one new object per call.
 */
#include "actions/SessionActionRunner.h"
#include "platform/linux/pulse/PulseAudioControl.h"

namespace pm {

std::shared_ptr<AudioControl> makeSessionAudio() { return std::make_shared<PulseAudioControl>(); }

} // namespace pm
