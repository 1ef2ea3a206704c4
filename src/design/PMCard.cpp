/*
 * Paints a rounded, bordered panel behind one vertical layout; the padding lives in that layout's
 * margins, so the painted shape still covers the whole widget.
 */
#include "design/PMCard.h"

#include "design/Shapes.h"
#include "design/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pm {

PMCard::PMCard(double padding, QWidget* parent) : QWidget(parent), m_padding(padding), m_layout(new QVBoxLayout(this))
{
    const int pad = int(std::lround(padding));
    m_layout->setContentsMargins(pad, pad, pad, pad);
    m_layout->setSpacing(0);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PMCard::setContent(QWidget* content)
{
    // deleteLater waits for the event loop, so content can be replaced from a slot that the old
    // content's own signal started.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

void PMCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    shapes::fillAndBorder(p, QRectF(rect()), 12, PMTheme::card, palette::withAlpha(PMTheme::hairline, 0.5), 1);
}

} // namespace pm
