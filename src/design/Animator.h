#pragma once

#include "design/Animation.h"
#include "design/AnimationClock.h"
#include "design/Spring.h"

#include <QEasingCurve>

#include <functional>

namespace pm {

// Drives frames while an animation runs: after each change of target it asks
// the clock for frames and calls onFrame (typically QWidget::update) on each,
// including one last frame once the animation has come to rest.
class Animator {
public:
    explicit Animator(AnimationClock* clock);
    virtual ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    void setOnFrame(std::function<void()> onFrame) { m_onFrame = std::move(onFrame); }
    AnimationClock& clock() const { return *m_clock; }
    bool isAnimating() const { return isRunningAt(m_clock->now()); }

protected:
    virtual bool isRunningAt(double now) const = 0;
    void startFrames();

private:
    void tick();

    AnimationClock* m_clock;
    std::function<void()> m_onFrame;
    TimerHandle m_frame;
};

// One value animated by a spring.
class SpringAnimator final : public Animator {
public:
    explicit SpringAnimator(SpringSpec spec, double initial = 0.0, AnimationClock* clock = nullptr);

    // Keeps the velocity the value has now; the same target again changes nothing.
    void setTarget(double target);
    void jumpTo(double value);
    double value() const;
    double velocity() const;
    double target() const { return m_spring.target(); }

protected:
    bool isRunningAt(double now) const override;

private:
    Spring m_spring;
};

// One value animated along a timing curve, from wherever it is when the
// target changes; an optional delay holds the old value first.
class CurveAnimator final : public Animator {
public:
    explicit CurveAnimator(CurveSpec spec, double initial = 0.0, AnimationClock* clock = nullptr);

    void setTarget(double target, double delaySeconds = 0.0);
    void setSpec(CurveSpec spec);
    void jumpTo(double value);
    double value() const;
    double target() const { return m_to; }

protected:
    bool isRunningAt(double now) const override;

private:
    double valueAt(double now) const;

    CurveSpec m_spec;
    QEasingCurve m_easing;
    double m_from;
    double m_to;
    double m_start = 0.0;
};

} // namespace pm
