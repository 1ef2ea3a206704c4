#pragma once

#include <QString>
#include <QStringView>

namespace pm {

// Texts in the model compare by Unicode canonical equivalence: a composed
// accent equals the same accent decomposed.
bool textEquals(QStringView a, QStringView b);

// User-perceived characters (grapheme clusters), used wherever a trigger's
// length decides something.
qsizetype graphemeCount(const QString& text);

} // namespace pm
