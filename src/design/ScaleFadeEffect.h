#pragma once

#include <QGraphicsEffect>

namespace pm {

// Draws a widget and its children scaled about their centre and faded, as
// one layer: the effect of a view that comes and goes with a scale and a
// fade. At scale 1 and full opacity it draws the widget as it is.
class ScaleFadeEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ScaleFadeEffect(QObject* parent = nullptr);

    void setScale(double scale);
    double scale() const { return m_scale; }
    // Clamped to 0...1.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_scale = 1.0;
    double m_opacity = 1.0;
};

} // namespace pm
