#pragma once

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace pm::symbols {

// One registry from the symbol names the interface uses ("mic.fill",
// "exclamationmark.triangle.fill", ...) to glyphs the project draws as paths
// or ships as SVG. Glyphs are tinted with the caller's colour or gradient and
// drawn at a text size and weight like a font glyph. An unknown name draws a
// neutral glyph and logs a warning once per name.

bool contains(const QString& name);
QStringList names();

// The side of the square a symbol of `pointSize` is drawn in (logical pixels).
double boxSide(double pointSize);

// The glyph as a fillable path in a 24 by 24 box, strokes thickened for
// `weight`. Shipped SVG glyphs and unknown names answer the neutral glyph.
QPainterPath path(const QString& name, QFont::Weight weight = QFont::Normal);

// Draws the symbol centred in `frame` at `pointSize`, filled with `brush`
// (a colour, or a gradient in the painter's coordinates).
void paint(QPainter& painter, const QString& name, const QRectF& frame, double pointSize, QFont::Weight weight,
    const QBrush& brush);

QPixmap pixmap(const QString& name, double pointSize, QFont::Weight weight, const QColor& color, double dpr = 1.0);
QIcon icon(const QString& name, double pointSize, QFont::Weight weight, const QColor& color);

} // namespace pm::symbols
