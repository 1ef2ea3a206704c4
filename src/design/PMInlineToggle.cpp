#include "design/PMInlineToggle.h"

#include "design/Accessibility.h"
#include "design/Shapes.h"
#include "design/Theme.h"

#include <QPainter>

namespace pm {

namespace {
constexpr QRectF kTrack(0, 0, 34, 20);
constexpr double kKnob = 16;
constexpr double kInset = 2;
} // namespace

PMInlineToggle::PMInlineToggle(QWidget* parent, AnimationClock* clock)
    : QAbstractButton(parent)
    , m_knob(motion::toggleSlide, 0.0, clock)
{
    a11y::install();
    a11y::drawsOwnFocusRing(this);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_knob.setOnFrame([this] { update(); });
}

void PMInlineToggle::checkStateSet()
{
    // A switch that is not on screen yet (a page being built) shows its value
    // at once; only a change the user can see slides.
    const double target = isChecked() ? 1.0 : 0.0;
    if (isVisible())
        m_knob.setTarget(target);
    else
        m_knob.jumpTo(target);
    update();
}

void PMInlineToggle::nextCheckState()
{
    QAbstractButton::nextCheckState();
    checkStateSet();
}

QRectF PMInlineToggle::knobRect() const
{
    const QRectF track = kTrack.translated(QRectF(rect()).center() - kTrack.center());
    const double travel = track.width() - kKnob - 2 * kInset;
    return QRectF(track.left() + kInset + travel * knobPosition(), track.top() + kInset, kKnob, kKnob);
}

void PMInlineToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track = kTrack.translated(QRectF(rect()).center() - kTrack.center());
    // The fills cross-fade with the knob, so the colour follows the slide.
    const double on = std::clamp(knobPosition(), 0.0, 1.0);
    const double opacity = p.opacity();
    shapes::fillAndBorderCapsule(p, track, PMTheme::field, PMTheme::hairline, 1);
    p.setOpacity(opacity * on);
    shapes::fillAndBorderCapsule(p, track, PMTheme::accentGradient(track), Qt::transparent, 0);
    p.setOpacity(opacity);

    const QRectF knob = knobRect();
    QPainterPath circle;
    circle.addEllipse(knob);
    shapes::paintShadow(p, circle, palette::black(0.25), 2, {0, 1});
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(knob);

    // Accent and white together: the ring reads on the off track and on the accent of the on one.
    if (hasFocus())
        shapes::paintFocusRing(p, track, track.height() / 2);
}

} // namespace pm
