/*
 * Checks screen grabs, screenshot files and display sleep against a real X display. The grab test
 * opens a red window, works out where its middle lies on the screen and polls until a grab shows
 * red there. The file test needs no window, and the sleep test puts back the display power state
 * it found.
 */
#include "platform/Screen.h"
#include "platform/linux/x11/Xlib.h"
#include "support/X11TestEnv.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {
namespace {

TEST(X11Screen, GrabsTheWholeScreenAsShown)
{
    test::ensureApplication();
    ASSERT_TRUE(test::haveX11Desktop());
    test::TestWindows windows;
    const auto ids
        = windows.open(QStringLiteral("PmRedWindow"), 1, {QStringLiteral("--color"), QStringLiteral("ff0000")});
    ASSERT_EQ(ids.size(), 1u);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int x = 0, y = 0;
    Window child = 0;
    XWindowAttributes a{};
    XGetWindowAttributes(d, Window(ids[0]), &a);
    // The middle is translated to root coordinates because a window manager may put the window in
    // a frame, and its own x and y are then relative to that frame.
    XTranslateCoordinates(d, Window(ids[0]), DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
    const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);

    auto screen = makeScreenControl();
    // The window is drawn once the server has mapped it.
    QImage image;
    // A failed grab counts as not yet, so it is repeated until the wait runs out. The last image
    // is kept for the checks below.
    EXPECT_TRUE(test::waitUntil([&] {
        auto grab = screen->grabFullScreen();
        if (!grab)
            return false;
        image = *grab;
        return image.pixel(x, y) == qRgb(255, 0, 0);
    })) << std::hex
        << image.pixel(x, y);
    EXPECT_EQ(image.size(), QSize(width, height));
}

TEST(X11Screen, SavesNumberedPngFiles)
{
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QString folder = dir.filePath(QStringLiteral("made/on/demand"));
    const auto first = saveScreenshotPng(image, folder, when);
    // Same image, folder and time as before, so the name is already taken and the second file gets
    // " (2)" instead of replacing the first.
    const auto second = saveScreenshotPng(image, folder, when);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(QFileInfo(*first).fileName(), QStringLiteral("Screenshot 2024-05-06 at 07.08.09.png"));
    EXPECT_EQ(QFileInfo(*second).fileName(), QStringLiteral("Screenshot 2024-05-06 at 07.08.09 (2).png"));
    QImageReader reader(*first);
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.read().pixel(5, 5), qRgb(1, 2, 3));
    // A null image has nothing to write and must be reported as a failure.
    EXPECT_FALSE(saveScreenshotPng(QImage(), folder, when).ok());
}

// Xvfb has no DPMS, so on the test desktop this checks the typed failure;
// on a display with DPMS it checks that the displays went off.
TEST(X11Screen, SleepsTheDisplaysThroughDpmsOrSaysWhyNot)
{
    ASSERT_TRUE(test::haveX11Desktop());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int event = 0, error = 0;
    // A server can know the extension while its display cannot do DPMS, so both answers are
    // needed.
    const bool hasDpms = DPMSQueryExtension(d, &event, &error) && DPMSCapable(d);
    CARD16 level = 0;
    BOOL wasEnabled = x11::xlibFalse;
    if (hasDpms)
        DPMSInfo(d, &level, &wasEnabled);

    const auto s = makeScreenControl()->sleepDisplays();
    if (!hasDpms) {
        EXPECT_EQ(s.error(), QStringLiteral("Display sleep is not available on this desktop (no DPMS)"));
        XCloseDisplay(d);
        return;
    }
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    BOOL enabled = x11::xlibFalse;
    DPMSInfo(d, &level, &enabled);
    EXPECT_EQ(level, DPMSModeOff);
    // The displays are switched on before DPMS may be disabled, because forcing a level needs it
    // enabled. It is disabled only if it was so before the test.
    DPMSForceLevel(d, DPMSModeOn);
    if (!wasEnabled)
        DPMSDisable(d);
    XCloseDisplay(d);
}

} // namespace
} // namespace pm
