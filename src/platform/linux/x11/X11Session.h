#pragma once

#include "platform/linux/keys/KeyWays.h"

namespace pm::x11 {

// What $DISPLAY is: none, an X server of its own, or XWayland (it has the
// XWAYLAND extension, or its outputs carry XWayland's names).
keys::XServer probeXServer();

// Whether an X11 window has the keyboard focus, as the window manager says
// in _NET_ACTIVE_WINDOW: on XWayland the compositor is that window manager
// and clears it while a native window is active. Nullopt when no window
// manager says. Calls share one connection: use from one thread at a time.
keys::X11FocusProbe makeX11FocusProbe();

} // namespace pm::x11
