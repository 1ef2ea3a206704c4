/*
 * Asks the X server about windows, focus, stacking and pixels, so that tests can check the
 * server's state instead of the toolkit's. The constructor opens the connection in m_display, the
 * queries and click() share it, and the destructor closes it. The other calls need it open, so
 * isOpen() or desktopReady() has to succeed first. Property reads for single windows go through
 * windowProperty().
 */
#include "X11Probe.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <cstdlib>

namespace pm::test {

namespace {

// Reads only the first item of the property, whatever its type. An absent or empty property, or
// one not of format 32, gives 0, which callers take as no window.
unsigned long windowProperty(Display* d, Window w, const char* name)
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // Xlib returns format 32 items as an array of long, eight bytes each on 64-bit Linux, so the
    // data is read as unsigned long.
    if (XGetWindowProperty(
            d, w, XInternAtom(d, name, False), 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && data && count > 0 && format == 32)
        value = reinterpret_cast<unsigned long*>(data)[0];
    if (data)
        XFree(data);
    return value;
}

} // namespace

X11Probe::X11Probe() : m_display(XOpenDisplay(nullptr)) {}

X11Probe::~X11Probe()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool X11Probe::hasXTest() const
{
    int event, error, major, minor;
    return XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

bool X11Probe::hasWindowManager() const
{
    return windowProperty(m_display, DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK") != 0;
}

::testing::AssertionResult X11Probe::desktopReady(bool haveDisplay) const
{
    if (!haveDisplay) {
        const char* display = std::getenv("DISPLAY");
        return ::testing::AssertionFailure() << "needs an X display with a window manager: run under "
                                                "scripts/ci-services (Xvfb + openbox), DISPLAY="
                                             << (display ? display : "(unset)");
    }
    // This has to come before hasWindowManager(), which reads the root window through m_display.
    if (!isOpen())
        return ::testing::AssertionFailure() << "the probe's own connection to the X server did not open";
    if (!hasWindowManager())
        return ::testing::AssertionFailure() << "no EWMH window manager is running";
    return ::testing::AssertionSuccess();
}

bool X11Probe::hasCompositor() const
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(m_display));
    return XGetSelectionOwner(m_display, XInternAtom(m_display, name.constData(), False)) != None;
}

// The server's keyboard focus, which may be None (0) or PointerRoot (1) instead of a window.
// activeWindow() reports what the window manager publishes.
unsigned long X11Probe::inputFocus() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

unsigned long X11Probe::activeWindow() const
{
    return windowProperty(m_display, DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW");
}

bool X11Probe::isViewable(unsigned long window) const
{
    XWindowAttributes a;
    // A mapped window inside an unmapped ancestor is not IsViewable, so this asks for more than
    // being mapped.
    return XGetWindowAttributes(m_display, window, &a) && a.map_state == IsViewable;
}

bool X11Probe::isOverrideRedirect(unsigned long window) const
{
    XWindowAttributes a;
    return XGetWindowAttributes(m_display, window, &a) && a.override_redirect;
}

QRect X11Probe::rootGeometry(unsigned long window) const
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(m_display, window, &a))
        return {};
    int x = 0, y = 0;
    Window child;
    // The attributes hold a position relative to the parent, perhaps a window manager's frame, so
    // the window's origin is translated instead. At (4, 20) in a borderless frame at (100, 100),
    // it gives (104, 120).
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, a.width, a.height);
}

QList<QString> X11Probe::windowTypes(unsigned long window) const
{
    QList<QString> out;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
            XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data) {
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(m_display, reinterpret_cast<Atom*>(data)[i]);
            out.append(QString::fromLatin1(name));
            XFree(name);
        }
    }
    if (data)
        XFree(data);
    return out;
}

std::optional<int> X11Probe::inputShapeRectangles(unsigned long window) const
{
    int event, error;
    if (!XShapeQueryExtension(m_display, &event, &error))
        return std::nullopt;
    int count = 0, ordering = 0;
    // An empty input shape gives 0: clicks pass through the window. A window whose input shape was
    // never set gives 1, its whole rectangle.
    XRectangle* rects = XShapeGetRectangles(m_display, window, ShapeInput, &count, &ordering);
    if (rects)
        XFree(rects);
    return count;
}

std::optional<bool> X11Probe::boundingShapeContains(unsigned long window, QPoint at) const
{
    int event, error;
    if (!XShapeQueryExtension(m_display, &event, &error))
        return std::nullopt;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(m_display, window, ShapeBounding, &count, &ordering);
    bool inside = false;
    // The shape is the union of its rectangles, so one hit is enough. A 10 by 10 rectangle at (0,
    // 0) contains (9, 9) but not (10, 10).
    for (int i = 0; i < count; ++i)
        inside = inside || QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).contains(at);
    if (rects)
        XFree(rects);
    return inside;
}

int X11Probe::stackingIndex(unsigned long window) const
{
    const Window root = DefaultRootWindow(m_display);
    // Climb to the child of the root (the window manager's frame, if any).
    Window w = window;
    // A reparenting window manager puts the window inside a frame, and only the frame is among the
    // root's children. A parent of 0 means w is the root itself, which ends with index -1.
    for (;;) {
        Window r, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(m_display, w, &r, &parent, &children, &n))
            return -1;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        w = parent;
    }
    Window r, parent, *children = nullptr;
    unsigned int n = 0;
    int index = -1;
    if (XQueryTree(m_display, root, &r, &parent, &children, &n)) {
        // XQueryTree lists children bottom first, so the array index is the stacking position: in
        // {A, frame, B} the frame gives 1.
        for (unsigned int i = 0; i < n; ++i)
            if (children[i] == w)
                index = static_cast<int>(i);
    }
    if (children)
        XFree(children);
    return index;
}

unsigned long X11Probe::pixel(QPoint at) const
{
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return value;
}

void X11Probe::click(QPoint at) const
{
    // The pointer moves first because button events land where it is; -1 keeps the screen it is
    // on.
    XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    // No reply is awaited here, so without the flush the events could stay in Xlib's buffer.
    XFlush(m_display);
}

} // namespace pm::test
