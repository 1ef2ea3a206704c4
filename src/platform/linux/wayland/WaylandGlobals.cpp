/*
 * Collects the interface names a compositor announces over a short-lived connection, and decides
 * from them whether Qt should start on xcb. One round trip suffices, because the globals are
 * announced before the compositor answers it.
 */
#include "platform/linux/wayland/WaylandGlobals.h"

#include <wayland-client.h>

namespace pm::wayland {
namespace {

void onProbeGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    static_cast<CompositorGlobals*>(data)->interfaces.append(QString::fromLatin1(interface));
}

void onProbeGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener probeListener{onProbeGlobal, onProbeGlobalRemove};

} // namespace

CompositorGlobals probeGlobals()
{
    CompositorGlobals globals;
    // With neither variable set, wl_display_connect(nullptr) would still try the default socket
    // name, so that case ends here.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return globals;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &probeListener, &globals);
    globals.connected = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return globals;
}

} // namespace pm::wayland

namespace pm::wayland {

QByteArray chooseQtPlatform(const CompositorGlobals& globals, bool haveXDisplay, bool userChose)
{
    // xcb needs all four: no user choice, a compositor that answered, no layer shell, and an X
    // display.
    if (userChose || !globals.connected || globals.has(layerShell) || !haveXDisplay)
        return {};
    return QByteArrayLiteral("xcb");
}

} // namespace pm::wayland
