#pragma once

#include "core/EngineTypes.h"
#include "core/ModifierSet.h"

#include <cstdint>

namespace pm {

// Posts key combinations to the session. Key codes are macOS virtual key
// codes (what phrase files store); the host maps them by physical position.
// Modifiers: command = Super, control = Ctrl, option = Alt, shift = Shift;
// function has no key here and is left out of what is pressed.
//
// Threads: both members are thread-safe. post() blocks its caller for the
// 3 ms gap plus the round trips to the display server, so it must never be
// called on the main thread; the runner calls it from a worker
// (QtConcurrent::run).
class CGEventPosting {
public:
    virtual ~CGEventPosting() = default;

    // Events can be posted on this session: XTest on X11, a writable
    // /dev/uinput on Wayland.
    virtual bool isTrusted() = 0;
    // While not trusted, why, in a few words the display can show whole
    // ("Desktop refused keyboard control"); empty where the poster cannot tell.
    virtual QString deniedReason() { return {}; }

    // Presses the modifiers (control, option, shift, command), the key down,
    // 3 ms, the key up, then releases the modifiers in reverse. Every key is
    // resolved before anything is pressed, and on any failure every key
    // pressed so far is released. A failure is ActionError::unknown with a
    // text naming what failed.
    virtual ActionResult post(std::uint16_t keyCode, ModifierSet modifiers) = 0;
};

} // namespace pm
