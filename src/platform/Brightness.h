#pragma once

#include "base/Result.h"

#include <memory>

namespace pm {

// A display's brightness as its device counts it: 0 .. max in whole steps.
struct BrightnessLevel {
    int raw = 0;
    int max = 0;
};

// One way to reach the built-in display's brightness. Calls may block on
// D-Bus or the display server: make them off the main thread. Thread-safe.
class BrightnessControl {
public:
    virtual ~BrightnessControl() = default;
    // Fails naming what is missing (no backlight device, no service).
    virtual Result<BrightnessLevel> level() = 0;
    // Sets the raw level, limited to 0 .. max.
    virtual Status setLevel(int raw) = 0;
};

// The kernel backlight (/sys/class/backlight), written through logind's
// Session.SetBrightness so no root rights are needed.
std::unique_ptr<BrightnessControl> makeBacklightBrightness();

// The display driver's "Backlight" output property (XRandR), for panels the
// kernel has no backlight device for.
std::unique_ptr<BrightnessControl> makeDisplayBrightness();

} // namespace pm
