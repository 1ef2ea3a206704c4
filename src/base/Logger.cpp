/*
 * Turns a log call into one finished line, stamped with the UTC time, and hands it to the shared
 * sink.
 */
#include "base/Logger.h"

#include "base/LogLine.h"

#include <QDateTime>

namespace pm {

Logger::Logger(QString subsystem, QString category) : m_subsystem(std::move(subsystem)), m_category(std::move(category))
{
}

void Logger::log(LogLevel level, const QString& format, std::initializer_list<LogArg> args) const
{
    // Saves building a line that neither output would take.
    if (!detail::logLevelEnabled(level))
        return;
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    detail::writeLogLine(
        level, logline::compose(time, level, m_subsystem, m_category, logline::substitute(format, args)));
}

} // namespace pm
