#pragma once

#include "base/Clock.h"
#include "hud/LevelSource.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pm {

// Brings levels from any thread to the main thread and passes on at most one
// per interval: the first at once, then the latest of each interval. Levels
// that arrive faster than the main thread takes them are coalesced into the
// newest. Create, start and stop on the main thread (a QCoreApplication must
// exist); the callback runs there.
class LevelThrottle {
public:
    static constexpr std::chrono::milliseconds defaultInterval{66};

    LevelThrottle(Clock& clock, Scheduler& scheduler, std::function<void(float)> onLevel,
        std::chrono::milliseconds interval = defaultInterval);
    ~LevelThrottle();
    LevelThrottle(const LevelThrottle&) = delete;
    LevelThrottle& operator=(const LevelThrottle&) = delete;

    // Follows `source` (null: nothing), ending the previous subscription.
    void start(LevelSource* source);
    void stop();
    bool isRunning() const { return static_cast<bool>(m_subscription); }

private:
    struct Relay;
    void arrived(float level);
    void deliver();

    Clock& m_clock;
    Scheduler& m_scheduler;
    std::function<void(float)> m_onLevel;
    std::chrono::milliseconds m_interval;
    std::shared_ptr<Relay> m_relay;
    LevelSubscription m_subscription;
    std::optional<MonotonicTime> m_lastDelivered;
    std::optional<float> m_waiting;
    TimerHandle m_timer;
};

} // namespace pm
