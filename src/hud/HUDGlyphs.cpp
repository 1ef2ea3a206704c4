#include "hud/HUDGlyphs.h"

#include "design/Theme.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace pm {

namespace {

QPainterPath stroked(const QPainterPath& path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath circle(QPointF c, qreal r)
{
    QPainterPath p;
    p.addEllipse(c, r, r);
    return p;
}

QPainterPath glyphPath(HUDGlyph glyph, QPointF c, qreal size)
{
    const qreal r = size / 2;
    switch (glyph) {
    case HUDGlyph::exclamationCircleFill: {
        QPainterPath mark;
        mark.moveTo(c + QPointF(0, -r * 0.5));
        mark.lineTo(c + QPointF(0, r * 0.1));
        QPainterPath cut = stroked(mark, r * 0.24);
        cut.addPath(circle(c + QPointF(0, r * 0.45), r * 0.14));
        return circle(c, r).subtracted(cut);
    }
    case HUDGlyph::infoCircle: {
        QPainterPath ring = stroked(circle(c, r * 0.9), r * 0.2);
        QPainterPath bar;
        bar.moveTo(c + QPointF(0, -r * 0.08));
        bar.lineTo(c + QPointF(0, r * 0.5));
        ring.addPath(stroked(bar, r * 0.18));
        ring.addPath(circle(c + QPointF(0, -r * 0.42), r * 0.12));
        return ring;
    }
    case HUDGlyph::checkmarkCircleFill: {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-r * 0.42, 0));
        tick.lineTo(c + QPointF(-r * 0.1, r * 0.34));
        tick.lineTo(c + QPointF(r * 0.45, -r * 0.36));
        return circle(c, r).subtracted(stroked(tick, r * 0.22));
    }
    case HUDGlyph::xmark: {
        QPainterPath x;
        const qreal d = r * 0.8;
        x.moveTo(c + QPointF(-d, -d));
        x.lineTo(c + QPointF(d, d));
        x.moveTo(c + QPointF(d, -d));
        x.lineTo(c + QPointF(-d, d));
        return stroked(x, size * 0.18);
    }
    case HUDGlyph::waveform: {
        QPainterPath w;
        const qreal heights[] = {0.35, 0.7, 1.0, 0.6, 0.3};
        const qreal step = size * 0.2;
        for (int i = 0; i < 5; ++i) {
            QPainterPath line;
            const qreal x = c.x() + (i - 2) * step;
            line.moveTo(x, c.y() - r * heights[i]);
            line.lineTo(x, c.y() + r * heights[i]);
            w.addPath(stroked(line, step * 0.55));
        }
        return w;
    }
    }
    return {};
}

} // namespace

void paintHUDGlyph(QPainter& painter, HUDGlyph glyph, const QRectF& frame, qreal size, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QPainterPath path = glyphPath(glyph, frame.center(), size);
    painter.drawPath(path);
    painter.restore();
}

void paintAppGlyphBadge(QPainter& painter, const QRectF& frame)
{
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, frame.toAlignedRect());
        return;
    }
    paintHUDGlyph(painter, HUDGlyph::waveform, frame, 14, Theme::textPrimary);
}

} // namespace pm
