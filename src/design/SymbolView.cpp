/*
 * Keeps a symbol's name, size, weight and brush and hands them to symbols::paint on each repaint.
 * setName and setBrush store the value and schedule that repaint; the frame size is fixed
 * separately.
 */
#include "design/SymbolView.h"

#include "design/Symbols.h"

#include <QPainter>

#include <cmath>

namespace pm {

SymbolView::SymbolView(
    const QString& name, double pointSize, QFont::Weight weight, const QBrush& brush, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_pointSize(pointSize)
    , m_weight(weight)
    , m_brush(brush)
{
    // Rounded up so the box fits whole pixels: 13 points give 14.95, so 15.
    const int side = int(std::ceil(symbols::boxSide(pointSize)));
    m_frame = QSize(side, side);
    setFixedSize(m_frame);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolView::setName(const QString& name)
{
    m_name = name;
    update();
}

void SymbolView::setBrush(const QBrush& brush)
{
    m_brush = brush;
    update();
}

void SymbolView::setFrameSize(QSize size)
{
    m_frame = size;
    setFixedSize(size);
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    symbols::paint(p, m_name, QRectF(rect()), m_pointSize, m_weight, m_brush);
}

} // namespace pm
