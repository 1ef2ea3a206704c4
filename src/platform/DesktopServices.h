#pragma once

#include "base/Result.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace pm {

// The desktop services the system controls use. Every call may block on
// D-Bus or a helper program: make them off the main thread. Thread-safe.
// A failure names the service or setting that is missing or refused.

class ScreenLocker {
public:
    virtual ~ScreenLocker() = default;
    virtual Status lockScreen() = 0;
    virtual Status startScreenSaver() = 0;
};

class DesktopSettings {
public:
    virtual ~DesktopSettings() = default;
    // The desktop's color-scheme preference is dark.
    virtual Result<bool> darkMode() = 0;
    virtual Status setDarkMode(bool dark) = 0;
    // Notification banners are held back.
    virtual Result<bool> doNotDisturb() = 0;
    virtual Status setDoNotDisturb(bool on) = 0;
};

class Radios {
public:
    virtual ~Radios() = default;
    virtual Result<bool> bluetoothPowered() = 0;
    virtual Status setBluetoothPowered(bool on) = 0;
    virtual Result<bool> wifiEnabled() = 0;
    virtual Status setWifiEnabled(bool on) = 0;
};

// Opens URLs and files with the desktop's default handlers and shows files
// in the file manager. Nothing given to it is read by a shell.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    virtual Status openUrl(const QUrl& url) = 0;
    // An absolute path, opened in its default application (a folder in the
    // file manager).
    virtual Status openPath(const QString& absolutePath) = 0;
    // Shows the item selected in its folder.
    virtual Status reveal(const QString& absolutePath) = 0;
};

// The implementations of this session: org.freedesktop.ScreenSaver and
// logind; the portal and GSettings color scheme and GNOME's notification
// banners; BlueZ and NetworkManager; xdg-open and org.freedesktop.FileManager1.
std::unique_ptr<ScreenLocker> makeScreenLocker();
std::unique_ptr<DesktopSettings> makeDesktopSettings();
std::unique_ptr<Radios> makeRadios();
std::unique_ptr<DesktopOpener> makeDesktopOpener();

} // namespace pm
