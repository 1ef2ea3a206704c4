#include "hud/FrameTicker.h"

#include <algorithm>

namespace pm {

FrameTicker::FrameTicker(AnimationClock& clock, double maxRate, std::function<void()> onFrame)
    : m_clock(clock)
    , m_interval(1.0 / maxRate)
    , m_onFrame(std::move(onFrame))
{
}

void FrameTicker::start()
{
    if (m_frame.isActive())
        return;
    m_frame = m_clock.nextFrame([this] { tick(); });
}

void FrameTicker::stop() { m_frame.cancel(); }

void FrameTicker::tick()
{
    m_frame = m_clock.nextFrame([this] { tick(); });
    const double now = m_clock.now();
    if (now - m_last < m_interval)
        return;
    // Frames come on the clock's own grid: keeping the ideal schedule (rather
    // than the time of the last frame) holds the average at the rate asked.
    m_last = std::max(m_last + m_interval, now - m_interval);
    m_onFrame();
}

} // namespace pm
