#pragma once

#include <QPainterPath>
#include <QRectF>

namespace pm {

// The pill's outline: square top corners (it hangs from the screen's top
// edge) and bottom corners rounded with quadratic curves of radius
// min(w / 2, h / 2, cornerRadius).
QPainterPath notchShapePath(const QRectF& rect, qreal bodyCornerRadius);

} // namespace pm
