/*
 * Draws three dots that bob on a sine wave, both through a free function and in a small widget
 * built on it. Positions follow from the frame size and the time alone, so no frame depends on the
 * one before. The ticker asks for repaints between the show and hide events, and paintEvent reads
 * the clock for itself.
 */
#include "hud/MatchingDots.h"

#include "design/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace pm {

namespace matching_dots {

QList<QPointF> centres(QSizeF size, double time)
{
    const double phase = time * 2.4;
    // Centres the row: a width of 30 leaves 30 - 24.4 = 5.6, so x0 is 2.8 and the centres lie at
    // 5.2, 15 and 24.8.
    const double x0 = (size.width() - (2 * pitch + diameter)) / 2;
    QList<QPointF> out;
    for (int i = 0; i < 3; ++i) {
        const double e = std::sin((phase + i * 0.42) * std::numbers::pi);
        // Maps the sine from -1..1 to 0..2.5, so a dot rises from the middle line and never sinks
        // below it.
        const double lift = (e * 0.5 + 0.5) * 2.5;
        out.append(QPointF(x0 + diameter / 2 + i * pitch, size.height() / 2 - lift));
    }
    return out;
}

void paint(QPainter& painter, const QRectF& frame, double time)
{
    QPainterPath path;
    for (const QPointF& c : centres(frame.size(), time))
        path.addEllipse(c + frame.topLeft(), diameter / 2, diameter / 2);
    // One gradient spans the whole frame, so each dot takes the colours of its place in it.
    QLinearGradient fill(frame.topLeft(), frame.bottomRight());
    fill.setColorAt(0, Theme::gradientPink);
    fill.setColorAt(1, Theme::gradientBlue);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(path);
    painter.restore();
}

} // namespace matching_dots

MatchingDots::MatchingDots(QWidget* parent, AnimationClock* clock)
    : QWidget(parent)
    , m_clock(clock ? *clock : AnimationClock::defaultClock())
    , m_ticker(m_clock, matching_dots::framesPerSecond, [this] { update(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void MatchingDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    matching_dots::paint(painter, rect(), m_clock.now());
}

void MatchingDots::showEvent(QShowEvent*) { m_ticker.start(); }

void MatchingDots::hideEvent(QHideEvent*) { m_ticker.stop(); }

} // namespace pm
