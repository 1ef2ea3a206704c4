#pragma once

#include "design/Animator.h"

#include <QAbstractButton>
#include <QFont>

#include <memory>

class QPainter;

namespace pm {

// The five button looks. The first three are the settings look (rounded
// rectangle 8, spring press to 0.97); the last two the pill look of the first
// palette (capsule, ease-out press to 0.98 with a dim).
// `destructive` is the primary shape in the palette's red, for controls that
// remove what the user made.
enum class ButtonStyle { primary, secondary, ghost, siriGradient, secondaryPill, destructive };

// A push button drawn in one of the styles: an optional symbol, then the
// label, as plain text. The style decides the look only; whether the button
// can be pressed is QWidget::setEnabled's business.
class PMButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PMButton(
        ButtonStyle style, const QString& text = {}, QWidget* parent = nullptr, AnimationClock* clock = nullptr);
    ~PMButton() override;

    ButtonStyle buttonStyle() const { return m_style; }
    // A symbol drawn before the label, 6 points apart.
    void setSymbol(const QString& name);
    QString symbol() const { return m_symbol; }
    // A symbol drawn after the label, 6 points apart (Next's chevron). Both
    // symbols share the symbol font.
    void setTrailingSymbol(const QString& name);
    QString trailingSymbol() const { return m_trailingSymbol; }
    void setSymbolFont(double pointSize, QFont::Weight weight);
    void setLabelFont(const QFont& font);
    QFont labelFont() const { return m_labelFont; }
    // The primary style's `disabled` look: a flat accent at 35 % and no shadow;
    // the other styles have no such flag and ignore it.
    void setDisabledLook(bool disabled);
    bool disabledLook() const { return m_disabledLook; }
    // A disabled widget shows its own style's disabled look: the primary's flat
    // accent, or any other style's own fill, border and label faded to 40 %
    // without a shadow.
    bool showsDisabledLook() const;
    // Stored for the pill style's callers; both values draw the same.
    void setProminent(bool prominent) { m_prominent = prominent; }
    bool prominent() const { return m_prominent; }

    // The button's shape inside the widget; the rest is room for the shadow.
    QRectF shapeRect() const;
    QSizeF shapeSize() const;
    double currentScale() const;
    double currentOpacity() const;
    // 0 released ... 1 pressed, following the press animation.
    double pressProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look;
    QMargins shadowMargins() const;
    QSizeF labelSize() const;
    void setPressedLook(bool pressed);
    void paintButton(QPainter& painter) const;

    ButtonStyle m_style;
    QString m_symbol;
    QString m_trailingSymbol;
    double m_symbolSize;
    QFont::Weight m_symbolWeight;
    QFont m_labelFont;
    bool m_disabledLook = false;
    bool m_prominent = true;
    std::unique_ptr<SpringAnimator> m_springScale;
    std::unique_ptr<CurveAnimator> m_curvePress; // 0 released ... 1 pressed
};

} // namespace pm
