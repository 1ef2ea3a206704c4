#pragma once

#include "base/Result.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pm {

using WindowId = std::uint64_t;

// One managed top-level window as the window manager lists it.
struct ClientWindow {
    WindowId id = 0;
    std::int64_t pid = 0; // _NET_WM_PID, 0 when the client did not say
    QString instanceName; // WM_CLASS res_name
    QString className; // WM_CLASS res_class
    QString title;
    bool hidden = false; // _NET_WM_STATE_HIDDEN: iconified or otherwise not shown
    bool ordinary = true; // a normal or dialog window, not a dock, desktop or panel
    int desktop = -1; // _NET_WM_DESKTOP; -1 on all desktops or unknown
};

// The desktop's window manager through EWMH. Requests to the manager are
// asynchronous: a state read right after a change may still show the old one.
// Not thread-safe: one instance holds one display connection and is used
// from one thread at a time.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // A display and an EWMH window manager are there, or why not.
    virtual Status available() = 0;
    // The manager lists this hint (e.g. "_NET_SHOWING_DESKTOP") in _NET_SUPPORTED.
    virtual bool supports(const char* hint) = 0;

    // _NET_CLIENT_LIST_STACKING (or _NET_CLIENT_LIST), bottom to top.
    virtual Result<std::vector<ClientWindow>> clientWindows() = 0;
    // _NET_ACTIVE_WINDOW; 0 when none.
    virtual Result<WindowId> activeWindow() = 0;

    virtual Status activate(WindowId window) = 0; // also de-iconifies
    virtual Status iconify(WindowId window) = 0;
    virtual Status close(WindowId window) = 0;

    virtual Result<bool> showingDesktop() = 0;
    virtual Status setShowingDesktop(bool on) = 0;
    virtual Result<int> currentDesktop() = 0;
    virtual Result<int> desktopCount() = 0;
    virtual Status setCurrentDesktop(int index) = 0;
};

// The window system of this session; on a display without X its
// available() names what is missing.
std::unique_ptr<WindowSystem> makeWindowSystem();

} // namespace pm
