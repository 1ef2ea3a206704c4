#include "platform/Keyboard.h"
#include "platform/linux/uinput/UInputKeyInjector.h"
#include "platform/linux/x11/X11KeyInjector.h"

namespace pm {
namespace {

// XTest on a Wayland session reaches only the X clients of XWayland, so a
// Wayland session types through uinput or not at all.
bool isWaylandSession()
{
    if (qgetenv("XDG_SESSION_TYPE") == "wayland")
        return true;
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

std::unique_ptr<KeyInjector> makeKeyInjector()
{
    if (isWaylandSession())
        return uinput::makeKeyInjector();
    return x11::makeXTestKeyInjector();
}

} // namespace pm
