/*
 * Reduces text to a form in which case, punctuation and spacing no longer matter, and splits that
 * form into words.
 */
#include "core/TextNormalizer.h"

#include <QChar>

namespace pm::TextNormalizer {
namespace {

bool isAlphanumeric(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    // Marks count as part of a word, so a decomposed accent does not split it in two.
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString normalize(const QString& text)
{
    // QString::toLower applies the full lower-case mappings without locale or
    // context rules (a final capital sigma becomes the medial small sigma).
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingSpace = false;
    const auto scalars = lower.toUcs4();
    for (char32_t c : scalars) {
        if (!isAlphanumeric(c)) {
            // A separator only notes that a space is due; the next kept character writes it.
            // Leading and trailing separators thus leave nothing, and a run leaves one space: "
            // Hi, Bob!" becomes "hi bob".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out.append(QLatin1Char(' '));
            pendingSpace = false;
        }
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return out;
}

QStringList tokens(const QString& text)
{
    const QString n = normalize(text);
    // Splitting an empty string would give one empty word, not an empty list.
    if (n.isEmpty())
        return {};
    return n.split(QLatin1Char(' '));
}

} // namespace pm::TextNormalizer
