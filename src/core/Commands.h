#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace pm {

// The window and desktop commands, in the order pickers list them.
enum class WindowAction {
    hideFrontApp,
    minimizeFrontWindow,
    closeFrontWindow,
    unminimizeLast,
    hideOthers,
    showAll,
    missionControl,
    appExpose,
    showDesktop,
    nextDesktop,
    prevDesktop,
};

// The system controls, in the order pickers list them.
enum class SystemAction {
    volumeUp,
    volumeDown,
    volumeMute,
    brightnessUp,
    brightnessDown,
    mediaPlayPause,
    mediaNext,
    mediaPrevious,
    micMute,
    sleepDisplay,
    lockScreen,
    startScreenSaver,
    screenshotFull,
    screenshotSelection,
    screenshotClipboard,
    screenRecording,
    doNotDisturb,
    darkModeToggle,
    bluetoothToggle,
    wifiToggle,
    emojiPicker,
    spotlight,
    forceQuit,
    pastePlainText,
    quitFrontApp,
    hideFrontApp,
    cycleWindows,
};

std::span<const WindowAction> allWindowActions();
QString rawValue(WindowAction a);
QString title(WindowAction a);
QString symbolName(WindowAction a);
// Exact match of the raw value, letter case included.
std::optional<WindowAction> windowActionFromRaw(QStringView raw);

std::span<const SystemAction> allSystemActions();
QString rawValue(SystemAction a);
QString title(SystemAction a);
QString symbolName(SystemAction a);
std::optional<SystemAction> systemActionFromRaw(QStringView raw);

} // namespace pm
