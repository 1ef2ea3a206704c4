#pragma once

#include <QEasingCurve>
#include <QPointF>

namespace pm {

// A spring as the palettes give it: the response is the period of the
// undamped oscillation in seconds, the damping fraction the share of critical
// damping (1 = critical, below 1 overshoots).
struct SpringSpec {
    double response = 0.55;
    double dampingFraction = 0.825;
    friend bool operator==(const SpringSpec&, const SpringSpec&) = default;
};

// A cubic Bézier timing curve from (0, 0) to (1, 1) with its two inner
// control points, played over a duration in seconds.
struct CurveSpec {
    QPointF c1;
    QPointF c2;
    double duration = 0;

    QEasingCurve easing() const;
    friend bool operator==(const CurveSpec&, const CurveSpec&) = default;
};

// The standard curves, same control points as the usual CSS ones.
namespace curves {
inline constexpr QPointF easeOutC1{0.0, 0.0};
inline constexpr QPointF easeOutC2{0.58, 1.0};
inline constexpr CurveSpec easeOut(double duration) { return {easeOutC1, easeOutC2, duration}; }
inline constexpr CurveSpec easeInOut(double duration) { return {{0.42, 0.0}, {0.58, 1.0}, duration}; }
inline constexpr CurveSpec linear(double duration) { return {{0.0, 0.0}, {1.0, 1.0}, duration}; }
} // namespace curves

// The look-and-feel constants of press animations shared by the components.
namespace motion {
inline constexpr SpringSpec buttonPress{0.2, 0.825};
inline constexpr double buttonPressedScale = 0.97;
inline constexpr SpringSpec toggleSlide{0.25, 0.825};
inline constexpr double pillPressDuration = 0.12;
inline constexpr double pillPressedScale = 0.98;
} // namespace motion

} // namespace pm
