#include "support/X11TestMain.h"

#include "support/QtTestApp.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace {
bool g_displayAnswered = false;
} // namespace

bool pm::test::x11DisplayAnswered() { return g_displayAnswered; }

// The main of a test on the real X display of scripts/ci-services. Listing
// the tests needs no display, so without one Qt runs offscreen.
int main(int argc, char** argv)
{
    pm::test::quietLogs();
    Display* display = XOpenDisplay(nullptr);
    g_displayAnswered = display != nullptr;
    if (display)
        XCloseDisplay(display);
    qputenv("QT_QPA_PLATFORM", g_displayAnswered ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
