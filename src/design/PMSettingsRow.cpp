#include "design/PMSettingsRow.h"

#include "design/PMText.h"
#include "design/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pm {

PMSettingsRow::PMSettingsRow(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_title(new PMText(title, PMTheme::bodyFont(), PMTheme::textPrimary, this))
    , m_trailing(trailing)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = new PMText(subtitle, fonts::font(11, QFont::Normal), PMTheme::textTertiary, this);
        m_subtitle->setWrap(true);
        column->addWidget(m_subtitle);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    row->addLayout(column, 0);
    // 12 between items, with a flexible space of at least 16 between them.
    row->addSpacing(12 + 16);
    row->addStretch(1);
    if (trailing) {
        row->addSpacing(12);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    row->setAlignment(column, Qt::AlignVCenter);
}

} // namespace pm
