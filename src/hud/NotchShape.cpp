/*
 * Traces the outline clockwise from the top left corner as one closed path.
 */
#include "hud/NotchShape.h"

#include <algorithm>

namespace pm {

QPainterPath notchShapePath(const QRectF& rect, qreal bodyCornerRadius)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    // A 200 by 32 rectangle with radius 20 gets 16, half its height; a negative radius becomes 0,
    // which leaves square corners.
    const qreal r = std::max<qreal>(std::min({w / 2, h / 2, bodyCornerRadius}), 0);
    const qreal x = rect.left();
    const qreal y = rect.top();
    const qreal maxX = rect.right();
    const qreal maxY = rect.bottom();
    QPainterPath p;
    p.moveTo(x, y);
    p.lineTo(maxX, y);
    p.lineTo(maxX, maxY - r);
    p.quadTo(maxX, maxY, maxX - r, maxY);
    p.lineTo(x + r, maxY);
    p.quadTo(x, maxY, x, maxY - r);
    p.lineTo(x, y);
    p.closeSubpath();
    return p;
}

} // namespace pm
