/*
 * Puts the consent question on screen as a message box and passes the user's choice to a callback.
 * The texts for a list of kinds are built from those for a single kind, and ask() uses the list
 * forms. No state is kept between calls: each box carries its own callback and deletes itself once
 * closed.
 */
#include "app/ConsentDialog.h"

#include "design/Chrome.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pm {

QString ConsentDialog::title(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::microphone:
        return QStringLiteral("Allow Parlomatic to use the microphone?");
    case PermissionKind::speech:
        return QStringLiteral("Allow Parlomatic to recognise speech?");
    // The last kind leaves the switch and takes the text below it, so every path returns a string
    // without a default label.
    case PermissionKind::accessibility:
        break;
    }
    return QStringLiteral("Allow Parlomatic to control this computer?");
}

QString ConsentDialog::explanation(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::microphone:
        return QStringLiteral("Parlomatic listens continuously for the phrases you define. Audio never leaves this "
                              "computer and is not stored.");
    case PermissionKind::speech:
        return QStringLiteral("Speech is recognised on this computer, offline, and compared with your phrases. "
                              "What you say is not logged.");
    case PermissionKind::accessibility:
        break;
    }
    return QStringLiteral("Parlomatic posts key presses and opens applications when a phrase asks for it.");
}

QString ConsentDialog::title(const QList<PermissionKind>& kinds)
{
    if (kinds.size() == 1)
        return title(kinds.front());
    // Microphone and speech together share one title, in either order. An empty list falls through
    // to the microphone's title.
    if (kinds.contains(PermissionKind::microphone) && kinds.contains(PermissionKind::speech))
        return QStringLiteral("Allow Parlomatic to use the microphone and recognise speech?");
    return title(kinds.value(0, PermissionKind::microphone));
}

QString ConsentDialog::explanation(const QList<PermissionKind>& kinds)
{
    QStringList paragraphs;
    for (const PermissionKind kind : kinds)
        paragraphs << explanation(kind);
    return paragraphs.join(QStringLiteral("\n\n"));
}

void ConsentDialog::ask(const QList<PermissionKind>& kinds, std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Parlomatic"), title(kinds));
    box->setObjectName(QStringLiteral("parlomatic-consent"));
    chrome::styleDialog(box);
    box->setInformativeText(explanation(kinds));
    box->setTextFormat(Qt::PlainText);
    QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Don't Allow"), QMessageBox::RejectRole);
    box->setDefaultButton(allow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes before the deletion, so the box can still be asked which button was used.
    // Escape and the window's close button count as a refusal, because the clicked button is then
    // not Allow.
    QObject::connect(box, &QMessageBox::finished, box,
        [box, allow, answer = std::move(answer)](int) { answer(box->clickedButton() == allow); });
    // open() returns at once, so the answer arrives after ask() has ended.
    box->open();
    box->raise();
    box->activateWindow();
}

} // namespace pm
