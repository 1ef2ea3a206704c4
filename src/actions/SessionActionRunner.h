#pragma once

#include "actions/DesktopActionRunner.h"

#include <memory>

namespace pm {

class AudioControl;

// Every desktop part this build has, for the runner of this session: the
// sound server for volume and mute, the kernel backlight and then the
// display's own Backlight property for brightness.
DesktopRunnerParts sessionRunnerParts();

// The sound server's default output and input; none when this build has no
// sound server client, and then volume and mute fail as unavailable.
std::shared_ptr<AudioControl> makeSessionAudio();

// The application's runner: makeDesktopActionRunner with sessionRunnerParts().
// Same rules: on the main thread, after the QGuiApplication exists.
std::unique_ptr<DefaultActionRunner> makeSessionActionRunner();

} // namespace pm
