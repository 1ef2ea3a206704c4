#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>

#include <limits>

namespace pm {

// A wrapping layout that places its children at their own size hints in
// centred rows, top-aligned within a row; a child wider than the row gets a
// row of its own and overflows it. Nothing is cached between calls.
class ChipFlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Row {
        QList<int> indices;
        double width = 0;
        double height = 0;
    };
    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    // The row breaking on given child sizes: pure, for the layout and for tests.
    static QList<Row> rows(const QList<QSizeF>& sizes, double maxWidth, double horizontalSpacing);
    // The size for a proposed width (unbounded = no proposal).
    static QSizeF sizeFor(
        const QList<QSizeF>& sizes, double proposedWidth, double horizontalSpacing, double verticalSpacing);
    // Top-left corners of the children placed in `rect`.
    static QList<QPointF> placements(
        const QList<QSizeF>& sizes, const QRectF& rect, double horizontalSpacing, double verticalSpacing);

    explicit ChipFlowLayout(double horizontalSpacing = 8, double verticalSpacing = 8, QWidget* parent = nullptr);
    ~ChipFlowLayout() override;

    double horizontalSpacing() const { return m_hSpacing; }
    double verticalSpacing() const { return m_vSpacing; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> childSizes() const;

    double m_hSpacing;
    double m_vSpacing;
    QList<QLayoutItem*> m_items;
};

} // namespace pm
