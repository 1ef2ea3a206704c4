#pragma once

#include "base/Clock.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace pm {

// Spaces level reports at least minInterval apart. Asked on the capture
// thread; the lock guards the time of the last report only.
class AmplitudeThrottle {
public:
    static constexpr std::chrono::milliseconds minInterval{50};

    // True when a report may go out now; it then counts as made.
    bool shouldFire(MonotonicTime now)
    {
        std::lock_guard guard(m_mutex);
        if (m_lastFire && now - *m_lastFire < minInterval)
            return false;
        m_lastFire = now;
        return true;
    }

private:
    std::mutex m_mutex;
    std::optional<MonotonicTime> m_lastFire; // none yet: the first buffer reports
};

} // namespace pm
