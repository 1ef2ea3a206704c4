/*
 * Passes captured buffers to subscribers and derives a level and a first-buffer signal from them
 * on the capture thread, while starting, stopping and reopening run on the main thread. A
 * configuration change goes through a debounce timer into reconfigure(), which closes and reopens
 * the input and tries once more if that fails. m_hasStartedOnce gates this: start() sets it last,
 * stop() clears it first, and a timer or queued call that finds it false does nothing.
 */
#include "speech/AudioTap.h"

#include "speech/BluetoothInputBypass.h"

#include <QMetaObject>

#include <cmath>

namespace pm {

AudioTap::AudioTap(AudioInput& input, BluetoothInputBypass* bypass, Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_input(input)
    , m_bypass(bypass)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

AudioTap::~AudioTap()
{
    m_debounce.cancel();
    m_retry.cancel();
    m_input.setConfigurationChangeHandler(nullptr, {});
    m_input.stop();
}

Status AudioTap::start()
{
    if (m_bypass)
        m_bypass->engage();
    m_firstBufferDelivered = false;
    ++m_startCount;
    if (!m_observing) {
        m_observing = true;
        m_input.setConfigurationChangeHandler(this, [this] { handleConfigurationChange(); });
    }
    if (Status s = openInput(); !s)
        return s;
    m_hasStartedOnce = true;
    return succeeded();
}

Status AudioTap::openInput()
{
    return m_input.start([this](const AudioBuffer& buffer) { onBuffer(buffer); });
}

void AudioTap::stop()
{
    m_hasStartedOnce = false;
    m_debounce.cancel();
    m_retry.cancel();
    if (m_observing) {
        m_observing = false;
        m_input.setConfigurationChangeHandler(nullptr, {});
    }
    m_input.stop();
    if (m_bypass)
        m_bypass->release();
}

void AudioTap::onBuffer(const AudioBuffer& buffer)
{
    m_buffers->deliver(buffer);
    if (!m_firstBufferDelivered.exchange(true) && m_onFirstBuffer) {
        // The count is taken here and compared again on the main thread: if stop() and start() run
        // before the queued call does, it carries 1 against 2 and is dropped.
        const std::uint64_t start = m_startCount;
        QMetaObject::invokeMethod(
            this,
            [this, start] {
                if (start == m_startCount && m_hasStartedOnce && m_onFirstBuffer)
                    m_onFirstBuffer();
            },
            Qt::QueuedConnection);
    }
    if (m_amplitudeHandler && m_throttle.shouldFire(m_clock.monotonicNow()))
        m_amplitudeHandler(rms(buffer));
}

float AudioTap::rms(const AudioBuffer& buffer)
{
    const int frames = buffer.frameCount();
    if (frames <= 0)
        return 0;
    float sum = 0;
    for (int i = 0; i < frames; ++i) {
        // Samples are interleaved, so frame 3 of a stereo buffer is read at index 6; a sample of
        // 16384 becomes 0.5.
        const float sample = static_cast<float>(buffer.samples[static_cast<size_t>(i) * buffer.channels]) / 32768.0f;
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<float>(frames));
}

void AudioTap::handleConfigurationChange()
{
    if (!m_hasStartedOnce)
        return;
    // A burst of changes gives one reconfiguration, after the last of them.
    m_debounce.cancel();
    std::weak_ptr<int> alive = m_alive;
    m_debounce = m_scheduler.after(configChangeDebounce, [this, alive] {
        if (!alive.expired())
            reconfigure(1);
    });
}

void AudioTap::reconfigure(int attempt)
{
    if (!m_hasStartedOnce)
        return;
    if (m_onConfigurationChange)
        m_onConfigurationChange();
    if (!m_hasStartedOnce)
        return; // the owner stopped capture from its hook
    m_input.stop();
    if (m_bypass)
        m_bypass->engage();
    if (openInput())
        return;
    // The first failure waits 400 ms and runs the whole sequence again, the owner's hook included;
    // a second one ends in m_onFatal with no further try.
    if (attempt == 1) {
        std::weak_ptr<int> alive = m_alive;
        m_retry = m_scheduler.after(reconfigureRetryDelay, [this, alive] {
            if (!alive.expired())
                reconfigure(2);
        });
    } else if (m_onFatal) {
        m_onFatal();
    }
}

} // namespace pm
