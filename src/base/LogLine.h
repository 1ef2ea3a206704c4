#pragma once

#include "base/Logger.h"

#include <optional>

// The text form of a log line, shared by the writer and the reader. Internal
// to the platform library.
namespace pm::logline {

// Replaces %1, %2, ... in one pass: text brought in by an argument is never
// scanned again. Private arguments become "<private>"; a number with no
// argument stays as written.
QString substitute(const QString& format, std::initializer_list<LogArg> args);

// One entry per line: backslash, line feed and carriage return are escaped.
QString escape(const QString& text);
QString unescape(const QString& text);

// "<time> <level> <subsystem>/<category>: <message>", escaped.
QString compose(
    const QString& time, LogLevel level, const QString& subsystem, const QString& category, const QString& message);
std::optional<LogEntry> parse(const QString& line);
std::optional<LogLevel> levelFromName(const QString& name);

} // namespace pm::logline

namespace pm::detail {

bool logLevelEnabled(LogLevel level);
void writeLogLine(LogLevel level, const QString& line);

} // namespace pm::detail
