/*
 * Builds the text of log lines and reads it back. compose escapes the free text parts and joins
 * them with fixed separators; parse looks for those separators from left to right and then undoes
 * the escaping. Filling in the arguments is a separate step that comes before compose.
 */
#include "base/LogLine.h"

#include <QDateTime>

namespace pm::logline {

namespace {

const QString kPrivate = QStringLiteral("<private>");

// Gives -1 past the end as well as for a non-digit, so substitute can look two places ahead
// without its own bounds checks.
int digitAt(const QString& s, qsizetype i)
{
    if (i >= s.size())
        return -1;
    const QChar c = s.at(i);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}

} // namespace

QString substitute(const QString& format, std::initializer_list<LogArg> args)
{
    const auto count = static_cast<int>(args.size());
    // Argument numbers start at 1, and the caller must have checked the range: 0 would point
    // before the list.
    const auto argText = [&](int number) -> const QString& {
        const LogArg& arg = *(args.begin() + (number - 1));
        return arg.isPublic ? arg.text : kPrivate;
    };
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size();) {
        const int first = format.at(i) == QLatin1Char('%') ? digitAt(format, i + 1) : -1;
        if (first >= 0) {
            // Two digits when such an argument exists (%12), else one (%1 followed by "2").
            const int second = digitAt(format, i + 2);
            // With 3 arguments, %12 fails this test and becomes the first argument followed by
            // "2". %01 passes it and gives argument 1.
            if (second >= 0 && first * 10 + second >= 1 && first * 10 + second <= count) {
                out += argText(first * 10 + second);
                i += 3;
                continue;
            }
            if (first >= 1 && first <= count) {
                out += argText(first);
                i += 2;
                continue;
            }
        }
        // A percent sign with no matching argument ends up here too: it is copied alone, and its
        // digits follow as plain text.
        out += format.at(i);
        ++i;
    }
    return out;
}

QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Without this case a typed backslash followed by "n" would read back as a line break.
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone backslash at the very end has nothing to pair with and is kept.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

QString compose(
    const QString& time, LogLevel level, const QString& subsystem, const QString& category, const QString& message)
{
    return time + QLatin1Char(' ') + LogStore::levelName(level) + QLatin1Char(' ') + escape(subsystem)
        + QLatin1Char('/') + escape(category) + QLatin1String(": ") + escape(message);
}

std::optional<LogLevel> levelFromName(const QString& name)
{
    for (const LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::notice, LogLevel::error, LogLevel::fault})
        if (LogStore::levelName(level) == name)
            return level;
    return std::nullopt;
}

std::optional<LogEntry> parse(const QString& line)
{
    // Each search starts behind the last hit and a miss is handed on as -1, so the one test of
    // originEnd covers all three. The first ": " after the level ends the origin: a message may
    // contain ": ", but a subsystem or category must not.
    const qsizetype timeEnd = line.indexOf(QLatin1Char(' '));
    const qsizetype levelEnd = timeEnd < 0 ? -1 : line.indexOf(QLatin1Char(' '), timeEnd + 1);
    const qsizetype originEnd = levelEnd < 0 ? -1 : line.indexOf(QLatin1String(": "), levelEnd + 1);
    if (originEnd < 0)
        return std::nullopt;
    const QString origin = line.mid(levelEnd + 1, originEnd - levelEnd - 1);
    // The first slash splits the origin, so a category may contain one but a subsystem may not.
    const qsizetype slash = origin.indexOf(QLatin1Char('/'));
    const auto level = levelFromName(line.mid(timeEnd + 1, levelEnd - timeEnd - 1));
    const QString time = line.left(timeEnd);
    if (slash < 0 || !level || !QDateTime::fromString(time, Qt::ISODateWithMs).isValid())
        return std::nullopt;
    return LogEntry{time, *level, unescape(origin.left(slash)), unescape(origin.mid(slash + 1)),
        unescape(line.mid(originEnd + 2)), line};
}

} // namespace pm::logline
