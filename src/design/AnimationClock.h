#pragma once

#include "base/Clock.h"

#include <chrono>
#include <functional>

namespace pm {

// What animations read the time from and ask frames of. Views sample their
// animations at now() when they paint, so a test that sets the time and
// renders gets the same picture every run.
class AnimationClock {
public:
    virtual ~AnimationClock() = default;
    // Seconds on a monotonic scale.
    virtual double now() const = 0;
    // Calls `fn` once, one frame from now.
    virtual TimerHandle nextFrame(std::function<void()> fn) = 0;

    // The clock views use unless given another: the system clock and Qt's
    // timers, unless a test installed its own with setDefault().
    static AnimationClock& defaultClock();
    // nullptr restores the system clock. The caller keeps ownership.
    static void setDefault(AnimationClock* clock);
};

// An animation clock on a pm::Clock and pm::Scheduler: the system pair in the
// program, a ManualClock in tests (then frames run inside advance()).
class HostAnimationClock final : public AnimationClock {
public:
    HostAnimationClock(const Clock& clock, Scheduler& scheduler,
        std::chrono::milliseconds frameInterval = std::chrono::milliseconds(16));

    double now() const override;
    TimerHandle nextFrame(std::function<void()> fn) override;

private:
    const Clock& m_clock;
    Scheduler& m_scheduler;
    std::chrono::milliseconds m_frameInterval;
};

// A self-contained manual clock for tests: time moves only in advance().
class ManualAnimationClock final : public AnimationClock {
public:
    ManualAnimationClock();
    double now() const override { return m_host.now(); }
    TimerHandle nextFrame(std::function<void()> fn) override { return m_host.nextFrame(std::move(fn)); }
    void advance(std::chrono::milliseconds by) { m_manual.advance(by); }
    ManualClock& manualClock() { return m_manual; }

private:
    ManualClock m_manual;
    HostAnimationClock m_host;
};

// Installs a clock as the default for one scope (tests).
class ScopedAnimationClock {
public:
    explicit ScopedAnimationClock(AnimationClock& clock) { AnimationClock::setDefault(&clock); }
    ~ScopedAnimationClock() { AnimationClock::setDefault(nullptr); }
    ScopedAnimationClock(const ScopedAnimationClock&) = delete;
    ScopedAnimationClock& operator=(const ScopedAnimationClock&) = delete;
};

} // namespace pm
