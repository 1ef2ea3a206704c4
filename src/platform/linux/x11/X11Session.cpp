/*
 * Tells what kind of X server $DISPLAY names, and builds a probe that says whether an X11 window
 * has the focus. The first opens a connection just for the question. The probe keeps its
 * connection between calls and reopens it once lost; it reads root window properties, then checks
 * that the named window is really on screen.
 */
#include "platform/linux/x11/X11Session.h"

#include "platform/linux/x11/X11Connection.h"

#include <cstring>

namespace pm::x11 {
namespace {

bool hasXWaylandOutput(Display* display, Window root)
{
    int event = 0, error = 0;
    if (!XRRQueryExtension(display, &event, &error))
        return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
        return false;
    bool found = false;
    for (int i = 0; i < resources->noutput && !found; ++i) {
        if (XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
            // Compares the first 8 characters only, so "XWAYLAND0" and "XWAYLAND1" both match.
            found = std::strncmp(info->name, "XWAYLAND", 8) == 0;
            XRRFreeOutputInfo(info);
        }
    }
    XRRFreeScreenResources(resources);
    return found;
}

// The one window of a root window property; nullopt when it is not set.
std::optional<unsigned long> windowProperty(Connection& c, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(
        c.display(), c.root(), c.atom(name), 0, 1, xlibFalse, XA_WINDOW, &type, &format, &count, &after, &data);
    std::optional<unsigned long> value;
    // Xlib delivers format 32 items as longs, whatever their size on the wire, hence the cast. A
    // property of another type comes back with success but no items, so status alone is not
    // enough.
    if (status == success && type == XA_WINDOW && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}

} // namespace

keys::XServer probeXServer()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return keys::XServer::none;
    const std::unique_ptr<Connection> c = Connection::open();
    if (!c)
        return keys::XServer::none;
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(c->display(), "XWAYLAND", &opcode, &event, &error)
        || hasXWaylandOutput(c->display(), c->root()))
        return keys::XServer::xwayland;
    return keys::XServer::own;
}

keys::X11FocusProbe makeX11FocusProbe()
{
    // Copies of the returned closure share this one slot, so a connection reopened by one serves
    // them all.
    auto connection = std::make_shared<std::unique_ptr<Connection>>();
    return [connection]() -> std::optional<bool> {
        std::unique_ptr<Connection>& c = *connection;
        if (!c || c->lost())
            c = Connection::open();
        if (!c)
            return std::nullopt;
        // A window manager that keeps _NET_ACTIVE_WINDOW says so on the root.
        if (!windowProperty(*c, "_NET_SUPPORTING_WM_CHECK"))
            return std::nullopt;
        const std::optional<unsigned long> active = windowProperty(*c, "_NET_ACTIVE_WINDOW");
        if (!active)
            return std::nullopt;
        // A property set to no window is a definite no; a property that is not set gives no
        // answer.
        if (*active == noneId)
            return false;
        XWindowAttributes attributes{};
        ErrorTrap trap(*c);
        const bool viewable
            = XGetWindowAttributes(c->display(), *active, &attributes) && attributes.map_state == IsViewable;
        // The window may vanish between the two requests. The X error then means no answer, not
        // that X11 lacks the focus.
        if (!trap.sync().isEmpty() || c->lost())
            return std::nullopt;
        return viewable;
    };
}

} // namespace pm::x11
