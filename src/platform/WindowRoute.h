#pragma once

#include <QString>

namespace pm {

// How window commands reach the user's windows in this session: EWMH on
// X11; sway's IPC; KWin's scripting on Plasma's Wayland; on GNOME Wayland
// only the shell's own shortcuts; else not at all (an X11 window list under
// XWayland would miss every native window).
enum class WindowRoute { x11, sway, kwin, gnomeChords, none };
WindowRoute sessionWindowRoute();
// For the log: which way the commands go.
QString windowRouteName(WindowRoute route);
// Why the session's windows are out of reach ("not available on GNOME
// Wayland"); empty where a window list exists.
QString windowsUnreachable(WindowRoute route);

} // namespace pm
