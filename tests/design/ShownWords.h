#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pm::test {

// Every text under `root` that the user sees or hears: the texts of visible
// text views, buttons and fields, fields' placeholders, tooltips, and the
// names and descriptions of the accessible tree.
QStringList shownTexts(QWidget* root);

// The texts that use a word of the original host that is false here (its
// assistant, file manager, notch, menu bar, spaces, built-in screen, touch
// words, its system sounds' names, its preference and log keys), each with
// the word it uses.
QStringList otherHostWords(const QStringList& texts);

} // namespace pm::test
