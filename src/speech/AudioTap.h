#pragma once

#include "base/Clock.h"
#include "base/Result.h"
#include "platform/AudioInput.h"
#include "speech/AmplitudeThrottle.h"
#include "speech/BufferHub.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace pm {

class BluetoothInputBypass;

// Microphone capture for a speech engine: publishes every buffer, a level at
// most every 50 ms and a signal for the first buffer after each start, and
// keeps capture alive across configuration changes by reopening it. Engages
// the Bluetooth input bypass whenever it opens capture, releases it on stop.
// Lives on the main thread; buffers and levels come on the capture thread.
class AudioTap final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds configChangeDebounce{250};
    static constexpr std::chrono::milliseconds reconfigureRetryDelay{400};

    // `bypass` may be null (no routing changes).
    AudioTap(
        AudioInput& input, BluetoothInputBypass* bypass, Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    ~AudioTap() override;

    // The owner's hooks; set them before the first start().
    void setAmplitudeHandler(std::function<void(float)> handler) { m_amplitudeHandler = std::move(handler); }
    void setFirstBufferHandler(std::function<void()> handler) { m_onFirstBuffer = std::move(handler); }
    void setConfigurationChangeHandler(std::function<void()> handler) { m_onConfigurationChange = std::move(handler); }
    void setFatalReconfigureHandler(std::function<void()> handler) { m_onFatal = std::move(handler); }

    // Opens capture. On failure the error goes to the caller and what was
    // set up (bypass, observer) stays until stop().
    Status start();
    void stop();
    bool isStarted() const { return m_hasStartedOnce; }

    // Every captured buffer, on the capture thread.
    BufferHub::Subscription subscribeBuffers(BufferHub::Handler handler)
    {
        return m_buffers->subscribe(std::move(handler));
    }

    // Root mean square of the first channel, full scale 1.0; 0 for no frames.
    static float rms(const AudioBuffer& buffer);

private:
    Status openInput();
    void onBuffer(const AudioBuffer& buffer); // capture thread
    void handleConfigurationChange();
    void reconfigure(int attempt);

    AudioInput& m_input;
    BluetoothInputBypass* m_bypass;
    Clock& m_clock;
    Scheduler& m_scheduler;
    std::shared_ptr<BufferHub> m_buffers = BufferHub::create();
    std::function<void(float)> m_amplitudeHandler;
    std::function<void()> m_onFirstBuffer;
    std::function<void()> m_onConfigurationChange;
    std::function<void()> m_onFatal;
    std::atomic<bool> m_firstBufferDelivered{false};
    std::atomic<std::uint64_t> m_startCount{0}; // tells a late first-buffer call from an earlier start
    AmplitudeThrottle m_throttle;
    bool m_observing = false;
    bool m_hasStartedOnce = false;
    TimerHandle m_debounce;
    TimerHandle m_retry;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace pm
