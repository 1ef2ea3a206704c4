#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace pm {

using MonotonicTime = std::chrono::steady_clock::duration; // since an arbitrary fixed origin

// Wall time for what users see and files store, monotonic time for measuring
// intervals (a wall clock can jump).
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime wallNow() const = 0;
    virtual MonotonicTime monotonicNow() const = 0;
};

// A pending one-shot call; cancelling after it ran, or twice, is harmless.
// Destroying the handle does not cancel the call. isActive() turns false once
// the call has run or been cancelled. Use it on the scheduler's thread.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<bool> cancelled) : m_cancelled(std::move(cancelled)) {}
    void cancel()
    {
        if (m_cancelled)
            *m_cancelled = true;
        m_cancelled.reset();
    }
    bool isActive() const { return m_cancelled && !*m_cancelled; }

private:
    std::shared_ptr<bool> m_cancelled;
};

// Runs a function once after a delay, never before after() has returned
// (a zero or negative delay means the next turn of the event loop).
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual TimerHandle after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

// The real clock and a QTimer-based scheduler. The timer belongs to the
// thread that calls after(), which needs a running event loop.
class SystemClock final : public Clock {
public:
    QDateTime wallNow() const override;
    MonotonicTime monotonicNow() const override;
    static SystemClock& instance();
};

class QtScheduler final : public Scheduler {
public:
    TimerHandle after(std::chrono::milliseconds delay, std::function<void()> fn) override;
    static QtScheduler& instance();
};

// A clock and scheduler that move only when told, so timing rules are tested
// without sleeping. advance() runs every due call in time order (equal times
// in scheduling order), each with the clock set to its due time; calls those
// calls schedule run too when they fall due within the window.
class ManualClock final : public Clock, public Scheduler {
public:
    explicit ManualClock(QDateTime wallStart = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    ~ManualClock() override;

    QDateTime wallNow() const override;
    MonotonicTime monotonicNow() const override;
    TimerHandle after(std::chrono::milliseconds delay, std::function<void()> fn) override;

    void advance(std::chrono::milliseconds by);
    // Moves the wall clock alone, as a user or NTP changing the time would.
    void jumpWall(std::chrono::milliseconds by);
    int pendingCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pm
