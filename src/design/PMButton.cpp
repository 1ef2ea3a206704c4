/*
 * Draws a push button in five styles, with optional symbols before and after the text. Its size is
 * built from the inside out: the label, the style's minimum and padding, then room for the shadow.
 * The constructor creates exactly one animator, a curve for the pill styles or a spring for the
 * others, and later code tells them apart by which pointer is set. Pressing and releasing set the
 * animator's target, its frames call update(), and painting reads the current scale, opacity and
 * fill from it.
 */
#include "design/PMButton.h"

#include "design/Accessibility.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

bool isPill(ButtonStyle style) { return style == ButtonStyle::siriGradient || style == ButtonStyle::secondaryPill; }

// Padding applies to each side. The minimum is for the box around the label before padding, and 0
// means no minimum.
struct Metrics {
    double padH, padV;
    double minW, minH;
};

Metrics metricsFor(ButtonStyle style)
{
    switch (style) {
    case ButtonStyle::primary:
        return {18, 9, 0, 0};
    case ButtonStyle::secondary:
        return {16, 9, 0, 0};
    case ButtonStyle::ghost:
        return {12, 8, 0, 0};
    case ButtonStyle::siriGradient:
        return {24, 0, 220, 36};
    case ButtonStyle::secondaryPill:
        return {20, 0, 140, 36};
    }
    return {};
}

QFont defaultLabelFont(ButtonStyle style)
{
    switch (style) {
    case ButtonStyle::primary:
        return fonts::font(12.5, QFont::DemiBold);
    case ButtonStyle::secondary:
    case ButtonStyle::ghost:
        return fonts::font(12.5, QFont::Medium);
    case ButtonStyle::siriGradient:
        return fonts::font(13, QFont::DemiBold);
    case ButtonStyle::secondaryPill:
        return fonts::font(13, QFont::Medium);
    }
    return {};
}

QColor labelColor(ButtonStyle style)
{
    switch (style) {
    case ButtonStyle::primary:
    case ButtonStyle::siriGradient:
        return Qt::white;
    case ButtonStyle::secondary:
    case ButtonStyle::ghost:
        return PMTheme::textSecondary;
    case ButtonStyle::secondaryPill:
        return Theme::textSecondary;
    }
    return Qt::white;
}

// A radius of 0 means no shadow, which both the margins and the painting test for.
struct ShadowSpec {
    QColor color;
    double radius;
    QPointF offset;
};

// How far a disabled button of a style other than primary fades.
constexpr double disabledOpacity = 0.4;

ShadowSpec shadowFor(ButtonStyle style)
{
    if (style == ButtonStyle::primary)
        return {palette::withAlpha(PMTheme::accent, 0.35), 8, {0, 2}};
    if (style == ButtonStyle::siriGradient)
        return {palette::withAlpha(Theme::gradientPink, 0.25), 10, {0, 4}};
    return {Qt::transparent, 0, {}};
}

} // namespace

