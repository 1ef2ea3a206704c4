/*
 * Answers a spring's position and velocity at a given time from one stored segment: start time,
 * displacement, velocity and target. The queries go through stateAt, which changes nothing.
 * setTarget and setSpec read the state at `now` under the old settings, then begin a new segment
 * from it.
 */
#include "design/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pm {

namespace {

SpringSpec sane(SpringSpec spec)
{
    // A zero response would mean infinite stiffness; treat it as very quick.
    spec.response = std::max(spec.response, 1e-4);
    spec.dampingFraction = std::max(spec.dampingFraction, 0.0);
    return spec;
}

} // namespace

Spring::Spring(SpringSpec spec, double value) : m_spec(sane(spec)), m_target(value) {}

void Spring::setTarget(double target, double now)
{
    const State s = stateAt(now);
    m_start = now;
    // Rebases the displacement on the new target: at 30 on the way to 100, x is -70, and a new
    // target of 50 gives 100 - 70 - 50 = -20.
    m_x0 = m_target + s.x - target;
    m_v0 = s.v;
    m_target = target;
}

void Spring::reset(double value, double now)
{
    m_start = now;
    m_x0 = 0.0;
    m_v0 = 0.0;
    m_target = value;
}

void Spring::setSpec(SpringSpec spec, double now)
{
    // Must come before m_spec changes, or the new response would be applied to time already
    // passed.
    const State s = stateAt(now);
    m_spec = sane(spec);
    m_start = now;
    m_x0 = s.x - m_target;
    m_v0 = s.v;
}

double Spring::value(double now) const { return m_target + stateAt(now).x; }

double Spring::velocity(double now) const { return stateAt(now).v; }

bool Spring::isSettled(double now, double epsilon) const
{
    const State s = stateAt(now);
    return std::abs(s.x) < epsilon && std::abs(s.v) < epsilon * 10.0;
}

// Displacement x from the target obeys x'' + 2ζω x' + ω² x = 0 with
// ω = 2π / response.
Spring::State Spring::stateAt(double now) const
{
    const double t = std::max(0.0, now - m_start);
    if (m_x0 == 0.0 && m_v0 == 0.0)
        return {0.0, 0.0};
    const double w = 2.0 * std::numbers::pi / m_spec.response;
    const double z = m_spec.dampingFraction;
    const double x0 = m_x0;
    const double v0 = m_v0;
    if (z < 1.0) {
        const double wd = w * std::sqrt(1.0 - z * z);
        // a and b are chosen so that x and v equal x0 and v0 at t = 0.
        const double a = x0;
        const double b = (v0 + z * w * x0) / wd;
        const double decay = std::exp(-z * w * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        const double x = decay * (a * c + b * s);
        const double v = decay * ((b * wd - z * w * a) * c - (a * wd + z * w * b) * s);
        return {x, v};
    }
    // Both other forms divide by a term that is zero here.
    if (z == 1.0) {
        const double b = v0 + w * x0;
        const double decay = std::exp(-w * t);
        const double x = (x0 + b * t) * decay;
        const double v = (b - w * (x0 + b * t)) * decay;
        return {x, v};
    }
    const double root = w * std::sqrt(z * z - 1.0);
    // Both roots are negative, so neither part grows.
    const double r1 = -z * w + root;
    const double r2 = -z * w - root;
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

} // namespace pm
