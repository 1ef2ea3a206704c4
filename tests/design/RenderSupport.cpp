/*
 * Gives widget tests a way to draw a widget into an image, compare colours and send input without
 * a person at the screen. The input functions address the given widget directly, with points in
 * its own coordinates. press() and release() are separate so that a test can draw the held state
 * in between; each press needs its release. render() also saves what it drew, which leaves a
 * picture to look at beside the test result.
 */
#include "design/RenderSupport.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

namespace pm::test {

QImage render(QWidget& widget, const QString& name, const QColor& background)
{
    // Style and layout are normally settled when a widget is shown. Doing it here puts children in
    // their places before the size is read and the drawing starts.
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(background);
    // DrawChildren is passed without DrawWindowBackground, so the widget's window background isn't
    // painted over the fill colour.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    saveRender(image, name);
    return image;
}

void saveRender(const QImage& image, const QString& name)
{
    const QString dir = QStringLiteral(PM_DESIGN_RENDER_DIR);
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int colorDistance(const QColor& a, const QColor& b)
{
    // The largest difference counts, not the sum: channels off by 2, 1 and 0 give 2, so a
    // tolerance applies to each channel by itself.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
        std::abs(a.alpha() - b.alpha())});
}

QColor composite(const QColor& over, const QColor& under)
{
    // Each channel is weighted by the upper colour's alpha. White at alpha 0.25 over black gives 1
    // * 0.25 + 0 * 0.75 = 0.25. The alpha of `under` is ignored and the result is opaque.
    const double a = over.alphaF();
    auto mix = [a](double top, double bottom) { return top * a + bottom * (1.0 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(over.redF(), under.redF())),
        static_cast<float>(mix(over.greenF(), under.greenF())), static_cast<float>(mix(over.blueF(), under.blueF())),
        1.0f);
}

void click(QWidget& widget, QPoint at) { QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, at); }
void press(QWidget& widget, QPoint at) { QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, at); }
void release(QWidget& widget, QPoint at) { QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, at); }

void hover(QWidget& widget, QPoint at)
{
    // The enter event is sent by hand, so the widget learns that the pointer is over it wherever
    // the real pointer is. The move then supplies the position.
    QEnterEvent enter(at, widget.mapToGlobal(at), widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &enter);
    QTest::mouseMove(&widget, at);
}

bool focus(QWidget& widget)
{
    QWidget* window = widget.window();
    window->activateWindow();
    // A widget gets keyboard focus only in an active window, so the window is activated first. The
    // result tells the caller whether the focus really arrived.
    QApplication::setActiveWindow(window);
    widget.setFocus(Qt::TabFocusReason);
    return widget.hasFocus();
}

void leave(QWidget& widget)
{
    QEvent leaveEvent(QEvent::Leave);
    QApplication::sendEvent(&widget, &leaveEvent);
}

} // namespace pm::test
