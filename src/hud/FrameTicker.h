#pragma once

#include "design/AnimationClock.h"

#include <functional>

namespace pm {

// Calls `onFrame` at most `maxRate` times a second while running, on the
// animation clock's frames (so a manual clock in tests drives it).
class FrameTicker {
public:
    FrameTicker(AnimationClock& clock, double maxRate, std::function<void()> onFrame);
    ~FrameTicker() { stop(); }
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    void setRunning(bool running) { running ? start() : stop(); }
    void start();
    void stop();
    bool isRunning() const { return m_frame.isActive(); }
    void setMaxRate(double maxRate) { m_interval = 1.0 / maxRate; }

private:
    void tick();

    AnimationClock& m_clock;
    double m_interval;
    std::function<void()> m_onFrame;
    double m_last = -1e9;
    TimerHandle m_frame;
};

} // namespace pm
