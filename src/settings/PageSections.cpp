/*
 * Provides the building blocks the settings pages share: a scrolling column of headed sections,
 * cards of rows parted by hairlines, and answer lines that hide while empty. A page makes a
 * PageColumn, then passes addSection one finished card for each section. The layouts give the
 * widgets added to them their final parent.
 */
#include "settings/PageSections.h"

#include "design/Chrome.h"
#include "design/Fonts.h"
#include "design/PMCard.h"
#include "design/PMInlineToggle.h"
#include "design/PMSectionHeader.h"
#include "design/PMText.h"
#include "design/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {

namespace {

class Hairline final : public QWidget {
public:
    Hairline(QColor color, int inset, QWidget* parent) : QWidget(parent), m_color(color), m_inset(inset)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(m_inset, 0, -m_inset, 0), m_color);
    }

private:
    QColor m_color;
    int m_inset;
};

} // namespace

PageColumn::PageColumn(int maxWidth, bool centred, QWidget* parent)
    : QScrollArea(parent)
    , m_body(new QWidget)
    , m_column(new QVBoxLayout)
{
    setFrameShape(QFrame::NoFrame);
    // Keeps the body as wide as the viewport, so the content adapts to the width; the horizontal
    // scroll bar is off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chrome::styleScrollBars(this);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    auto* outer = new QHBoxLayout(m_body);
    outer->setContentsMargins(22, 22, 22, 22);
    outer->setSpacing(0);
    auto* holder = new QWidget(m_body);
    holder->setMaximumWidth(maxWidth);
    holder->setLayout(m_column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(20);
    if (centred)
        outer->addStretch(1);
    // The large stretch factor lets the holder grow to its maximum before the spacers get a
    // noticeable share. With 720 and centred, each spacer has 1 part in 722 until then, and
    // afterwards the two share what is left.
    outer->addWidget(holder, maxWidth, Qt::AlignTop);
    outer->addStretch(centred ? 1 : 0);
    setWidget(m_body);
    // setWidget fills the body with the palette's colour; the page shows through.
    m_body->setAutoFillBackground(false);
}

void PageColumn::addSection(const QString& icon, const QString& title, QWidget* card)
{
    auto* section = new QWidget(m_body);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new PMSectionHeader(icon, title, nullptr, section));
    layout->addWidget(card);
    m_column->addWidget(section);
}

QWidget* makeHairline(const QColor& color, int inset, QWidget* parent) { return new Hairline(color, inset, parent); }

PMCard* makeRowsCard(std::initializer_list<QWidget*> rows, QWidget* parent)
{
    auto* card = new PMCard(14, parent);
    QVBoxLayout* layout = card->contentLayout();
    // No spacing of the layout's own, so the gap between rows is exactly 8 + 1 + 8 = 17 px.
    layout->setSpacing(0);
    bool first = true;
    for (QWidget* row : rows) {
        // The line goes before each row but the first, so three rows get two lines and none lies
        // at the card's edge.
        if (!first) {
            layout->addSpacing(8);
            layout->addWidget(makeHairline(palette::withAlpha(PMTheme::hairline, 0.5), 0, card));
            layout->addSpacing(8);
        }
        first = false;
        layout->addWidget(row);
    }
    return card;
}

PMInlineToggle* makeSwitch(QWidget* parent) { return new PMInlineToggle(parent); }

PMText* makeAnswerLine(QWidget* parent)
{
    auto* line = new PMText(QString(), fonts::font(11), PMTheme::textSecondary, parent);
    line->setWrap(true);
    // Hidden explicitly, as a child otherwise appears with its parent and an empty line would take
    // up room. showAnswer brings it out once there is text.
    line->hide();
    return line;
}

void showAnswer(PMText* line, const QString& text, const QColor& color)
{
    line->setColor(color);
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

} // namespace pm