PMButton::PMButton(ButtonStyle style, const QString& text, QWidget* parent, AnimationClock* clock)
    : QAbstractButton(parent)
    , m_style(style)
    , m_symbolSize(
          style == ButtonStyle::primary || style == ButtonStyle::secondary || style == ButtonStyle::ghost ? 12.5 : 13)
    , m_symbolWeight(QFont::DemiBold)
    , m_labelFont(defaultLabelFont(style))
{
    // setText() makes a shortcut out of an ampersand, so it has to run before the shortcut is
    // cleared.
    setText(text);
    // Labels are plain text: an ampersand is drawn, not taken as a mnemonic.
    setShortcut(QKeySequence());
    a11y::install();
    a11y::drawsOwnFocusRing(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The two animators hold different things: the curve runs from 0 at rest to 1 when pressed,
    // while the spring holds the scale itself and rests at 1.
    if (isPill(style)) {
        m_curvePress = std::make_unique<CurveAnimator>(curves::easeOut(motion::pillPressDuration), 0.0, clock);
        m_curvePress->setOnFrame([this] { update(); });
    } else {
        m_springScale = std::make_unique<SpringAnimator>(motion::buttonPress, 1.0, clock);
        m_springScale->setOnFrame([this] { update(); });
    }
    // These signals also come from the keyboard, so pressing the space bar animates like a click.
    connect(this, &QAbstractButton::pressed, this, [this] { setPressedLook(true); });
    connect(this, &QAbstractButton::released, this, [this] { setPressedLook(false); });
}

PMButton::~PMButton() = default;

void PMButton::setSymbol(const QString& name)
{
    // A symbol changes the size hint, so the layout has to be told as well as the widget
    // repainted.
    m_symbol = name;
    updateGeometry();
    update();
}

void PMButton::setTrailingSymbol(const QString& name)
{
    m_trailingSymbol = name;
    updateGeometry();
    update();
}

void PMButton::setSymbolFont(double pointSize, QFont::Weight weight)
{
    m_symbolSize = pointSize;
    m_symbolWeight = weight;
    updateGeometry();
    update();
}

void PMButton::setLabelFont(const QFont& font)
{
    m_labelFont = font;
    updateGeometry();
    update();
}

void PMButton::setDisabledLook(bool disabled)
{
    // Changes the look only: the button stays enabled and can be clicked. No new layout is needed,
    // since the shadow's margins are kept.
    m_disabledLook = disabled;
    update();
}

// Only the primary style heeds the requested look; the others look disabled only when they are.
bool PMButton::showsDisabledLook() const { return !isEnabled() || (m_style == ButtonStyle::primary && m_disabledLook); }

void PMButton::setPressedLook(bool pressed)
{
    if (m_springScale)
        m_springScale->setTarget(pressed ? motion::buttonPressedScale : 1.0);
    if (m_curvePress)
        m_curvePress->setTarget(pressed ? 1.0 : 0.0);
    update();
}

double PMButton::currentScale() const
{
    if (m_springScale)
        return m_springScale->value();
    // Maps progress to scale: 0 gives 1 and 1 gives the pressed scale.
    return 1.0 + (motion::pillPressedScale - 1.0) * m_curvePress->value();
}

double PMButton::pressProgress() const
{
    // Progress is clamped because an animation may overshoot. For the spring, a value halfway
    // between 1 and the pressed scale gives 0.5, and one above 1 would be negative without the
    // clamp.
    if (m_curvePress)
        return std::clamp(m_curvePress->value(), 0.0, 1.0);
    // The press spring drives the settings styles' pressed fill as well as their scale.
    return std::clamp((1.0 - m_springScale->value()) / (1.0 - motion::buttonPressedScale), 0.0, 1.0);
}

double PMButton::currentOpacity() const
{
    if (!m_curvePress)
        return 1.0;
    // Only pills fade when pressed. Halfway through the press the gradient pill is at 1 - 0.1 *
    // 0.5 = 0.95.
    const double pressed = m_style == ButtonStyle::siriGradient ? 0.9 : 0.8;
    return 1.0 + (pressed - 1.0) * m_curvePress->value();
}

QSizeF PMButton::labelSize() const
{
    const QFontMetricsF fm(m_labelFont);
    double w = std::ceil(fm.horizontalAdvance(text()));
    double h = std::ceil(fm.height());
    const double side = symbols::boxSide(m_symbolSize);
    for (const QString* symbol : {&m_symbol, &m_trailingSymbol}) {
        if (symbol->isEmpty())
            continue;
        // Each symbol brings its box and, next to text, a gap of 6. Two boxes of 16 around a text
        // of 50 make 50 + 2 * 22 = 94.
        w += side + (text().isEmpty() ? 0 : 6);
        h = std::max(h, side);
    }
    // Two symbols without text had no gap added in the loop, so the one between them is added
    // here.
    if (text().isEmpty() && !m_symbol.isEmpty() && !m_trailingSymbol.isEmpty())
        w += 6;
    return {w, h};
}

QSizeF PMButton::shapeSize() const
{
    // A primary label of 60 by 16 gives 96 by 34. For the gradient pill a label 100 wide is first
    // raised to 220, then padded to 268.
    const Metrics m = metricsFor(m_style);
    const QSizeF label = labelSize();
    // The minimum frame holds the label; the padding goes outside it.
    return {std::max(label.width(), m.minW) + 2 * m.padH, std::max(label.height(), m.minH) + 2 * m.padV};
}

QMargins PMButton::shadowMargins() const
{
    const ShadowSpec s = shadowFor(m_style);
    if (s.radius <= 0)
        return {};
    const int r = int(std::ceil(s.radius));
    const int dy = int(std::ceil(s.offset.y()));
    // The offset moves the shadow down, taking room from the top and adding it below: radius 8 and
    // offset 2 give 8 at the sides, 6 above and 10 below.
    return {r, std::max(0, r - dy), r, r + dy};
}

QRectF PMButton::shapeRect() const
{
    const QMargins m = shadowMargins();
    const QSizeF size = shapeSize();
    // The margins are uneven, so the shape sits a little above the middle of the widget.
    const QRectF room = QRectF(rect()).adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    // Centred in whatever the layout gives; never larger than its own size.
    return QRectF(
        room.center().x() - size.width() / 2, room.center().y() - size.height() / 2, size.width(), size.height());
}

QSize PMButton::sizeHint() const
{
    const QSizeF s = shapeSize();
    const QMargins m = shadowMargins();
    return {int(std::ceil(s.width())) + m.left() + m.right(), int(std::ceil(s.height())) + m.top() + m.bottom()};
}

void PMButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The primary style has its own disabled fill in paintButton() and is not faded on top of
    // that.
    if (!showsDisabledLook() || m_style == ButtonStyle::primary) {
        paintButton(p);
        return;
    }
    // Faded as one layer, so the label does not show the fill through it.
    const double dpr = devicePixelRatioF();
    // Sized in device pixels: 100 by 36 at a ratio of 2 is an image of 200 by 72. With the ratio
    // set on it, paintButton() can use the same logical coordinates as on the widget.
    QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels until it is filled.
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn.
        QPainter lp(&layer);
        paintButton(lp);
    }
    p.setOpacity(disabledOpacity);
    p.drawImage(QPointF(0, 0), layer);
}

