/*
 * Arranges a caption in one row, where a stretch after the title pushes the optional accessory to
 * the far end.
 */
#include "design/PMSectionHeader.h"

#include "design/PMText.h"
#include "design/SymbolView.h"
#include "design/Theme.h"

#include <QHBoxLayout>

namespace pm {

PMSectionHeader::PMSectionHeader(const QString& icon, const QString& title, QWidget* accessory, QWidget* parent)
    : QWidget(parent)
    , m_icon(new SymbolView(icon, 11, QFont::Medium, PMTheme::textTertiary, this))
    , m_accessory(accessory)
{
    QFont font = fonts::font(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    // Capitals are stored, not just drawn, so displayedTitle() returns "GENERAL" for "General".
    m_title = new PMText(title.toUpper(), font, PMTheme::textTertiary, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Adding the accessory to the layout also makes it a child of this header, which then deletes
    // it.
    if (accessory)
        row->addWidget(accessory, 0, Qt::AlignVCenter);
}

QString PMSectionHeader::displayedTitle() const { return m_title->text(); }

} // namespace pm
