#pragma once

#include "base/Clock.h"

#include <QDateTime>

namespace pm {

// The matcher's time: wall time for the instants it reports, monotonic time
// for the intervals it measures (cooldowns, hold-offs), so that a change of
// the system time neither shortens nor stretches them.
class MatchClock {
public:
    virtual ~MatchClock() = default;
    virtual QDateTime now() const = 0;
    virtual MonotonicTime monotonicNow() const = 0;
};

// The production clock over a host clock: the system's by default, a
// ManualClock in tests.
class SystemMatchClock final : public MatchClock {
public:
    explicit SystemMatchClock(const Clock& clock = SystemClock::instance()) : m_clock(clock) {}
    QDateTime now() const override { return m_clock.wallNow(); }
    MonotonicTime monotonicNow() const override { return m_clock.monotonicNow(); }

private:
    const Clock& m_clock;
};

} // namespace pm
