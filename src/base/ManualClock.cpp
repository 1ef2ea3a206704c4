/*
 * A clock that moves only when told to. Timers wait in a map sorted by due time, and advance runs
 * those that fall due, on the calling thread, before it returns.
 */
#include "base/Clock.h"

#include <algorithm>
#include <map>
#include <utility>

namespace pm {

struct ManualClock::Impl {
    struct PendingCall {
        // Shared with the handle that after returns. Once true, the entry is neither run nor
        // counted.
        std::shared_ptr<bool> done;
        std::function<void()> fn;
    };

    QDateTime wall;
    MonotonicTime monotonic{};
    // Also keeps keys distinct: without it, a second call due at the same time would not be
    // inserted.
    std::uint64_t nextSequence = 0;
    // Ordered by due time, then by scheduling order for equal times.
    std::map<std::pair<MonotonicTime, std::uint64_t>, PendingCall> pending;

    void moveTo(MonotonicTime t)
    {
        if (t <= monotonic)
            return;
        wall = wall.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(t - monotonic).count());
        monotonic = t;
    }
};

ManualClock::ManualClock(QDateTime wallStart) : d(std::make_unique<Impl>()) { d->wall = std::move(wallStart); }

ManualClock::~ManualClock() = default;

QDateTime ManualClock::wallNow() const { return d->wall; }

MonotonicTime ManualClock::monotonicNow() const { return d->monotonic; }

TimerHandle ManualClock::after(std::chrono::milliseconds delay, std::function<void()> fn)
{
    auto done = std::make_shared<bool>(false);
    // A negative delay counts as zero. Such a call still waits for the next advance, even one by
    // 0.
    const MonotonicTime due = d->monotonic + std::max(delay, std::chrono::milliseconds(0));
    d->pending.emplace(std::make_pair(due, d->nextSequence++), Impl::PendingCall{done, std::move(fn)});
    return TimerHandle(done);
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const MonotonicTime target = d->monotonic + std::max(by, std::chrono::milliseconds(0));
    // Calls may schedule or cancel others, so the earliest entry is looked up
    // afresh after each one.
    while (!d->pending.empty()) {
        auto first = d->pending.begin();
        if (first->first.first > target)
            break;
        // Taken out of the map before it runs, because the function may change the map.
        Impl::PendingCall call = std::move(first->second);
        const MonotonicTime due = first->first.first;
        d->pending.erase(first);
        if (*call.done)
            continue;
        // The call sees its own due time as now. One that reschedules itself every 100 ms runs at
        // 100 and 200 within advance(250), which then ends at 250.
        d->moveTo(due);
        *call.done = true;
        call.fn();
    }
    d->moveTo(target);
}

// Timers go by monotonic time, so a jump makes none of them due.
void ManualClock::jumpWall(std::chrono::milliseconds by) { d->wall = d->wall.addMSecs(by.count()); }

int ManualClock::pendingCount() const
{
    int count = 0;
    // Cancelled entries stay in the map until advance reaches them, so its size would be too high.
    for (const auto& [key, call] : d->pending)
        count += *call.done ? 0 : 1;
    return count;
}

} // namespace pm
