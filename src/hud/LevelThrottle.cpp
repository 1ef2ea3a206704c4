#include "hud/LevelThrottle.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

namespace pm {

// Shared with the source's thread. `owner` is only read on the main thread,
// where it is also cleared, so a hop that lands after stop() finds it null.
struct LevelThrottle::Relay {
    std::atomic<float> latest{0};
    std::atomic<bool> hopQueued{false};
    LevelThrottle* owner = nullptr;
};

LevelThrottle::LevelThrottle(
    Clock& clock, Scheduler& scheduler, std::function<void(float)> onLevel, std::chrono::milliseconds interval)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_onLevel(std::move(onLevel))
    , m_interval(interval)
{
}

LevelThrottle::~LevelThrottle() { stop(); }

void LevelThrottle::start(LevelSource* source)
{
    stop();
    if (!source)
        return;
    m_relay = std::make_shared<Relay>();
    m_relay->owner = this;
    std::weak_ptr<Relay> weak = m_relay;
    m_subscription = source->subscribeLevels([weak](float level) {
        const auto relay = weak.lock();
        if (!relay)
            return;
        relay->latest.store(level);
        // One hop in flight at a time; it reads the newest level when it lands.
        if (relay->hopQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                const auto r = weak.lock();
                if (!r)
                    return;
                r->hopQueued.store(false);
                if (r->owner)
                    r->owner->arrived(r->latest.load());
            },
            Qt::QueuedConnection);
    });
}

void LevelThrottle::stop()
{
    m_subscription.reset();
    if (m_relay) {
        m_relay->owner = nullptr;
        m_relay.reset();
    }
    m_timer.cancel();
    m_waiting.reset();
    m_lastDelivered.reset();
}

void LevelThrottle::arrived(float level)
{
    m_waiting = level;
    if (m_timer.isActive())
        return;
    const MonotonicTime now = m_clock.monotonicNow();
    if (!m_lastDelivered || now - *m_lastDelivered >= m_interval) {
        deliver();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*m_lastDelivered + m_interval - now);
    m_timer = m_scheduler.after(wait, [this] { deliver(); });
}

void LevelThrottle::deliver()
{
    m_timer = {};
    if (!m_waiting)
        return;
    const float level = *m_waiting;
    m_waiting.reset();
    m_lastDelivered = m_clock.monotonicNow();
    m_onLevel(level);
}

} // namespace pm
