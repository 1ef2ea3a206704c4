#pragma once

#include "core/EngineTypes.h"

#include <QString>
#include <QStringList>

#include <algorithm>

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
    virtual QString deniedReason() { return {}; } // as CGEventPosting's
    virtual ActionResult postChord(const QString& chord) = 0;
};

// Which desktop's own chords apply, from XDG_CURRENT_DESKTOP's form: the
// desktop and what it derives from ("ubuntu:GNOME").
enum class DesktopFamily { gnome, kde, other };
inline DesktopFamily desktopFamily(const QString& desktop)
{
    const QStringList names = desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto is = [&](QLatin1String name) {
        return std::any_of(
            names.begin(), names.end(), [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    };
    if (is(QLatin1String("GNOME")) || is(QLatin1String("Unity")))
        return DesktopFamily::gnome;
    return is(QLatin1String("KDE")) ? DesktopFamily::kde : DesktopFamily::other;
}

namespace chords {
inline constexpr const char* mediaPlayPause = "XF86AudioPlay";
inline constexpr const char* mediaNext = "XF86AudioNext";
inline constexpr const char* mediaPrevious = "XF86AudioPrev";
} // namespace chords

} // namespace pm
