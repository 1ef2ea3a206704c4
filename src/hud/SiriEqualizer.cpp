/*
 * Works out and draws a row of swinging level bars, and repaints them only while they move. The
 * free functions hold no state: one amplitude and one time give the bar rectangles, which paint()
 * fills. The widget keeps the amplitude, bar count and fill, and reads the clock at each paint, so
 * a ticker callback merely asks for a repaint and a late frame still shows the right position.
 */
#include "hud/SiriEqualizer.h"

#include "design/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pm {

namespace equalizer {

double level(float amplitude)
{
    // Infinity counts as silence just as NaN does, so a broken reading cannot pin the bars at full
    // height.
    const double a = std::isfinite(amplitude) ? std::max(0.0f, amplitude) : 0.0;
    // Silence gives 0.18, raised to the 0.2 floor; 0.05 gives 0.58; from about 0.1025 upward the
    // level stays at 1.
    const double l = a * 8 + 0.18;
    return l < 1 ? std::max(l, 0.2) : 1.0;
}

// The threshold is narrowed to float because 0.02f is slightly below the double 0.02; compared as
// doubles, an amplitude of exactly 0.02f would count as still.
bool animates(float amplitude) { return std::isfinite(amplitude) && amplitude >= static_cast<float>(stillBelow); }

QList<QRectF> bars(QSizeF size, float amplitude, int barCount, double time)
{
    QList<QRectF> out;
    if (barCount <= 0)
        return out;
    const double l = level(amplitude);
    // Time 0 freezes the wave instead of flattening it: the per-bar phase still gives the bars
    // different heights.
    const double t = animates(amplitude) ? time : 0.0;
    const double total = barCount * barWidth + (barCount - 1) * barGap;
    // Five bars take 5 * 2.5 + 4 * 2 = 20.5, so in a width of 30 the first starts at 4.75.
    const double x0 = (size.width() - total) / 2;
    out.reserve(barCount);
    for (int i = 0; i < barCount; ++i) {
        const double s = std::sin(t * 3.5 + i * 0.45);
        // The sine term runs from 0.1 to 1, so a bar never vanishes: in a height of 18, a silent
        // first bar is 0.2 * 0.55 * 18 = 1.98 tall.
        const double h = l * (s * 0.45 + 0.55) * size.height();
        out.append(QRectF(x0 + i * (barWidth + barGap), (size.height() - h) / 2, barWidth, h));
    }
    return out;
}

void paint(QPainter& painter, const QRectF& frame, float amplitude, int barCount, double time, const QBrush& fill)
{
    const QList<QRectF> list = bars(frame.size(), amplitude, barCount, time);
    if (list.isEmpty())
        return;
    QPainterPath path;
    for (const QRectF& r : list) {
        // Bars shorter than they are wide need the smaller radius; 1.98 tall gives 0.99 rather
        // than 1.25.
        const qreal radius = std::min(barWidth / 2, r.height() / 2);
        path.addRoundedRect(r.translated(frame.topLeft()), radius, radius);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(path);
    painter.restore();
}

} // namespace equalizer

SiriEqualizer::SiriEqualizer(QWidget* parent, AnimationClock* clock)
    : QWidget(parent)
    , m_clock(clock ? *clock : AnimationClock::defaultClock())
    , m_fill([](const QRectF& r) { return QBrush(Theme::gradient(r)); })
    , m_ticker(m_clock, equalizer::framesPerSecond, [this] { update(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
}

SiriEqualizer::~SiriEqualizer() = default;

void SiriEqualizer::setAmplitude(float amplitude)
{
    if (amplitude == m_amplitude)
        return;
    m_amplitude = amplitude;
    // Needed besides the ticker: when the level falls to still, the ticker stops and this repaint
    // draws the resting bars.
    update();
    updateTicker();
}

void SiriEqualizer::setBarCount(int count)
{
    m_barCount = std::max(count, 0);
    update();
}

void SiriEqualizer::setFill(RectBrush fill)
{
    m_fill = std::move(fill);
    update();
}

void SiriEqualizer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame = rect();
    equalizer::paint(painter, frame, m_amplitude, m_barCount, m_clock.now(), m_fill(frame));
}

// An amplitude set while hidden starts no ticker, so the decision is taken again here.
void SiriEqualizer::showEvent(QShowEvent*) { updateTicker(); }

void SiriEqualizer::hideEvent(QHideEvent*) { m_ticker.stop(); }

// Still bars need no frames; moving ones get at most 24 a second.
void SiriEqualizer::updateTicker() { m_ticker.setRunning(isVisible() && equalizer::animates(m_amplitude)); }

} // namespace pm
