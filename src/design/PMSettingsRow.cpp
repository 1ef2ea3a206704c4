#include "design/PMSettingsRow.h"

#include "design/Accessibility.h"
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
    // The text column is centred on the control by stretches of its own: an
    // alignment on the column would cap it at its one-line size hint, and a
    // wrapped subtitle would be cut to that height.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = new PMText(subtitle, fonts::font(11, QFont::Normal), PMTheme::textTertiary, this);
        // Wrapped, it asks for the height of its lines at the width it gets.
        m_subtitle->setWrap(true);
        column->addSpacing(2);
        column->addWidget(m_subtitle);
    }
    column->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    // The text takes the width the control leaves, so that a subtitle wraps
    // within it and the row's height follows its lines.
    row->addLayout(column, 1);
    if (trailing) {
        // A switch or stepper beside a title says what it sets.
        a11y::labelControl(trailing, title);
        if (trailing->accessibleDescription().isEmpty() && !subtitle.isEmpty()) {
            trailing->setAccessibleDescription(subtitle);
            // A subtitle that changes (a warning that no longer holds) is
            // what the control says from then on.
            connect(m_subtitle, &PMText::textChanged, trailing,
                [trailing](const QString& text) { trailing->setAccessibleDescription(text); });
        }
        // 12 between items, with a flexible space of at least 16 between them.
        row->addSpacing(12 + 16 + 12);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

} // namespace pm
