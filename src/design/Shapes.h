#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

class QPainter;

namespace pm::shapes {

// A rounded rectangle in the continuous corner style: each corner eases from
// the straight edge into the curve instead of meeting a circular arc, so the
// rounding starts about 1.53 r from the corner. Where the rectangle is too
// small for that, the corners become circular with the same radius (capped
// at half the shorter side).
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// A rounded rectangle whose radius is half its shorter side.
QPainterPath capsule(const QRectF& rect);

// Fills a shape and strokes its border inside the edge (the shape is inset by
// half the width before stroking) so the border never grows the component.
// The shape is rebuilt from `makePath` for the inset rectangle.
void fillAndBorder(
    QPainter& painter, const QRectF& rect, double radius, const QBrush& fill, const QColor& border, double borderWidth);
void fillAndBorderCapsule(
    QPainter& painter, const QRectF& rect, const QBrush& fill, const QColor& border, double borderWidth);

// A soft shadow of `path` in `color`, blurred by `radius`, moved by `offset`;
// painted first, under the shape. Deterministic: the blur is our own.
void paintShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double radius, QPointF offset);

// The keyboard focus ring on `rect` (a rounded rectangle of `radius`, capped
// at a capsule): an accent line with a white one inside it, so that it reads
// on the window, on a field and on the accent's own fill.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius);

} // namespace pm::shapes
