#pragma once

#include <QPalette>
#include <QString>

class QAbstractScrollArea;
class QWidget;

namespace pm::chrome {

// Qt's own controls in the settings look. The windows paint their own
// components; what Qt draws for them (scroll bars, menus, the dialogs it
// builds itself: file dialogs, questions) would otherwise come out in the
// light default on the dark windows.

// The settings palette in Qt's roles.
QPalette palette();
// Rules for the thin scroll bar of the phrase list and for menus (the items,
// the hovered item, separators, disabled items).
QString styleSheet();

// The scroll bars of `area` in the phrase list's look.
void styleScrollBars(QAbstractScrollArea* area);
// A window Qt draws itself (a dialog, a menu) and everything in it, with the
// palette and the rules above.
void styleWindow(QWidget* window);

} // namespace pm::chrome
