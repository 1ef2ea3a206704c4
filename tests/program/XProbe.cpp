/*
 * Turns the X server's window tree into a list of plain values and an area of its screen into an
 * image, all through Xlib. Each call that needs the server opens its own connection and closes it
 * on return, so no state lasts between calls. The finders walk the tree afresh through findBy and
 * return the first match, parents before their children. Without a display the results are empty,
 * not errors.
 */
#include "program/XProbe.h"

#include "platform/linux/x11/Xlib.h"

#include <QColor>

#include <functional>

namespace pm::test {

namespace {

struct DisplayHandle {
    // Given null, Xlib takes the display's name from DISPLAY. The pointer stays null if the
    // connection fails, so users test it first.
    Display* d = XOpenDisplay(nullptr);
    ~DisplayHandle()
    {
        if (d)
            XCloseDisplay(d);
    }
};

QString windowName(Display* d, Window w)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        QString s = QString::fromUtf8(name);
        XFree(name);
        return s;
    }
    return {};
}

QString windowClass(Display* d, Window w)
{
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint))
        return {};
    QString s = QString::fromUtf8(hint.res_class ? hint.res_class : "");
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return s;
}

// Xlib hands back format 32 data as C longs, even where a long has 64 bits, hence the cast. A
// missing or differently typed property gives 0.
long windowPid(Display* d, Window w)
{
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", x11::xlibFalse);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, x11::xlibFalse, XA_CARDINAL, &type, &format, &count, &after, &data)
            == x11::success
        && data && count == 1 && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return pid;
}

std::optional<SeenWindow> findBy(const std::function<bool(const SeenWindow&)>& match, bool mappedOnly)
{
    for (const SeenWindow& w : allWindows())
        if ((!mappedOnly || w.mapped) && match(w))
            return w;
    return std::nullopt;
}

} // namespace

std::vector<SeenWindow> allWindows()
{
    DisplayHandle h;
    std::vector<SeenWindow> out;
    if (!h.d)
        return out;
    const Window root = DefaultRootWindow(h.d);
    std::function<void(Window)> walk = [&](Window parent) {
        Window rootReturn = 0, parentReturn = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(h.d, parent, &rootReturn, &parentReturn, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            const Window w = children[i];
            XWindowAttributes attrs{};
            // A window whose attributes can't be read is left out along with its descendants.
            if (!XGetWindowAttributes(h.d, w, &attrs))
                continue;
            int x = 0, y = 0;
            Window child = 0;
            // The attributes' x and y are relative to the parent, so the window's origin is
            // translated instead: a borderless child at 10,20 in a parent at 100,50 gives 110,70.
            XTranslateCoordinates(h.d, w, root, 0, 0, &x, &y, &child);
            SeenWindow seen;
            seen.id = w;
            seen.title = windowName(h.d, w);
            seen.className = windowClass(h.d, w);
            seen.frame = QRect(x, y, attrs.width, attrs.height);
            // IsViewable also needs mapped ancestors: a mapped window inside an unmapped one
            // counts as not mapped.
            seen.mapped = attrs.map_state == IsViewable;
            seen.pid = windowPid(h.d, w);
            out.push_back(seen);
            walk(w);
        }
        if (children)
            XFree(children);
    };
    walk(root);
    return out;
}

std::optional<SeenWindow> findWindow(const QString& title, bool mappedOnly)
{
    return findBy([&](const SeenWindow& w) { return w.title == title; }, mappedOnly);
}

std::optional<SeenWindow> findWindowByClass(const QString& className, bool mappedOnly)
{
    return findBy([&](const SeenWindow& w) { return w.className == className; }, mappedOnly);
}

QImage grabScreen(const QRect& area)
{
    DisplayHandle h;
    if (!h.d || area.isEmpty())
        return {};
    XImage* image = XGetImage(h.d, DefaultRootWindow(h.d), area.x(), area.y(), static_cast<unsigned>(area.width()),
        static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage out(area.size(), QImage::Format_RGB32);
    // Pixel values are read as 0xRRGGBB and made opaque: 0x3366CC is stored as 0xFF3366CC.
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            out.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xFF000000u);
    XDestroyImage(image);
    return out;
}

bool containsColor(const QImage& image, const QColor& color, int tolerance)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Both ends count: with a tolerance of 24, a red of 200 matches 176 to 224. Alpha is
            // ignored.
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                return true;
        }
    return false;
}

} // namespace pm::test
