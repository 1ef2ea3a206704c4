#pragma once

#include "hud/HUDScreen.h"
#include "hud/HUDStage.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pm {

// Sizes of the pill and its content row, in logical pixels.
namespace hud_metrics {
inline constexpr qreal bodyHeight = 56; // the pill below the menu bar strip
inline constexpr qreal bodyCornerRadius = 20;
inline constexpr qreal minSideOverhang = 60; // past each side of the notch
inline constexpr qreal maxBodyWidth = 560;
inline constexpr qreal fallbackNotchWidth = 304;
inline constexpr qreal dipDepth = 6;
inline constexpr qreal dipShoulderRadius = 8;

// The content row: outer padding, a leading glyph, a flexible gap, the text,
// a flexible gap and a trailing element, all `rowSpacing` apart.
inline constexpr qreal rowInsetX = 14 + 16;
inline constexpr qreal rowBottomInset = 8;
inline constexpr qreal rowMinTopInset = 8;
inline constexpr qreal rowSpacing = 10;
inline constexpr qreal minGap = 4;
inline constexpr qreal glyphSize = 22;
inline constexpr qreal wideTrailingWidth = 30; // level bars, matching dots
inline constexpr qreal wideTrailingHeight = 18;
} // namespace hud_metrics

// Width of the trailing element of a stage's row.
qreal hudTrailingWidth(HUDStageKind kind);
// Everything in a row but its text: what a text needs beside it to show whole.
qreal hudRowChrome(HUDStageKind kind);

// The notch between the two auxiliary areas, or nullopt without both.
std::optional<qreal> hudNotchWidth(const HUDScreen& screen);
// The first screen with a notch, else the first screen; nullopt when none.
std::optional<qsizetype> hudNotchedScreen(const QList<HUDScreen>& screens);
// The screen `hudTarget` names: "active" is the focused screen, anything
// else the notched (built-in) screen; each falls back to the other, then to
// the first screen.
std::optional<qsizetype> hudTargetScreen(
    const QList<HUDScreen>& screens, std::optional<qsizetype> mainScreen, const QString& hudTarget);

struct HUDLayout {
    QRectF frame; // the panel, its top edge on the screen's top edge
    qreal dipWidth = 0;
    qreal dipDepth = hud_metrics::dipDepth;
    qreal dipShoulderRadius = hud_metrics::dipShoulderRadius;
    qreal bodyCornerRadius = hud_metrics::bodyCornerRadius;
    QSizeF panelSize() const { return frame.size(); }
    friend bool operator==(const HUDLayout&, const HUDLayout&) = default;
};

// The panel for a text of `textWidth` whose row needs `rowChrome` beside it:
// as wide as both need, at least the notch plus its overhangs, at most the
// widest pill; centred at the top of the screen, hanging one body height
// below its menu bar.
HUDLayout hudLayout(const HUDScreen& screen, qreal textWidth, qreal rowChrome);

} // namespace pm
