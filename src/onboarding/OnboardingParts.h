#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

namespace pm {
class PMText;
}

namespace pm::onboarding {

// Small pieces the three pages share.

// The system font of the first palette at a size and weight.
QFont typeface(double size, QFont::Weight weight = QFont::Normal, bool rounded = false);

// A fixed gap in a vertical stack.
QWidget* gap(int height, QWidget* parent);

// The pages' explanatory lines: 13-point secondary text, wrapped, each line
// centred, 2 points between lines.
inline constexpr double bodyLineSpacing = 2;
PMText* centredLines(const QString& text, QWidget* parent);

// A rounded row's background: a fill and a 1-point outline centred on it.
void paintRow(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& outline);

// One line of text filled with a brush laid on the text's own box (the
// slogan's pink-to-blue gradient).
class GradientText final : public QWidget {
    Q_OBJECT
public:
    using Fill = std::function<QBrush(const QRectF& bounds)>;
    GradientText(const QString& text, const QFont& font, Fill fill, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    Fill m_fill;
};

// The small bordered prominent button of the permission rows, tinted.
class TintedButton final : public QAbstractButton {
    Q_OBJECT
public:
    TintedButton(const QString& text, const QColor& tint, QWidget* parent = nullptr);
    QColor tint() const { return m_tint; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};

} // namespace pm::onboarding
