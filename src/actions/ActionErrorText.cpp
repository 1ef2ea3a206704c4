#include "actions/ActionErrorText.h"

#include <optional>

namespace pm {
namespace {

bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return c != U' ';
    default:
        return false;
    }
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// The escape of one scalar, or none for one shown as it is. `afterEscape`:
// what precedes it in the output is a quotation mark or an escape, on which
// a combining mark would sit instead of on a character of the text.
std::optional<QString> escape(char32_t c, bool afterEscape)
{
    switch (c) {
    case U'\\':
        return QStringLiteral("\\\\");
    case U'"':
        return QStringLiteral("\\\"");
    case U'\'':
        return QStringLiteral("\\'");
    case U'\0':
        return QStringLiteral("\\0");
    case U'\t':
        return QStringLiteral("\\t");
    case U'\n':
        return QStringLiteral("\\n");
    case U'\r':
        return QStringLiteral("\\r");
    default:
        break;
    }
    if (isHidden(c) || (afterEscape && isMark(c)))
        return QStringLiteral("\\u{%1}").arg(
            QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(2, QLatin1Char('0')));
    return std::nullopt;
}

QString quoted(const QString& s)
{
    QString out = QStringLiteral("\"");
    bool afterEscape = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar unit = s.at(i);
        char32_t c = unit.unicode();
        // A lone surrogate is escaped by its own value.
        if (unit.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, s.at(++i));
        const std::optional<QString> escaped = escape(c, afterEscape);
        afterEscape = escaped.has_value();
        out += escaped ? *escaped : QString::fromUcs4(&c, 1);
    }
    return out + QLatin1Char('"');
}

} // namespace

QString describe(const ActionError& error)
{
    if (const auto* e = error.as<action_errors::AppNotInstalled>())
        return QStringLiteral("appNotInstalled(bundleID: %1)").arg(quoted(e->bundleID));
    if (const auto* e = error.as<action_errors::LaunchTimeout>())
        return QStringLiteral("launchTimeout(bundleID: %1)").arg(quoted(e->bundleID));
    if (const auto* e = error.as<action_errors::Unknown>())
        return QStringLiteral("unknown(%1)").arg(quoted(e->message));
    return QStringLiteral("postEventDenied");
}

QString describe(const ActionResult& result)
{
    return result.error ? QStringLiteral("failure(%1)").arg(describe(*result.error)) : QStringLiteral("success");
}

} // namespace pm
