#include "base/Clock.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace pm {

QDateTime SystemClock::wallNow() const { return QDateTime::currentDateTimeUtc(); }

MonotonicTime SystemClock::monotonicNow() const { return std::chrono::steady_clock::now().time_since_epoch(); }

SystemClock& SystemClock::instance()
{
    static SystemClock clock;
    return clock;
}

TimerHandle QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> fn)
{
    auto done = std::make_shared<bool>(false);
    // A zero delay still goes through the event loop, so a caller never sees
    // its callback run before after() returns.
    const auto ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, INT_MAX));
    // Without a context object the timer belongs to the calling thread.
    QTimer::singleShot(ms, Qt::PreciseTimer, [done, fn = std::move(fn)] {
        if (*done)
            return;
        *done = true;
        fn();
    });
    return TimerHandle(done);
}

QtScheduler& QtScheduler::instance()
{
    static QtScheduler scheduler;
    return scheduler;
}

} // namespace pm
