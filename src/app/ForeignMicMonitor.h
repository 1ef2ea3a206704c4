#pragma once

#include "app/MicUseWatch.h"
#include "base/Clock.h"
#include "platform/RecordingScan.h"

#include <chrono>
#include <memory>

namespace pm {

class Preferences;

// The microphone watch: polls a RecordingScan every `pollInterval` while
// started, and publishes the flag when a measurement differs from it.
// The preference autoPauseWhenOtherAppUsesMic is read only by start().
class ForeignMicMonitor final : public MicUseWatch {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPollInterval{750};

    ForeignMicMonitor(Preferences& preferences, Scheduler& scheduler, std::unique_ptr<RecordingScan> scan,
        std::chrono::milliseconds pollInterval = defaultPollInterval, QObject* parent = nullptr);
    ~ForeignMicMonitor() override;

    bool otherAppUsingMic() const override { return m_otherAppUsingMic; }
    void start() override;
    void stop() override;
    bool isPolling() const override { return m_polling; }
    std::chrono::milliseconds pollInterval() const { return m_pollInterval; }

    // One measurement now (start() makes one at once, then one per tick).
    void poll();

private:
    void scheduleTick();
    void onMeasured(unsigned generation, bool value);

    Preferences& m_preferences;
    Scheduler& m_scheduler;
    std::unique_ptr<RecordingScan> m_scan;
    std::chrono::milliseconds m_pollInterval;
    bool m_otherAppUsingMic = false;
    bool m_polling = false;
    bool m_scanInFlight = false;
    // Answers of measurements begun before the latest start() or stop() are
    // stale and dropped.
    unsigned m_generation = 0;
    TimerHandle m_tick;
};

} // namespace pm
