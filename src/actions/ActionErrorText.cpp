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
// `quoting`: the text goes between quotation marks, so those and the
// backslash are escaped too.
std::optional<QString> escape(char32_t c, bool afterEscape, bool quoting)
{
    if (quoting) {
        switch (c) {
        case U'\\':
            return QStringLiteral("\\\\");
        case U'"':
            return QStringLiteral("\\\"");
        case U'\'':
            return QStringLiteral("\\'");
        default:
            break;
        }
    }
    switch (c) {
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

// `afterEscape` at the start: what comes before the text is a quotation mark,
// or nothing, and a mark there would sit on no character of the text.
QString escaped(const QString& s, bool quoting)
{
    QString out;
    bool afterEscape = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar unit = s.at(i);
        char32_t c = unit.unicode();
        // A lone surrogate is escaped by its own value.
        if (unit.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, s.at(++i));
        const std::optional<QString> code = escape(c, afterEscape, quoting);
        afterEscape = code.has_value();
        out += code ? *code : QString::fromUcs4(&c, 1);
    }
    return out;
}

QString quoted(const QString& s) { return QLatin1Char('"') + escaped(s, true) + QLatin1Char('"'); }

QString named(const QString& s) { return QStringLiteral("“") + escaped(s, false) + QStringLiteral("”"); }

} // namespace

QString describe(const ActionError& error)
{
    if (const auto* e = error.as<action_errors::AppNotInstalled>())
        return QStringLiteral("appNotInstalled(bundleID: %1)").arg(quoted(e->bundleID));
    if (const auto* e = error.as<action_errors::LaunchTimeout>())
        return QStringLiteral("launchTimeout(bundleID: %1)").arg(quoted(e->bundleID));
    if (const auto* e = error.as<action_errors::Unknown>())
        return QStringLiteral("unknown(%1)").arg(quoted(e->message));
    const auto& denied = std::get<action_errors::PostEventDenied>(error.value);
    return denied.reason.isEmpty() ? QStringLiteral("postEventDenied")
                                   : QStringLiteral("postEventDenied(reason: %1)").arg(quoted(denied.reason));
}

QString userText(const ActionError& error)
{
    if (const auto* e = error.as<action_errors::AppNotInstalled>())
        return QStringLiteral("no application %1 is installed.").arg(named(e->bundleID));
    if (const auto* e = error.as<action_errors::LaunchTimeout>())
        return QStringLiteral("%1 did not start in time.").arg(named(e->bundleID));
    if (const auto* e = error.as<action_errors::Unknown>())
        return escaped(e->message, false);
    const auto& denied = std::get<action_errors::PostEventDenied>(error.value);
    if (!denied.reason.isEmpty())
        return QStringLiteral("%1 (see Settings → Permissions).").arg(escaped(denied.reason, false));
    return QStringLiteral("keys cannot be sent until Accessibility is granted (Settings → Permissions).");
}

QString describe(const ActionResult& result)
{
    return result.error ? QStringLiteral("failure(%1)").arg(describe(*result.error)) : QStringLiteral("success");
}

} // namespace pm
