#pragma once

#include "design/AnimationClock.h"
#include "hud/FrameTicker.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace pm {

// Three bouncing dots: the matcher is holding a trigger back. Each dot rises
// up to 2.5 pixels and falls back every 1/1.2 s, the rise running through the
// dots from right to left.
namespace matching_dots {
inline constexpr double diameter = 4.8;
inline constexpr double pitch = 9.8;
inline constexpr double framesPerSecond = 30;

// Centres of the three dots in a frame of `size` at `time` seconds.
QList<QPointF> centres(QSizeF size, double time);
void paint(QPainter& painter, const QRectF& frame, double time);
} // namespace matching_dots

class MatchingDots final : public QWidget {
    Q_OBJECT
public:
    explicit MatchingDots(QWidget* parent = nullptr, AnimationClock* clock = nullptr);
    QSize sizeHint() const override { return {30, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AnimationClock& m_clock;
    FrameTicker m_ticker;
};

} // namespace pm
