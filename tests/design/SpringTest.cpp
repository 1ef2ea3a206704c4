/*
 * Checks the spring's motion against independent mathematics, then the animator that plays it
 * frame by frame. Spring is asked for value and velocity at explicit times in seconds, and the
 * results are compared with a numerical integration and with the closed formula for the first
 * peak. SpringAnimator takes its time from a manual clock, so its tests advance time themselves
 * and never wait. Continuity on a change of target is tested at both levels, in mid-flight for the
 * spring and at rest for the animator.
 */
#include "design/Animator.h"
#include "design/Spring.h"
#include "design/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace pm;
using namespace std::chrono_literals;

namespace {

// Reference: the same equation integrated numerically with RK4 at a fine step.
struct Reference {
    // Holds position and velocity as running state, so advance() moves on from wherever the last
    // call ended and can't go back.
    SpringSpec spec;
    double x;
    double v;
    double target;

    void advance(double dt)
    {
        // The response is the period of the undamped oscillation in seconds, so 0.5 gives an
        // angular frequency of 2 * pi / 0.5, about 12.57.
        const double w = 2.0 * std::numbers::pi / spec.response;
        const double z = spec.dampingFraction;
        auto acc = [&](double px, double pv) { return -w * w * (px - target) - 2.0 * z * w * pv; };
        // A span of 0.01 s is cut into about 1000 steps. The minimum of one step covers a span of
        // zero, where dividing by no steps would give NaN; the single step then has length 0 and
        // changes nothing.
        const int steps = std::max(1, int(std::ceil(dt / 1e-5)));
        const double h = dt / steps;
        for (int i = 0; i < steps; ++i) {
            // All four slopes are taken from the old x and v. Both are updated only at the end,
            // because changing x earlier would feed a half-advanced state into the velocity.
            const double k1x = v, k1v = acc(x, v);
            const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
            const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
            const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
            x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
            v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        }
    }
};

struct SpringCase {
    const char* name;
    SpringSpec spec;
};

// Covers each damping regime: below 1, exactly 1, above 1 and 0. The solution of the equation
// takes a different form at and above 1, so each regime needs a case of its own.
const SpringCase kSprings[] = {
    {"notch", Theme::notchSpring},
    {"quick", Theme::quickSpring},
    {"buttonPress", motion::buttonPress},
    {"toggle", motion::toggleSlide},
    {"critical", {0.3, 1.0}},
    {"overdamped", {0.4, 1.6}},
    {"undamped", {0.5, 0.0}},
};

TEST(Spring, ValuesAtFixedTimesMatchTheIntegratedEquation)
{
    const double times[] = {0.0, 0.01, 0.03, 0.05, 0.1, 0.16, 0.2, 0.32, 0.5, 0.8, 1.2};
    for (const auto& c : kSprings) {
        Spring spring(c.spec, 0.0);
        // The motion starts at time 10 instead of 0, so the test fails if the spring uses absolute
        // time where it should use the time since the target was set.
        spring.setTarget(1.0, 10.0);
        Reference ref{c.spec, 0.0, 0.0, 1.0};
        double t = 0.0;
        for (double at : times) {
            // Only the difference to the previous time is integrated, which is why the list of
            // times must ascend.
            ref.advance(at - t);
            t = at;
            EXPECT_NEAR(spring.value(10.0 + at), ref.x, 1e-6) << c.name << " at " << at;
            EXPECT_NEAR(spring.velocity(10.0 + at), ref.v, 1e-5) << c.name << " at " << at;
        }
    }
}

TEST(Spring, UnderdampedOvershootIsTheTextbookPeak)
{
    // The first peak of an underdamped step is at pi / wd with overshoot exp(-pi z / sqrt(1 - z^2)).
    for (const SpringSpec spec : {Theme::notchSpring, motion::buttonPress, Theme::quickSpring}) {
        Spring spring(spec, 0.0);
        spring.setTarget(1.0, 0.0);
        const double w = 2.0 * std::numbers::pi / spec.response;
        const double z = spec.dampingFraction;
        // Valid only for damping below 1, as the root is 0 at exactly 1. A damping of 0.5 would
        // overshoot by exp(-1.814), about 0.163, and so peak near 1.163. The velocity must be zero
        // at that moment.
        const double peakTime = std::numbers::pi / (w * std::sqrt(1 - z * z));
        EXPECT_NEAR(spring.value(peakTime), 1.0 + std::exp(-std::numbers::pi * z / std::sqrt(1 - z * z)), 1e-9);
        EXPECT_NEAR(spring.velocity(peakTime), 0.0, 1e-9);
    }
    // Critically and over-damped springs never pass the target.
    for (const SpringSpec spec : {SpringSpec{0.3, 1.0}, SpringSpec{0.4, 1.6}}) {
        Spring spring(spec, 0.0);
        spring.setTarget(1.0, 0.0);
        for (double t = 0; t < 3.0; t += 0.01)
            ASSERT_LE(spring.value(t), 1.0 + 1e-12) << t;
    }
}

TEST(Spring, RetargetingMidFlightKeepsValueAndVelocity)
{
    for (const auto& c : kSprings) {
        Spring spring(c.spec, 0.0);
        spring.setTarget(1.0, 0.0);
        const double switchAt = 0.07;
        const double before = spring.value(switchAt);
        const double velocityBefore = spring.velocity(switchAt);
        // Makes sure that the spring is really moving at the switch. At a velocity near zero, the
        // check for a carried velocity would prove little.
        ASSERT_GT(std::abs(velocityBefore), 0.5) << c.name;
        // The new target lies behind the motion, so the spring has to carry its velocity on before
        // it turns round.
        spring.setTarget(-1.0, switchAt);
        EXPECT_NEAR(spring.value(switchAt), before, 1e-12) << c.name;
        EXPECT_NEAR(spring.velocity(switchAt), velocityBefore, 1e-12) << c.name;

        // The rest of the motion is the equation's with the carried velocity.
        Reference ref{c.spec, before, velocityBefore, -1.0};
        ref.advance(0.1);
        EXPECT_NEAR(spring.value(switchAt + 0.1), ref.x, 1e-6) << c.name;
    }
}

TEST(Spring, SettlesOnTheTargetAndSamplingOrderDoesNotMatter)
{
    Spring spring(Theme::notchSpring, 0.0);
    spring.setTarget(1.0, 0.0);
    EXPECT_FALSE(spring.isSettled(0.1));
    EXPECT_TRUE(spring.isSettled(3.0));
    const double late = spring.value(0.4);
    (void)spring.value(0.9);
    (void)spring.value(0.05);
    // Exact equality is intended: reading later or earlier times in between must leave no trace in
    // the spring's state.
    EXPECT_EQ(spring.value(0.4), late);
}

TEST(SpringAnimator, DrawsFramesUntilAtRestThenStops)
{
    ManualAnimationClock clock;
    SpringAnimator scale(Theme::notchSpring, 0.0, &clock);
    int frames = 0;
    scale.setOnFrame([&] { ++frames; });

    scale.setTarget(1.0);
    EXPECT_TRUE(scale.isAnimating());
    clock.advance(100ms);
    EXPECT_GT(frames, 3);
    EXPECT_GT(scale.value(), 0.5);

    clock.advance(3000ms);
    EXPECT_FALSE(scale.isAnimating());
    // Exact, not near: once at rest, the animator must report the target itself and not the last
    // small remainder of the motion.
    EXPECT_EQ(scale.value(), 1.0);
    const int settledFrames = frames;
    clock.advance(1000ms);
    EXPECT_EQ(frames, settledFrames) << "frames after rest";
    // No callback may stay scheduled after rest, or an idle interface would keep waking up.
    EXPECT_EQ(clock.manualClock().pendingCount(), 0);

    scale.setTarget(1.0);
    clock.advance(100ms);
    EXPECT_EQ(frames, settledFrames) << "same target again animates nothing";
}

// A spring at rest shows its target; a new target starts from exactly
// that value, whatever residue the motion left below what is drawn.
TEST(SpringAnimator, RetargetingAtRestStartsFromTheValueShown)
{
    ManualAnimationClock clock;
    SpringAnimator reveal({0.3, 0.85}, 1.0, &clock);
    // Each round starts at rest on the previous target, so the motion is tested downwards, upwards
    // and downwards again. The jump at the end cancels the retargeting and restores that starting
    // point.
    for (double target : {0.0, 1.0, 0.0}) {
        reveal.setTarget(target);
        clock.advance(2000ms);
        ASSERT_FALSE(reveal.isAnimating());
        ASSERT_EQ(reveal.value(), target);
        reveal.setTarget(1.0 - target);
        EXPECT_EQ(reveal.value(), target) << "no step on retargeting";
        EXPECT_EQ(reveal.velocity(), 0.0);
        reveal.jumpTo(target);
    }
}

TEST(SpringAnimator, DestroyedMidFlightLeavesNoFrameBehind)
{
    ManualAnimationClock clock;
    int frames = 0;
    {
        // The animator dies with its first frame still ahead. A frame delivered during the later
        // advance would run on a destroyed object, and the count of 0 shows that none came.
        SpringAnimator a(motion::buttonPress, 1.0, &clock);
        a.setOnFrame([&] { ++frames; });
        a.setTarget(0.97);
    }
    clock.advance(500ms);
    EXPECT_EQ(frames, 0);
}

} // namespace
