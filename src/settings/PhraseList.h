#pragma once

#include "core/Phrase.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace pm {

// The phrases page's logic on plain values.
namespace phraseList {

// The search text as matched: spaces and tabs (every space character, the
// no-break space included, not line breaks) off both ends, lower-cased.
QString query(const QString& search);
// The phrases, in their order, whose trigger lower-cased holds the query;
// all of them for an empty query.
QList<Phrase> filtered(const QList<Phrase>& phrases, const QString& search);
// "1 phrase · on-device", "0 phrases · on-device", ...
QString countLine(qsizetype count);
// The no-match message quoting the search exactly as typed.
QString noMatchMessage(const QString& search);
// The phrase the Add button opens the editor on.
Phrase newPhrase(const QDateTime& now);

// What a row's icon shows: the application's icon of `bundleID` when there is
// one (with `symbol` "app" for when it is not installed), else the symbol tile.
struct RowIcon {
    QString bundleID;
    QString symbol;
    friend bool operator==(const RowIcon&, const RowIcon&) = default;
};
RowIcon rowIcon(const Action& action);
// The row's chips: the cooldown ("2.0s") and, for a macro only, "3 steps".
QStringList chipTexts(const Phrase& phrase);
// The delete confirmation's message.
QString deleteMessage(const QString& trigger);

} // namespace phraseList
} // namespace pm
