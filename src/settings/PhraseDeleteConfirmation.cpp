/*
 * Asks before a phrase is deleted and reports the answer only through the dialog's result. The
 * constructor builds the texts and buttons, Cancel leads to reject and Delete to accept, and the
 * caller listens for accepted and does the deleting itself.
 */
#include "settings/PhraseDeleteConfirmation.h"

#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/PMText.h"
#include "design/Theme.h"
#include "settings/PhraseList.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {

PhraseDeleteConfirmation::PhraseDeleteConfirmation(const QString& trigger, QWidget* parent)
    : QDialog(parent)
    , m_title(new PMText(
          QStringLiteral("Delete this phrase?"), fonts::font(14, QFont::DemiBold), PMTheme::textPrimary, this))
    , m_message(new PMText(phraseList::deleteMessage(trigger), fonts::font(12), PMTheme::textSecondary, this))
    , m_delete(new PMButton(ButtonStyle::destructive, QStringLiteral("Delete"), this))
    , m_cancel(new PMButton(ButtonStyle::secondary, QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Delete this phrase?"));
    // The dialog frees itself, so it must be created with new, and the caller must not use its
    // pointer after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    m_message->setWrap(true);
    // Without a limit on the text's width a long trigger could stretch the dialog instead of
    // wrapping.
    m_message->setMaxTextWidth(320);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The stretch takes the free width and pushes both buttons to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    // Cancel is the default: Return never deletes by accident.
    m_cancel->setFocus();
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, &QWidget::close);
}

void PhraseDeleteConfirmation::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), PMTheme::panel); }

} // namespace pm
