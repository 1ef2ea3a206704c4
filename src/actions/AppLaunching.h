#pragma once

#include "core/EngineTypes.h"

#include <QFuture>
#include <QString>

namespace pm {

// Finds, checks, launches and activates applications. A bundle identifier is
// a desktop-entry ID ("org.gnome.Nautilus", ".desktop" optional), valid only
// without "/" and ".."; an invalid one is never installed.
//
// Threads: every member is thread-safe. isInstalled() reads only the XDG
// applications folders. isRunning() makes round trips to the display server:
// call it off the main thread. The two futures never block the caller; they
// finish on a worker thread, so chain with .then(context, ...) to get back to
// a QObject's thread. A future is never cancelled by the launcher.
class AppLaunching {
public:
    virtual ~AppLaunching() = default;

    // A desktop entry with this ID is in the applications folders.
    virtual bool isInstalled(const QString& bundleID) = 0;

    // A client window belongs to the application (WM_CLASS, StartupWMClass,
    // or _NET_WM_PID of a process running its Exec program).
    virtual bool isRunning(const QString& bundleID) = 0;

    // Starts the application, or only activates it when it already runs.
    // Finishes with success once a window of it is shown and activated;
    // launchTimeout when none appears within timeoutSeconds; appNotInstalled
    // for an unknown or invalid ID; unknown with a text otherwise. Where the
    // desktop lists no windows to this program (GNOME on Wayland), success
    // once its process started.
    virtual QFuture<ActionResult> launchAndWait(const QString& bundleID, double timeoutSeconds) = 0;

    // Brings a running application's front-most window forward
    // (_NET_ACTIVE_WINDOW). openAppThenShortcut calls it when the application
    // already runs, so the keys never reach another application. Fails with
    // unknown when no window of it exists.
    virtual QFuture<ActionResult> activate(const QString& bundleID) = 0;
};

} // namespace pm
