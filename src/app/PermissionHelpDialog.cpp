/*
 * Opens a message box and returns without waiting for the user; each call builds a new one.
 */
#include "app/PermissionHelpDialog.h"

#include <QMessageBox>

namespace pm {

void PermissionHelpDialog::show(PermissionKind, const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Parlomatic"), title);
    box->setObjectName(QStringLiteral("parlomatic-permission-help"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(text);
    box->setStandardButtons(QMessageBox::Ok);
    // The box has no parent and no pointer to it is kept, so closing it is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    box->raise();
    box->activateWindow();
}

} // namespace pm
