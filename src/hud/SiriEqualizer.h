#pragma once

#include "design/AnimationClock.h"
#include "hud/FrameTicker.h"

#include <QBrush>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class QPainter;

namespace pm {

// The animated level bars: rounded bars 2.5 pixels wide and 2 apart, centred
// as a group, whose heights swing with time and follow the input level. Below
// a level of 0.02 they stand still. Used by the notch display, the listening
// card, the editor's voice capture and onboarding.
namespace equalizer {
inline constexpr double barWidth = 2.5;
inline constexpr double barGap = 2;
inline constexpr double stillBelow = 0.02;
inline constexpr double framesPerSecond = 24;

// 0.2 ... 1; a level that is not finite is silence.
double level(float amplitude);
bool animates(float amplitude);
// The bars in a frame of `size` at `time` seconds (ignored while still).
QList<QRectF> bars(QSizeF size, float amplitude, int barCount, double time);
void paint(QPainter& painter, const QRectF& frame, float amplitude, int barCount, double time, const QBrush& fill);
} // namespace equalizer

// A fill laid on a given rectangle, so a gradient spans the bars' frame.
using RectBrush = std::function<QBrush(const QRectF& bounds)>;

class SiriEqualizer final : public QWidget {
    Q_OBJECT
public:
    explicit SiriEqualizer(QWidget* parent = nullptr, AnimationClock* clock = nullptr);
    ~SiriEqualizer() override;

    float amplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude);
    int barCount() const { return m_barCount; }
    void setBarCount(int count);
    // Default: the first palette's pink-to-blue gradient.
    void setFill(RectBrush fill);

    QSize sizeHint() const override { return {30, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTicker();

    AnimationClock& m_clock;
    float m_amplitude = 0;
    int m_barCount = 5;
    RectBrush m_fill;
    FrameTicker m_ticker;
};

} // namespace pm
