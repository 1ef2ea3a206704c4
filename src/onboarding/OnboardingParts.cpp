/*
 * Builds the fonts, spacers, text and buttons that the onboarding pages have in common. The two
 * widget classes measure their text with the font they paint it in, so a layout that follows
 * sizeHint leaves room for the label. Both paint themselves entirely, without the platform style.
 */
#include "onboarding/OnboardingParts.h"

#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pm::onboarding {

QFont typeface(double size, QFont::Weight weight, bool rounded)
{
    return fonts::font(size, weight, rounded ? FontDesign::rounded : FontDesign::standard);
}

QWidget* gap(int height, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setFixedHeight(height);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

PMText* centredLines(const QString& text, QWidget* parent)
{
    auto* lines = new PMText(text, typeface(13), Theme::textSecondary, parent);
    lines->setWrap(true);
    lines->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lines->setLineSpacing(bodyLineSpacing);
    return lines;
}

void paintRow(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& outline)
{
    // The 1-point pen straddles the path, so the path is drawn in by half a point: for a rectangle
    // from 0 to 100 it runs from 0.5 to 99.5, and the outline ends exactly on the edges.
    const QPainterPath shape = shapes::continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

GradientText::GradientText(const QString& text, const QFont& font, Fill fill, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_fill(std::move(fill))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text is painted as a shape, so a screen reader knows it through this role and name.
    a11y::setRole(this, QAccessible::StaticText);
    setAccessibleName(text);
}

QSize GradientText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // toSize rounds to the nearest whole number, so an advance of 100.4 alone would give 100; the
    // 2 extra points cover that.
    return QSizeF(metrics.horizontalAdvance(m_text) + 2, metrics.height()).toSize();
}

void GradientText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(m_font);
    const double width = metrics.horizontalAdvance(m_text);
    const QPointF origin((this->width() - width) / 2, (height() - metrics.height()) / 2 + metrics.ascent());
    QPainterPath path;
    path.addText(origin, m_font, m_text);
    // The brush is made for the glyphs' own box, so a gradient spans the text even when the widget
    // is wider.
    p.fillPath(path, m_fill(path.boundingRect()));
}

TintedButton::TintedButton(const QString& text, const QColor& tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_tint(tint)
{
    setText(text);
    setFont(typeface(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

QSize TintedButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The label inset 12 on each side, then the small control's own margin.
    return QSizeF(metrics.horizontalAdvance(text()) + 24 + 14, 24).toSize();
}

void TintedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    if (isDown())
        fill = fill.darker(120);
    p.fillPath(shapes::continuousRoundedRect(QRectF(rect()), 6), fill);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace pm::onboarding
