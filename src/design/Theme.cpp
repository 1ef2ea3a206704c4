/*
 * Builds the gradients and fonts of the two looks. The gradient functions pass their stop colours
 * and a direction to palette::linearGradient, which takes its end points from the given rectangle,
 * so a gradient must be built again when its shape moves or changes size.
 */
#include "design/Theme.h"

namespace pm {

namespace palette {

QLinearGradient linearGradient(const QRectF& bounds, const QColor& from, const QColor& to, GradientDirection direction)
{
    // The horizontal run keeps both points at centre height, so colour varies with x alone. For a
    // 100 by 40 rectangle at the origin it goes from (0, 20) to (100, 20), and the diagonal from
    // (0, 0) to (100, 40).
    const QPointF start = direction == GradientDirection::leadingToTrailing
        ? QPointF(bounds.left(), bounds.center().y())
        : bounds.topLeft();
    const QPointF end = direction == GradientDirection::leadingToTrailing ? QPointF(bounds.right(), bounds.center().y())
                                                                          : bounds.bottomRight();
    QLinearGradient g(start, end);
    g.setColorAt(0.0, from);
    g.setColorAt(1.0, to);
    return g;
}

} // namespace palette

namespace Theme {

QLinearGradient gradient(const QRectF& bounds)
{
    return palette::linearGradient(bounds, gradientPink, gradientBlue, palette::GradientDirection::leadingToTrailing);
}

QFont bodyFont() { return fonts::font(13, QFont::Normal); }
QFont bodyEmphasisFont() { return fonts::font(13, QFont::DemiBold); }
QFont captionFont() { return fonts::font(11, QFont::Normal); }
QFont hudFont() { return fonts::font(13, QFont::DemiBold, FontDesign::rounded); }
QFont hudCompactFont() { return fonts::font(12, QFont::Normal, FontDesign::rounded); }

} // namespace Theme

namespace PMTheme {

QLinearGradient accentGradientHorizontal(const QRectF& bounds)
{
    return palette::linearGradient(bounds, gradientPink, gradientBlue, palette::GradientDirection::leadingToTrailing);
}

QLinearGradient accentGradient(const QRectF& bounds)
{
    return palette::linearGradient(
        bounds, gradientPink, gradientBlue, palette::GradientDirection::topLeadingToBottomTrailing);
}

QFont bodyFont() { return fonts::font(13, QFont::Normal); }

} // namespace PMTheme

} // namespace pm
