/*
 * Gives the session no audio control: callers receive a null pointer.
 */
#include "actions/SessionActionRunner.h"
#include "platform/AudioControl.h"

namespace pm {

std::shared_ptr<AudioControl> makeSessionAudio() { return nullptr; }

} // namespace pm
