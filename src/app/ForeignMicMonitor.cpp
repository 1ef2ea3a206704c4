/*
 * Measures at intervals whether another program records and signals when the answer changes. Each
 * tick is a one-shot timer that sets up the next one and then begins a scan, whose answer comes
 * back through a callback. A generation number ties each answer to the run that asked for it.
 */
#include "app/ForeignMicMonitor.h"

#include "app/PreferenceCatalog.h"
#include "base/AppLog.h"
#include "base/Preferences.h"

#include <QPointer>

namespace pm {

ForeignMicMonitor::ForeignMicMonitor(Preferences& preferences, Scheduler& scheduler,
    std::unique_ptr<RecordingScan> scan, std::chrono::milliseconds pollInterval, QObject* parent)
    : MicUseWatch(parent)
    , m_preferences(preferences)
    , m_scheduler(scheduler)
    , m_scan(std::move(scan))
    , m_pollInterval(pollInterval)
{
}

ForeignMicMonitor::~ForeignMicMonitor() { m_tick.cancel(); }

void ForeignMicMonitor::start()
{
    // A second start() first ends the running round, so there are never two chains of ticks.
    stop();
    // Absent counts as on: only a stored false turns the watch off.
    if (!catalog::autoPauseWhenOtherAppUsesMic.read(m_preferences))
        return;
    m_polling = true;
    // The tick is set before the first scan, so a slot that calls stop() during that scan finds a
    // timer to cancel.
    scheduleTick();
    poll();
}

void ForeignMicMonitor::stop()
{
    m_tick.cancel();
    m_polling = false;
    ++m_generation;
    // The old scan may still be pending, but its answer no longer counts, so a new start can scan
    // at once.
    m_scanInFlight = false;
}

void ForeignMicMonitor::scheduleTick()
{
    m_tick = m_scheduler.after(m_pollInterval, [this] {
        if (!m_polling)
            return;
        scheduleTick();
        poll();
    });
}

void ForeignMicMonitor::poll()
{
    // A scan still waiting for the sound server is not doubled; the next tick tries again.
    if (m_scanInFlight)
        return;
    m_scanInFlight = true;
    const unsigned generation = m_generation;
    QPointer<ForeignMicMonitor> self(this);
    m_scan->scan([self, generation](bool value) {
        if (self)
            self->onMeasured(generation, value);
    });
}

void ForeignMicMonitor::onMeasured(unsigned generation, bool value)
{
    // A stale answer must leave m_scanInFlight alone, since the flag may now belong to a newer
    // scan.
    if (generation != m_generation)
        return;
    m_scanInFlight = false;
    if (value == m_otherAppUsingMic)
        return;
    appLog::permissions().info("Foreign mic use changed to %1", {pub(value)});
    // Stored before the signal, so that slots reading otherAppUsingMic() see the new value.
    m_otherAppUsingMic = value;
    emit otherAppUsingMicChanged(value);
}

} // namespace pm
