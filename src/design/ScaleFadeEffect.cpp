/*
 * Draws the source of a graphics effect scaled about its centre and faded. The setters ignore
 * unchanged values and ask for a repaint; draw() then skips an invisible source, passes an
 * unchanged one straight through, or paints a pixmap of it with scale and opacity applied.
 */
#include "design/ScaleFadeEffect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pm {

ScaleFadeEffect::ScaleFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void ScaleFadeEffect::setScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    // Announces the new bounds, as a scale above 1 draws outside the source's own rectangle.
    updateBoundingRect();
    update();
}

void ScaleFadeEffect::setOpacity(double opacity)
{
    // Clamped before the comparison, so 1.2 on an already opaque effect changes nothing.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QRectF ScaleFadeEffect::boundingRectFor(const QRectF& sourceRect) const
{
    // A spring may carry the scale past 1 for a moment.
    if (m_scale <= 1.0)
        return sourceRect;
    // A 100 by 40 source at the origin with scale 1.1 gives 110 by 44 at (-5, -2), around the same
    // centre.
    const QPointF c = sourceRect.center();
    const QSizeF size = sourceRect.size() * m_scale;
    return {c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()};
}

void ScaleFadeEffect::draw(QPainter* painter)
{
    if (m_opacity <= 0.0)
        return;
    if (m_opacity >= 1.0 && std::abs(m_scale - 1.0) < 1e-6) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap layer = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (layer.isNull())
        return;
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied, so an opacity already set on the painter still counts.
    painter->setOpacity(painter->opacity() * m_opacity);
    // Together the three calls keep the centre fixed: with centre (50, 20) and scale 0.5, the
    // corner (0, 0) lands on (25, 10).
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, layer);
    painter->restore();
}

} // namespace pm
