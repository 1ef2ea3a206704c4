#pragma once

#include <QPalette>
#include <QString>

#include <functional>

class QAbstractScrollArea;
class QMenu;
class QWidget;

namespace pm::chrome {

// Qt's own controls in the settings look. The windows paint their own
// components; what Qt draws for them (scroll bars, menus, the dialogs it
// builds itself: file dialogs, questions) would otherwise come out in the
// light default on the dark windows.

// The settings palette in Qt's roles.
QPalette palette();
// Rules for the thin scroll bar of the phrase list and for menus: a raised
// panel with a hairline border, the accent-soft highlight, a tick in the
// accent, and scrolling when a menu is given a maximum height.
QString styleSheet();

// The scroll bars of `area` in the phrase list's look.
void styleScrollBars(QAbstractScrollArea* area);
// A menu: the rules above and the palette.
void styleMenu(QMenu* menu);
// A dialog Qt draws itself (a file dialog, a question) and everything in it:
// the palette alone, which its controls follow. A style sheet on the dialog
// would keep the palette from its children.
void styleDialog(QWidget* dialog);

// A window that asks for no minimise button, which some window managers
// (openbox) offer anyway: minimised, it comes straight back, so that it is
// never lost where no taskbar shows it. `restored`, when given, brings it
// back instead (and may say so).
void restoreWhenMinimised(QWidget* window, std::function<void()> restored = {});

} // namespace pm::chrome
