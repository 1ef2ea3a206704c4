#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

namespace pm::test {

// Renders a widget at its current size at one pixel per logical pixel onto an
// image filled with `background`, and writes it as <name>.png to the render folder.
QImage render(QWidget& widget, const QString& name, const QColor& background = Qt::transparent);
// Writes an image to the render folder as <name>.png.
void saveRender(const QImage& image, const QString& name);

// Colour distance as the largest channel difference, alpha included (0...255).
int colorDistance(const QColor& a, const QColor& b);
// The colour of a translucent `over` composited on an opaque `under`.
QColor composite(const QColor& over, const QColor& under);

// Presses and releases the left button at a point, through real mouse events.
void click(QWidget& widget, QPoint at);
void press(QWidget& widget, QPoint at);
void release(QWidget& widget, QPoint at);
void hover(QWidget& widget, QPoint at);
void leave(QWidget& widget);
// Activates the widget's window and gives the widget keyboard focus.
bool focus(QWidget& widget);

} // namespace pm::test

#define EXPECT_COLOR_NEAR(actual, expected, tolerance)                                                                 \
    EXPECT_LE(::pm::test::colorDistance((actual), (expected)), (tolerance))                                            \
        << "actual " << QColor(actual).name(QColor::HexArgb).toStdString() << ", expected "                            \
        << QColor(expected).name(QColor::HexArgb).toStdString()
