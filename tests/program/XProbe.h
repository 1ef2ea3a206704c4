#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace pm::test {

// What a test sees of the X display: top-level windows and pixels.
struct SeenWindow {
    unsigned long id = 0;
    QString title;
    QString className;
    QRect frame; // root coordinates
    bool mapped = false;
    long pid = 0; // _NET_WM_PID, 0 when not set
};

// Every window below the root, mapped or not, with its frame in root coordinates.
std::vector<SeenWindow> allWindows();
std::optional<SeenWindow> findWindow(const QString& title, bool mappedOnly = true);
std::optional<SeenWindow> findWindowByClass(const QString& className, bool mappedOnly = true);
// The screen's pixels in `area` (root coordinates).
QImage grabScreen(const QRect& area);
// Whether some pixel of `image` is within `tolerance` of `color` in each channel.
bool containsColor(const QImage& image, const QColor& color, int tolerance = 24);

} // namespace pm::test
