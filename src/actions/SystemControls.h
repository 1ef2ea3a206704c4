#pragma once

#include "base/Result.h"
#include "core/Commands.h"
#include "core/EngineTypes.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pm {

class AudioControl;
class BrightnessControl;
class ChildProcesses;
class DesktopSettings;
class KeyChordPosting;
class Radios;
class ScreenControl;
class ScreenLocker;
class WindowCommands;

// What the system controls reach the desktop through. A missing service
// makes its controls fail as "not available on this desktop".
struct SystemControlServices {
    std::shared_ptr<AudioControl> audio;
    std::vector<std::shared_ptr<BrightnessControl>> brightness; // tried in this order
    std::shared_ptr<KeyChordPosting> keys; // media keys and the desktop's chords
    std::function<std::unique_ptr<ScreenControl>()> screens; // one per use: not thread-safe
    std::function<Result<QString>(const QImage&)> saveScreenshot; // returns the file written
    std::function<Status(const QImage&)> copyToClipboard;
    std::shared_ptr<ScreenLocker> locker;
    std::shared_ptr<DesktopSettings> settings;
    std::shared_ptr<Radios> radios;
    std::shared_ptr<WindowCommands> windows; // hideFrontApp is the window command of that name
    QString desktop; // XDG_CURRENT_DESKTOP, which picks the desktop's chords
    QString searchPath; // where display sleep looks for xset; empty: PATH
    std::shared_ptr<ChildProcesses> processes; // for xset; none: display sleep has DPMS only
};

// The twenty-seven system controls. Every control that cannot be done, or
// whose call fails, is a failure naming it; a control never answers success
// for work not done. A control that reads before it writes (volume, mute,
// brightness, toggles) writes nothing when the read fails.
class SystemControls final {
public:
    explicit SystemControls(SystemControlServices services);

    // Blocks on the desktop's services: call it off the main thread.
    ActionResult perform(SystemAction action);

    // The chord the desktop uses for a control, by keysym names, or empty
    // when it has none. `desktop` is an XDG_CURRENT_DESKTOP value.
    static QString desktopChord(SystemAction action, const QString& desktop);

    static constexpr double volumeStep = 0.0625;
    static constexpr double brightnessStep = 0.0625;

private:
    ActionResult stepVolume(SystemAction action, double delta);
    ActionResult toggleMute(SystemAction action, bool input);
    ActionResult stepBrightness(SystemAction action, double delta);
    ActionResult postChord(SystemAction action, const QString& chord);
    ActionResult screenshot(SystemAction action, bool toClipboard);
    ActionResult sleepDisplay();
    ActionResult toggle(SystemAction action, const std::function<Result<bool>()>& read,
        const std::function<Status(bool)>& write, const QString& failurePrefix = {});

    SystemControlServices m_services;
};

} // namespace pm
