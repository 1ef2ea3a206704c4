#pragma once

#include "actions/DefaultActionRunner.h"
#include "platform/Result.h"

#include <QImage>

#include <memory>
#include <vector>

namespace pm {

class AudioControl;
class BrightnessControl;

// Parts of the desktop that other areas provide and the application hands in.
struct DesktopRunnerParts {
    std::shared_ptr<AudioControl> audio; // the sound server; none: volume and mute fail as unavailable
    std::vector<std::shared_ptr<BrightnessControl>> moreBrightness; // tried after the kernel backlight
};

// The runner of this session, wired to the real desktop: the synthetic
// keyboard, the XDG applications, EWMH window commands, the D-Bus desktop
// services, xdg-open and the pictures folder. Call on the main thread, after
// the QGuiApplication exists (the clipboard and the window commands' timers
// belong to it).
std::unique_ptr<DefaultActionRunner> makeDesktopActionRunner(DesktopRunnerParts parts = {});

// Puts the image on the clipboard from any thread; the clipboard itself
// lives on the application's thread.
Status copyImageToClipboard(const QImage& image);

} // namespace pm
