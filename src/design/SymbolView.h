#pragma once

#include <QBrush>
#include <QFont>
#include <QWidget>

namespace pm {

// A symbol from the registry at a text size and weight, centred in a fixed
// frame (by default the symbol's own box).
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(
        const QString& name, double pointSize, QFont::Weight weight, const QBrush& brush, QWidget* parent = nullptr);

    void setName(const QString& name);
    QString name() const { return m_name; }
    void setBrush(const QBrush& brush);
    QBrush brush() const { return m_brush; }
    void setFrameSize(QSize size);
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_pointSize;
    QFont::Weight m_weight;
    QBrush m_brush;
    QSize m_frame;
};

} // namespace pm
