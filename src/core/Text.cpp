/*
 * Compares texts by canonical equivalence and counts user-perceived characters.
 */
#include "core/Text.h"

#include <QTextBoundaryFinder>

namespace pm {

bool textEquals(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    // Composed form makes "e" plus a combining acute equal to "é"; upper and lower case stay
    // different.
    return a.toString().normalized(QString::NormalizationForm_C)
        == b.toString().normalized(QString::NormalizationForm_C);
}

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace pm
