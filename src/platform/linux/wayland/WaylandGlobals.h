#pragma once

#include <QByteArray>
#include <QStringList>

namespace pm::wayland {

// The Wayland display of the session ($WAYLAND_DISPLAY) and the interfaces
// its compositor offers, asked on a connection of our own that is closed
// again; `connected` is false without a display.
struct CompositorGlobals {
    bool connected = false;
    QStringList interfaces;
    bool has(const char* name) const { return interfaces.contains(QLatin1String(name)); }
};
CompositorGlobals probeGlobals();

// The shell's layers, where the notch display is a surface of its own.
inline constexpr const char* layerShell = "zwlr_layer_shell_v1";

} // namespace pm::wayland

namespace pm::wayland {

// Qt's platform for this start, or empty for Qt's own choice: on a Wayland
// compositor without the layer shell but with XWayland (GNOME's mutter),
// "xcb", because there an X11 notification window is the only way for the
// notch display to stay at the top, above, and out of the focus. A user's
// QT_QPA_PLATFORM always stands.
QByteArray chooseQtPlatform(const CompositorGlobals& globals, bool haveXDisplay, bool userChose);

} // namespace pm::wayland
