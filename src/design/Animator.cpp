/*
 * Moves a value towards a target by a spring or a timed curve. Values are computed from the clock
 * whenever they are read; frames only tell the owner to look again. A new target or a jump starts
 * the frames, and each tick asks for the next until the motion ends.
 */
#include "design/Animator.h"

#include <algorithm>

namespace pm {

Animator::Animator(AnimationClock* clock) : m_clock(clock ? clock : &AnimationClock::defaultClock()) {}

// The pending frame's callback holds this object's pointer.
Animator::~Animator() { m_frame.cancel(); }

void Animator::startFrames()
{
    if (m_frame.isActive())
        return;
    m_frame = m_clock->nextFrame([this] { tick(); });
}

void Animator::tick()
{
    // Cleared first, so that startFrames() can book a new frame, even when called from m_onFrame.
    m_frame = {};
    // Read before the callback: if the motion ends while it runs, one more frame still shows the
    // final value.
    const bool running = isAnimating();
    if (m_onFrame)
        m_onFrame();
    if (running)
        startFrames();
}

SpringAnimator::SpringAnimator(SpringSpec spec, double initial, AnimationClock* clock)
    : Animator(clock)
    , m_spring(spec, initial)
{
}

void SpringAnimator::setTarget(double target)
{
    if (target == m_spring.target())
        return;
    const double now = clock().now();
    // At rest the value shown is the target itself: start from there, not
    // from the spring's last invisible residue.
    if (m_spring.isSettled(now))
        m_spring.reset(m_spring.target(), now);
    m_spring.setTarget(target, now);
    startFrames();
}

void SpringAnimator::jumpTo(double value)
{
    m_spring.reset(value, clock().now());
    // Nothing moves after a jump, but one frame is needed to report the new value.
    startFrames();
}

double SpringAnimator::value() const
{
    const double now = clock().now();
    return m_spring.isSettled(now) ? m_spring.target() : m_spring.value(now);
}

double SpringAnimator::velocity() const { return m_spring.velocity(clock().now()); }

bool SpringAnimator::isRunningAt(double now) const { return !m_spring.isSettled(now); }

CurveAnimator::CurveAnimator(CurveSpec spec, double initial, AnimationClock* clock)
    : Animator(clock)
    , m_spec(spec)
    , m_easing(spec.easing())
    , m_from(initial)
    , m_to(initial)
{
}

void CurveAnimator::setTarget(double target, double delaySeconds)
{
    if (target == m_to)
        return;
    const double now = clock().now();
    // Taken before the target and start change, since valueAt() reads both. Halfway through a
    // linear 0 to 10, a new target of 20 starts from 5.
    m_from = valueAt(now);
    m_to = target;
    m_start = now + std::max(0.0, delaySeconds);
    startFrames();
}

void CurveAnimator::setSpec(CurveSpec spec)
{
    m_spec = spec;
    m_easing = spec.easing();
}

void CurveAnimator::jumpTo(double value)
{
    m_from = m_to = value;
    m_start = clock().now();
    startFrames();
}

double CurveAnimator::value() const { return valueAt(clock().now()); }

double CurveAnimator::valueAt(double now) const
{
    if (now <= m_start)
        return m_from;
    if (m_spec.duration <= 0.0 || now >= m_start + m_spec.duration)
        return m_to;
    const double progress = (now - m_start) / m_spec.duration;
    return m_from + (m_to - m_from) * m_easing.valueForProgress(progress);
}

// Also true during the delay, which keeps frames coming until the motion begins.
bool CurveAnimator::isRunningAt(double now) const { return m_from != m_to && now < m_start + m_spec.duration; }

} // namespace pm