void PMButton::paintButton(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF shape = shapeRect();
    const double scale = currentScale();
    // Moves the origin to the centre for the scaling and back again, so the button shrinks towards
    // its middle.
    p.translate(shape.center());
    p.scale(scale, scale);
    p.translate(-shape.center());
    p.setOpacity(currentOpacity());

    const bool pill = isPill(m_style);
    const QPainterPath path = pill ? shapes::capsule(shape) : shapes::continuousRoundedRect(shape, 8);
    const ShadowSpec shadow = shadowFor(m_style);
    // Drawn first so that it lies beneath the fill. A disabled button drops it but keeps its
    // margins, so nothing moves.
    if (shadow.radius > 0 && !showsDisabledLook())
        shapes::paintShadow(p, path, shadow.color, shadow.radius, shadow.offset);

    QBrush fill = Qt::transparent;
    QColor border = Qt::transparent;
    double borderWidth = 0;
    switch (m_style) {
    case ButtonStyle::primary:
        fill = showsDisabledLook() ? QBrush(palette::withAlpha(PMTheme::accent, 0.35))
                                   : QBrush(PMTheme::accentGradient(shape));
        break;
    case ButtonStyle::secondary:
        fill = PMTheme::raised;
        break;
    case ButtonStyle::ghost:
        // At rest the ghost style has no fill; it appears in step with the press.
        fill = palette::withAlpha(PMTheme::raised, pressProgress());
        border = PMTheme::hairline;
        borderWidth = 1;
        break;
    case ButtonStyle::siriGradient:
        fill = Theme::gradient(shape);
        border = palette::white(0.12);
        borderWidth = 0.5;
        break;
    case ButtonStyle::secondaryPill:
        fill = Theme::fill;
        border = Theme::hairline;
        borderWidth = 1;
        break;
    }
    if (pill)
        shapes::fillAndBorderCapsule(p, shape, fill, border, borderWidth);
    else
        shapes::fillAndBorder(p, shape, 8, fill, border, borderWidth);

    if (hasFocus()) {
        // Keyboard focus: a thin ring inside the edge that reads on every fill.
        const QRectF ring = shape.adjusted(2, 2, -2, -2);
        p.setPen(QPen(palette::white(0.85), 1.5));
        p.setBrush(Qt::NoBrush);
        // The corner radius is 8 less the inset of 2, so the ring runs parallel to the edge.
        p.drawPath(pill ? shapes::capsule(ring) : shapes::continuousRoundedRect(ring, 6));
    }

    const QSizeF label = labelSize();
    // x is the left edge of the next part. The steps of 6 below must match the gaps counted in
    // labelSize(), or the label is no longer centred.
    double x = shape.center().x() - label.width() / 2;
    const QColor color = labelColor(m_style);
    if (!m_symbol.isEmpty()) {
        const double side = symbols::boxSide(m_symbolSize);
        symbols::paint(
            p, m_symbol, QRectF(x, shape.center().y() - side / 2, side, side), m_symbolSize, m_symbolWeight, color);
        x += side + 6;
    }
    if (!text().isEmpty()) {
        const QFontMetricsF fm(m_labelFont);
        p.setFont(m_labelFont);
        p.setPen(color);
        // drawText() wants the baseline, not the top: with the centre at 18, a height of 16 and an
        // ascent of 12, it is 18 - 8 + 12 = 22.
        const double baseline = shape.center().y() - fm.height() / 2 + fm.ascent();
        p.drawText(QPointF(x, baseline), text());
        // The advance is not rounded here but is rounded up in labelSize(), a difference of less
        // than a pixel.
        x += fm.horizontalAdvance(text()) + 6;
    }
    if (!m_trailingSymbol.isEmpty()) {
        const double side = symbols::boxSide(m_symbolSize);
        symbols::paint(p, m_trailingSymbol, QRectF(x, shape.center().y() - side / 2, side, side), m_symbolSize,
            m_symbolWeight, color);
    }
}

} // namespace pm
