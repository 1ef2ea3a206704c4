/*
 * Turns the log entries of the hour before a given time into plain text: recentLogs asks the
 * source passed to it, writes each entry through excerptLine, and gives a failed read back as
 * text, so its caller has no error to handle.
 */
#include "feedback/LogExcerpt.h"

#include "base/AppLog.h"
#include "base/LogQuery.h"

#include <QStringList>

namespace pm {

LogSource programLogSource()
{
    return
        [](int count, const QDateTime& since) { return recentLogEntriesUnder(count, since, appLog::programRoots()); };
}

QString excerptLine(const LogEntry& entry)
{
    // An entry's time is moved to UTC and loses its milliseconds: 15:05:09.731+01:00 is written as
    // 14:05:09Z.
    QDateTime written = QDateTime::fromString(entry.time, Qt::ISODateWithMs).toUTC();
    const QTime t = written.time();
    written.setTime(QTime(t.hour(), t.minute(), t.second()));
    return written.toString(Qt::ISODate) + QStringLiteral(" [") + entry.subsystem + QLatin1Char('/') + entry.category
        + QStringLiteral("] ") + entry.message;
}

QString recentLogs(int count, const LogSource& source, const QDateTime& now)
{
    const auto entries
        = source ? source(count, now.addSecs(-3600)) : Result<QList<LogEntry>>::failure(QStringLiteral("no log store"));
    if (!entries)
        return QStringLiteral("(failed to read logs: ") + entries.error() + QLatin1Char(')');
    QStringList lines;
    lines.reserve(entries->size());
    for (const LogEntry& entry : entries.value())
        lines << excerptLine(entry);
    return lines.join(QLatin1Char('\n'));
}

} // namespace pm
