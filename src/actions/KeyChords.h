#pragma once

#include "core/EngineTypes.h"

#include <QString>

namespace pm {

// Posts the desktop's own key chords, named by X keysym names joined with
// "+": "Print", "Shift+Print", "Super+L", "Ctrl+Alt+Delete", "XF86AudioPlay".
// Modifier names are Ctrl, Alt, Shift and Super (left keys). The system
// controls use it for media keys and the standard Linux chords.
//
// Threads and failures as CGEventPosting::post(): thread-safe, blocks for
// the 3 ms gap and the display round trips (never on the main thread),
// resolves every key before pressing and releases all on any failure.
class KeyChordPosting {
public:
    virtual ~KeyChordPosting() = default;
    virtual bool isTrusted() = 0;
    virtual ActionResult postChord(const QString& chord) = 0;
};

namespace chords {
inline constexpr const char* mediaPlayPause = "XF86AudioPlay";
inline constexpr const char* mediaNext = "XF86AudioNext";
inline constexpr const char* mediaPrevious = "XF86AudioPrev";
} // namespace chords

} // namespace pm
