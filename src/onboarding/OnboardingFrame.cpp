/*
 * Draws the step capsules and moves the pages from one to the next. In both widgets a setter gives
 * an animator its target, and the animator's frame callback repaints or places from the value of
 * that moment. Geometry is thus worked out afresh from live values, and a resize in mid-change
 * needs no extra state.
 */
#include "design/Shapes.h"
#include "design/Theme.h"
#include "onboarding/OnboardingPages.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {
constexpr double capsuleHeight = 4;
constexpr double narrowWidth = 8;
constexpr double wideWidth = 22;
constexpr double capsuleSpacing = 8;
constexpr double indicatorTop = 20;
constexpr double pageRise = 12;
} // namespace

StepIndicator::StepIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(int(indicatorTop + capsuleHeight + 8));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < 3; ++i) {
        // The first capsule starts wide, so the opening step appears without an animation.
        m_width.push_back(std::make_unique<SpringAnimator>(Theme::quickSpring, i == 0 ? 1.0 : 0.0));
        m_width.back()->setOnFrame([this] { update(); });
    }
}

void StepIndicator::setStep(int step)
{
    m_step = step;
    for (int i = 0; i < 3; ++i)
        m_width[std::size_t(i)]->setTarget(i == step ? 1.0 : 0.0);
    update();
}

QRectF StepIndicator::capsuleRect(int i) const
{
    // The total uses the live widths, which keeps the row centred while the springs move. At rest
    // on step 0 it is 16 + 22 + 8 + 8 = 54; in a widget 80 wide, capsule 0 starts at 13 and
    // capsule 1 at 13 + 22 + 8 = 43.
    double total = capsuleSpacing * 2;
    for (const auto& w : m_width)
        total += narrowWidth + (wideWidth - narrowWidth) * w->value();
    double x = (width() - total) / 2;
    for (int k = 0; k < i; ++k)
        x += narrowWidth + (wideWidth - narrowWidth) * m_width[std::size_t(k)]->value() + capsuleSpacing;
    const double w = narrowWidth + (wideWidth - narrowWidth) * m_width[std::size_t(i)]->value();
    return {x, indicatorTop, w, capsuleHeight};
}

void StepIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        const QRectF r = capsuleRect(i);
        const QPainterPath shape = shapes::capsule(r);
        // A spring can overshoot its target. The width may follow it, but an opacity must stay
        // within 0 to 1.
        const double wide = std::clamp(m_width[std::size_t(i)]->value(), 0.0, 1.0);
        p.fillPath(shape, Theme::hairline);
        if (wide > 0) {
            p.setOpacity(wide);
            p.fillPath(shape, Theme::gradient(r));
            p.setOpacity(1);
        }
    }
}

PageArea::PageArea(QWidget* parent) : QWidget(parent), m_progress(Theme::stepCurve, 1.0)
{
    m_progress.setOnFrame([this] { place(); });
}

void PageArea::addPage(QWidget* page)
{
    page->setParent(this);
    page->hide();
    m_pages.push_back(page);
}

double PageArea::progress() const { return m_progress.value(); }

void PageArea::showPage(int index, bool animated)
{
    if (index == m_current)
        return;
    // A change can interrupt another: going 0 to 1 and then to 2 hides page 0 at once and lets
    // page 1 leave. Going back to 0 instead keeps it visible, as it is the page coming in.
    if (m_leaving >= 0 && m_leaving != index)
        m_pages[m_leaving]->hide();
    m_leaving = animated ? m_current : -1;
    if (!animated && m_current >= 0)
        m_pages[m_current]->hide();
    m_current = index;
    m_pages[index]->show();
    m_pages[index]->raise();
    if (animated) {
        // Progress rests at 1 after the last change, so it must go back to 0 first or there would
        // be nothing to animate.
        m_progress.jumpTo(0);
        m_progress.setTarget(1);
    } else {
        m_progress.jumpTo(1);
    }
    place();
}

void PageArea::resizeEvent(QResizeEvent*) { place(); }

void PageArea::place()
{
    const double t = std::clamp(m_progress.value(), 0.0, 1.0);
    // A stopped animator also counts as done, so no page is left half faded.
    const bool done = t >= 1.0 || !m_progress.isAnimating();
    auto opacity = [](QWidget* page, double value) {
        if (value >= 1.0) {
            page->setGraphicsEffect(nullptr);
            return;
        }
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(page);
            page->setGraphicsEffect(effect);
        }
        effect->setOpacity(value);
    };
    if (m_current >= 0) {
        QWidget* in = m_pages[m_current];
        // At t = 0.25 the new page sits 9 points low at opacity 0.25, while the old one stays in
        // place at 0.75.
        const double rise = done ? 0 : pageRise * (1 - t);
        in->setGeometry(0, int(std::lround(rise)), width(), height());
        opacity(in, done ? 1.0 : t);
    }
    if (m_leaving >= 0) {
        QWidget* out = m_pages[m_leaving];
        if (done) {
            out->hide();
            // Dropping the effect lets the page come back later at full opacity.
            out->setGraphicsEffect(nullptr);
            m_leaving = -1;
        } else {
            out->setGeometry(0, 0, width(), height());
            opacity(out, 1 - t);
        }
    }
}

} // namespace pm
