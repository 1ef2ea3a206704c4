/*
 * Wraps children into centred rows. The static functions do the arithmetic on plain sizes, and the
 * QLayout overrides feed them the children's size hints and add the margins. Measuring and placing
 * both go through rows(), so the height reported for a width matches the rows laid out at that
 * width.
 */
#include "design/ChipFlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pm {

QList<ChipFlowLayout::Row> ChipFlowLayout::rows(const QList<QSizeF>& sizes, double maxWidth, double horizontalSpacing)
{
    // Starting with one empty row keeps last() valid, and so even no children give one row. With a
    // maximum of 100 and spacing 8, widths 40, 50 and 30 give a row of 98 (40 + 8 + 50) and a row
    // of 30.
    QList<Row> out(1);
    for (int i = 0; i < sizes.size(); ++i) {
        const QSizeF s = sizes[i];
        // An empty row always takes the child; a full one breaks only on overflow.
        if (!out.last().indices.isEmpty() && maxWidth < out.last().width + horizontalSpacing + s.width())
            out.append(Row{});
        // Taken after the append, which may move the rows in memory.
        Row& row = out.last();
        if (!row.indices.isEmpty())
            row.width += horizontalSpacing;
        row.indices.append(i);
        row.width += s.width();
        row.height = std::max(row.height, s.height());
    }
    return out;
}

QSizeF ChipFlowLayout::sizeFor(
    const QList<QSizeF>& sizes, double proposedWidth, double horizontalSpacing, double verticalSpacing)
{
    const QList<Row> all = rows(sizes, proposedWidth, horizontalSpacing);
    double widest = 0;
    double height = 0;
    for (const Row& row : all) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    // rows() returns at least one row, so the number of gaps is not negative.
    height += verticalSpacing * double(all.size() - 1);
    if (sizes.isEmpty())
        return {0, 0};
    // A child wider than the proposal makes its row wider too, hence the cap.
    const double width = std::isfinite(proposedWidth) ? std::min(proposedWidth, widest) : widest;
    return {width, height};
}

QList<QPointF> ChipFlowLayout::placements(
    const QList<QSizeF>& sizes, const QRectF& rect, double horizontalSpacing, double verticalSpacing)
{
    QList<QPointF> out(sizes.size());
    double y = rect.top();
    for (const Row& row : rows(sizes, rect.width(), horizontalSpacing)) {
        // A row of 98 in a width of 100 starts 1 in from the left. A row wider than the rectangle
        // gets a negative offset and sticks out equally on both sides.
        double x = rect.left() + (rect.width() - row.width) / 2;
        for (int i : row.indices) {
            out[i] = QPointF(x, y);
            x += sizes[i].width() + horizontalSpacing;
        }
        y += row.height + verticalSpacing;
    }
    return out;
}

ChipFlowLayout::ChipFlowLayout(double horizontalSpacing, double verticalSpacing, QWidget* parent)
    : QLayout(parent)
    , m_hSpacing(horizontalSpacing)
    , m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlowLayout::~ChipFlowLayout()
{
    // The layout owns its items and must delete them itself. Deleting a widget's item leaves the
    // widget alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ChipFlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* ChipFlowLayout::itemAt(int index) const
{
    // Qt walks a layout by counting up until it gets null, so an index past the end must be
    // answered that way.
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* ChipFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> ChipFlowLayout::childSizes() const
{
    QList<QSizeF> sizes;
    // Empty items, such as hidden widgets, stay in the list with no size, so that indices still
    // match m_items.
    for (QLayoutItem* item : m_items)
        sizes.append(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

QSize ChipFlowLayout::sizeHint() const
{
    const QSizeF s = sizeFor(childSizes(), unbounded, m_hSpacing, m_vSpacing);
    const QMargins m = contentsMargins();
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height()))).grownBy(m);
}

QSize ChipFlowLayout::minimumSize() const
{
    // As narrow as the widest child; rows wrap below that.
    double widest = 0;
    for (const QSizeF& s : childSizes())
        widest = std::max(widest, s.width());
    const QMargins m = contentsMargins();
    const int w = int(std::ceil(widest)) + m.left() + m.right();
    return {w, heightForWidth(w)};
}

int ChipFlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // The width includes the margins, while the rows only get what lies between them.
    const QSizeF s = sizeFor(childSizes(), width - m.left() - m.right(), m_hSpacing, m_vSpacing);
    return int(std::ceil(s.height())) + m.top() + m.bottom();
}

void ChipFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QSizeF> sizes = childSizes();
    const QList<QPointF> at = placements(sizes, QRectF(inner), m_hSpacing, m_vSpacing);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(
            QRect(QPoint(int(std::lround(at[i].x())), int(std::lround(at[i].y()))), sizes[i].toSize()));
}

} // namespace pm
