/*
 * Maps each symbol of the pill to a registry name and a font weight, and has symbols::paint() draw
 * it in the caller's frame, size and colour. The badge takes the application's window icon first
 * and falls back to the waveform symbol through the same path.
 */
#include "hud/HUDGlyphs.h"

#include "design/Symbols.h"
#include "design/Theme.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

namespace pm {

namespace {

struct Symbol {
    const char* name;
    QFont::Weight weight;
};

Symbol symbolOf(HUDGlyph glyph)
{
    switch (glyph) {
    case HUDGlyph::exclamationCircleFill:
        return {"exclamationmark.circle.fill", QFont::DemiBold};
    case HUDGlyph::infoCircle:
        return {"info.circle", QFont::Normal};
    case HUDGlyph::checkmarkCircleFill:
        return {"checkmark.circle.fill", QFont::Bold};
    case HUDGlyph::xmark:
        return {"xmark", QFont::Bold};
    case HUDGlyph::waveform:
        return {"waveform", QFont::Normal};
    }
    // Reached only by a value outside the enum, since each listed case returns above.
    return {"questionmark", QFont::Normal};
}

} // namespace

void paintHUDGlyph(QPainter& painter, HUDGlyph glyph, const QRectF& frame, qreal size, const QColor& color)
{
    const Symbol s = symbolOf(glyph);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    symbols::paint(painter, QString::fromLatin1(s.name), frame, size, s.weight, color);
    painter.restore();
}

void paintAppGlyphBadge(QPainter& painter, const QRectF& frame)
{
    // The application's own icon when it has one, as AppIconImage shows it.
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, frame.toAlignedRect());
        return;
    }
    // Dividing the frame's height by the box side at size 1 gives the text size, so a taller frame
    // gets a larger symbol.
    paintHUDGlyph(painter, HUDGlyph::waveform, frame, frame.height() / symbols::boxSide(1.0), PMTheme::textSecondary);
}

} // namespace pm
