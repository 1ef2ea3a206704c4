#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace pm {

// The symbols of the pill, from the design system's registry, centred in
// `frame` at a text size of `size`, in one colour.
enum class HUDGlyph { exclamationCircleFill, infoCircle, checkmarkCircleFill, xmark, waveform };

void paintHUDGlyph(QPainter& painter, HUDGlyph glyph, const QRectF& frame, qreal size, const QColor& color);

// The application's own icon, or the waveform symbol when it has none.
void paintAppGlyphBadge(QPainter& painter, const QRectF& frame);

} // namespace pm
