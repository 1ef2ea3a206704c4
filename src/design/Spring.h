#pragma once

#include "design/Animation.h"

namespace pm {

// A damped spring of unit mass solved in closed form, so its value at a time
// is the same however often or rarely it is sampled. Times are seconds on any
// monotonic scale. Retargeting starts a new segment from the value and
// velocity the spring has at that moment, so motion never jumps or stops.
class Spring {
public:
    explicit Spring(SpringSpec spec = {}, double value = 0.0);

    // Moves towards `target` from time `now`, keeping the current velocity.
    void setTarget(double target, double now);
    // Puts the spring at rest at `value` (no animation).
    void reset(double value, double now = 0.0);
    void setSpec(SpringSpec spec, double now);

    double value(double now) const;
    double velocity(double now) const;
    double target() const { return m_target; }
    SpringSpec spec() const { return m_spec; }
    // Within `epsilon` of the target and nearly still: callers stop drawing
    // frames and value() answers the target from then on.
    bool isSettled(double now, double epsilon = 1e-3) const;

private:
    struct State {
        double x;
        double v;
    };
    State stateAt(double now) const;

    SpringSpec m_spec;
    double m_start = 0.0; // time the current segment began
    double m_x0 = 0.0; // displacement from the target at m_start
    double m_v0 = 0.0;
    double m_target = 0.0;
};

} // namespace pm
