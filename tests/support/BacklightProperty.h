#pragma once

#include <QString>

// X headers last: they define plain words as macros.
#include "platform/linux/x11/Xlib.h"

namespace pm::test {

// A backlight property of the test display's first output, as a driver
// would offer it (Xvfb has none): made by a client, which RandR allows, and
// deleted again with this object.
class BacklightProperty {
public:
    BacklightProperty(const char* name, long value, long lowest, long highest) : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_display, DefaultRootWindow(m_display));
        if (resources && resources->noutput > 0)
            m_output = resources->outputs[0];
        if (resources)
            XRRFreeScreenResources(resources);
        if (!m_output)
            return;
        m_atom = XInternAtom(m_display, name, x11::xlibFalse);
        long range[2] = {lowest, highest};
        XRRConfigureOutputProperty(m_display, m_output, m_atom, x11::xlibFalse, x11::xlibTrue, 2, range);
        set(value);
    }
    ~BacklightProperty()
    {
        if (m_output)
            XRRDeleteOutputProperty(m_display, m_output, m_atom);
        if (m_display)
            XCloseDisplay(m_display);
    }
    BacklightProperty(const BacklightProperty&) = delete;
    BacklightProperty& operator=(const BacklightProperty&) = delete;

    bool ok() const { return m_output != 0; }

    void set(long value)
    {
        XRRChangeOutputProperty(
            m_display, m_output, m_atom, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
        XSync(m_display, x11::xlibFalse);
    }

    // The value the server holds now; -1 when it holds none.
    long value() const
    {
        Atom type = x11::noneId;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long v = -1;
        if (XRRGetOutputProperty(m_display, m_output, m_atom, 0, 1, x11::xlibFalse, x11::xlibFalse, XA_INTEGER, &type,
                &format, &items, &after, &data)
                == x11::success
            && data && items == 1)
            v = *reinterpret_cast<long*>(data);
        if (data)
            XFree(data);
        return v;
    }

private:
    Display* m_display;
    RROutput m_output = 0;
    Atom m_atom = x11::noneId;
};

} // namespace pm::test
