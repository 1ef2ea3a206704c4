#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

struct _XDisplay;

namespace pm::test {

// A second connection to the X server, to see windows as the server and the
// window manager see them, and to click like a user through XTest.
class X11Probe {
public:
    X11Probe();
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    bool hasXTest() const;
    // An EWMH window manager announces itself on the root window.
    bool hasWindowManager() const;
    // A compositing manager owns the _NET_WM_CM_S<screen> selection.
    bool hasCompositor() const;
    // The set-up check of tests on the real desktop: an X display answered
    // (x11DisplayAnswered() of MAIN x11), this connection is open and a window
    // manager runs; if not, why.
    ::testing::AssertionResult desktopReady(bool haveDisplay) const;

    unsigned long inputFocus() const;
    // _NET_ACTIVE_WINDOW of the root window, or 0.
    unsigned long activeWindow() const;
    bool isViewable(unsigned long window) const;
    bool isOverrideRedirect(unsigned long window) const;
    // The window's rectangle in root coordinates.
    QRect rootGeometry(unsigned long window) const;
    // Names of the atoms in _NET_WM_WINDOW_TYPE.
    QList<QString> windowTypes(unsigned long window) const;
    // Rectangles of the window's input shape; nullopt without the Shape extension.
    std::optional<int> inputShapeRectangles(unsigned long window) const;
    // Whether `at` (window coordinates) lies in the window's bounding shape, the
    // part of it that is drawn at all; nullopt without the Shape extension.
    std::optional<bool> boundingShapeContains(unsigned long window, QPoint at) const;
    // Position of `window`'s top-level ancestor among the root's children,
    // bottom first (higher is above).
    int stackingIndex(unsigned long window) const;
    // The colour of a screen pixel.
    unsigned long pixel(QPoint at) const;

    void click(QPoint at) const;

private:
    ::_XDisplay* m_display = nullptr;
};

} // namespace pm::test
