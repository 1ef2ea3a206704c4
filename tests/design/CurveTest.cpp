/*
 * Checks that timing curves ease along the cubic Bézier of their control points, and that an
 * animator follows such a curve in time. A bisection solver gives the reference values, so the
 * easing is compared with the mathematics and not with itself. The animators read a manual clock,
 * which moves only when a test advances it, so sampled values do not depend on machine speed.
 */
#include "design/Animator.h"
#include "design/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pm;
using namespace std::chrono_literals;

namespace {

// y of the cubic Bézier (0,0) c1 c2 (1,1) at x, by bisection on its parameter.
double bezierAt(QPointF c1, QPointF c2, double x)
{
    // One coordinate of the curve at parameter t. The end points are 0 and 1, so the first
    // Bernstein term vanishes and the last is plain t cubed.
    auto coord = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    double lo = 0, hi = 1;
    // Halving works because x rises with t while the control points' x lie between 0 and 1. Eighty
    // halvings go past the precision of a double, so the error left is the easing's own.
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        (coord(c1.x(), c2.x(), mid) < x ? lo : hi) = mid;
    }
    return coord(c1.y(), c2.y(), (lo + hi) / 2);
}

TEST(TimingCurve, EasingFollowsTheBezierOfTheControlPoints)
{
    const CurveSpec curves[] = {Theme::notchCurve, Theme::stepCurve, curves::easeOut(0.12), curves::easeInOut(0.3)};
    for (const CurveSpec& spec : curves) {
        const QEasingCurve easing = spec.easing();
        for (double x : {0.0, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0})
            EXPECT_NEAR(easing.valueForProgress(x), bezierAt(spec.c1, spec.c2, x), 2e-3)
                << spec.c1.x() << "," << spec.c1.y() << " at " << x;
    }
}

TEST(TimingCurve, NotchCurveIsAStrongEaseOut)
{
    // (0.16, 1), (0.3, 1): most of the way there within the first quarter.
    const QEasingCurve easing = Theme::notchCurve.easing();
    EXPECT_GT(easing.valueForProgress(0.25), 0.8);
    EXPECT_EQ(Theme::notchCurve.c1, Theme::stepCurve.c1);
    EXPECT_EQ(Theme::notchCurve.c2, Theme::stepCurve.c2);
    EXPECT_DOUBLE_EQ(Theme::notchCurve.duration, 0.22);
    EXPECT_DOUBLE_EQ(Theme::stepCurve.duration, 0.38);
}

TEST(CurveAnimator, RunsOverItsDurationAfterItsDelay)
{
    ManualAnimationClock clock;
    CurveAnimator opacity(curves::easeOut(0.18), 0.0, &clock);
    opacity.setTarget(1.0, 0.08);
    clock.advance(80ms);
    EXPECT_DOUBLE_EQ(opacity.value(), 0.0) << "held through the delay";
    clock.advance(90ms);
    // The run lasts 180 ms once the 80 ms delay is over, so 170 ms in total is 90 ms of running,
    // or progress 0.5.
    const double expected = bezierAt(curves::easeOutC1, curves::easeOutC2, 0.5);
    EXPECT_NEAR(opacity.value(), expected, 2e-3);
    clock.advance(90ms);
    EXPECT_DOUBLE_EQ(opacity.value(), 1.0);
    EXPECT_FALSE(opacity.isAnimating());
}

TEST(CurveAnimator, RetargetStartsFromTheCurrentValue)
{
    ManualAnimationClock clock;
    CurveAnimator a(curves::linear(0.2), 0.0, &clock);
    a.setTarget(1.0);
    clock.advance(100ms);
    EXPECT_NEAR(a.value(), 0.5, 1e-3);
    a.setTarget(0.0);
    EXPECT_NEAR(a.value(), 0.5, 1e-3) << "no jump on retarget";
    // The new run takes the full 0.2 s from 0.5 down to 0, so 100 ms later it is halfway, at 0.25.
    // Finishing in the time left of the first run would already give 0.
    clock.advance(100ms);
    EXPECT_NEAR(a.value(), 0.25, 1e-3);
}

} // namespace
