/*
 * Collects the session's audio control and the display's brightness control into the desktop parts
 * the application's action runner is built from.
 */
#include "actions/SessionActionRunner.h"

#include "platform/Brightness.h"

namespace pm {

DesktopRunnerParts sessionRunnerParts()
{
    DesktopRunnerParts parts;
    parts.audio = makeSessionAudio();
    parts.moreBrightness.push_back(makeDisplayBrightness());
    return parts;
}

std::unique_ptr<DefaultActionRunner> makeSessionActionRunner() { return makeDesktopActionRunner(sessionRunnerParts()); }

} // namespace pm
