#pragma once

#include "design/Animator.h"

#include <QAbstractButton>

namespace pm {

// The small capsule switch of the settings look, 34 by 20. It is checkable:
// clicking flips isChecked() and emits toggled(); the knob slides on a spring.
// A value set before the switch is shown is drawn at once, without a slide.
// Callers put the label beside it (usually in a PMSettingsRow).
class PMInlineToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit PMInlineToggle(QWidget* parent = nullptr, AnimationClock* clock = nullptr);

    // 0 = off at the leading end, 1 = on at the trailing end; moves on the spring.
    double knobPosition() const { return m_knob.value(); }
    QRectF knobRect() const;

    QSize sizeHint() const override { return {34, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    SpringAnimator m_knob;
};

} // namespace pm
