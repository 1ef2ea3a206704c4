#pragma once

#include "base/Clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace pm {

// Calls a function every interval on a Scheduler until stopped or destroyed.
// Ticks keep their rhythm: each is scheduled one interval after the last.
class RepeatingTimer {
public:
    explicit RepeatingTimer(Scheduler& scheduler) : m_scheduler(scheduler) {}
    ~RepeatingTimer() { stop(); }
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Replaces any running schedule.
    void start(std::chrono::milliseconds interval, std::function<void()> tick)
    {
        stop();
        m_run = std::make_shared<Run>(Run{interval, std::move(tick), {}});
        schedule(m_run);
    }
    void stop()
    {
        if (m_run)
            m_run->next.cancel();
        m_run.reset();
    }
    bool isActive() const { return m_run != nullptr; }

private:
    struct Run {
        std::chrono::milliseconds interval;
        std::function<void()> tick;
        TimerHandle next;
    };

    void schedule(const std::shared_ptr<Run>& run)
    {
        std::weak_ptr<Run> weak = run;
        run->next = m_scheduler.after(run->interval, [this, weak] {
            auto run = weak.lock();
            if (!run)
                return;
            schedule(run); // first, so that a tick may stop the timer
            run->tick();
        });
    }

    Scheduler& m_scheduler;
    std::shared_ptr<Run> m_run;
};

} // namespace pm
