#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <initializer_list>

namespace pm {

enum class LogLevel { debug, info, notice, error, fault };

// One argument of a log line; private ones are written as "<private>".
struct LogArg {
    QString text;
    bool isPublic;
};
inline LogArg pub(const QString& s) { return {s, true}; }
inline LogArg pub(const char* s) { return {QString::fromUtf8(s), true}; }
inline LogArg pub(bool b) { return {b ? QStringLiteral("true") : QStringLiteral("false"), true}; }
// Every integer type (qsizetype, unsigned, ...); bool takes the overload above.
template <std::integral T>
inline LogArg pub(T v)
{
    return {QString::number(v), true};
}
inline LogArg pub(double v) { return {QString::number(v, 'f', 6), true}; }
inline LogArg priv(const QString& s) { return {s, false}; }

// A logger for one subsystem and category. Messages use %1, %2, ... for
// their arguments. Thread-safe.
class Logger {
public:
    Logger(QString subsystem, QString category);

    void log(LogLevel level, const QString& format, std::initializer_list<LogArg> args = {}) const;
    void debug(const QString& format, std::initializer_list<LogArg> args = {}) const
    {
        log(LogLevel::debug, format, args);
    }
    void info(const QString& format, std::initializer_list<LogArg> args = {}) const
    {
        log(LogLevel::info, format, args);
    }
    void notice(const QString& format, std::initializer_list<LogArg> args = {}) const
    {
        log(LogLevel::notice, format, args);
    }
    void error(const QString& format, std::initializer_list<LogArg> args = {}) const
    {
        log(LogLevel::error, format, args);
    }
    void fault(const QString& format, std::initializer_list<LogArg> args = {}) const
    {
        log(LogLevel::fault, format, args);
    }

    const QString& subsystem() const { return m_subsystem; }
    const QString& category() const { return m_category; }

private:
    QString m_subsystem;
    QString m_category;
};

struct LogEntry {
    QString time; // ISO-8601 UTC with milliseconds
    LogLevel level;
    QString subsystem;
    QString category;
    QString message; // private values already replaced
    QString line; // the whole line as written
};

// The process-wide sink: a rotating file in the product folder plus stderr.
// The file takes info and above, debug too when PARLOMATIC_DEBUG is set (to
// anything but 0); stderr takes notices (the warnings), errors and faults.
// The feedback form reads the file back. Lines look like
// "2024-05-01T12:00:00.123Z info parlomatic.matcher/decision: message", with
// backslashes and line breaks of the message escaped so each entry is one line.
class LogStore {
public:
    // Newest `count` entries whose subsystem starts with `subsystemPrefix`,
    // oldest first. Reads the rotating files, so earlier runs count too.
    static QList<LogEntry> recent(int count, const QString& subsystemPrefix = {});
    // Where lines go; empty disables the file (stderr only). Default:
    // Paths::logFile(), resolved on first use; the folder is made on first write.
    static void setFilePath(const QString& path);
    static QString filePath();
    static void setStderrEnabled(bool enabled);
    // Lowest level written to the file.
    static void setMinimumLevel(LogLevel level);
    // Lowest level written to stderr, when stderr is enabled.
    static void setStderrMinimumLevel(LogLevel level);
    static constexpr LogLevel defaultStderrLevel = LogLevel::notice;
    // From the environment: debug with PARLOMATIC_DEBUG, else info.
    static LogLevel defaultFileLevel();
    // Back to the levels a process starts with, the environment read again.
    static void useDefaultLevels();
    // Rotation: when the file passes maxBytes it moves to .1 (and .1 to .2 ...).
    static void setRotation(qint64 maxBytes, int keepFiles);
    static QString levelName(LogLevel level);
};

} // namespace pm
