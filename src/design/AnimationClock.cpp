/*
 * Gives animations their time and their frames, from an installed clock or else from one shared
 * clock on the system's time and Qt's timers.
 */
#include "design/AnimationClock.h"

#include <atomic>

namespace pm {

namespace {

std::atomic<AnimationClock*> g_override{nullptr};

} // namespace

AnimationClock& AnimationClock::defaultClock()
{
    if (AnimationClock* clock = g_override.load())
        return *clock;
    static HostAnimationClock system(SystemClock::instance(), QtScheduler::instance());
    return system;
}

void AnimationClock::setDefault(AnimationClock* clock) { g_override.store(clock); }

HostAnimationClock::HostAnimationClock(
    const Clock& clock, Scheduler& scheduler, std::chrono::milliseconds frameInterval)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_frameInterval(frameInterval)
{
}

double HostAnimationClock::now() const { return std::chrono::duration<double>(m_clock.monotonicNow()).count(); }

TimerHandle HostAnimationClock::nextFrame(std::function<void()> fn)
{
    // One shot: a running animation must ask again for each frame.
    return m_scheduler.after(m_frameInterval, std::move(fn));
}

// One manual clock serves as both time source and scheduler, so advance() moves the two together.
ManualAnimationClock::ManualAnimationClock() : m_host(m_manual, m_manual) {}

} // namespace pm
