/*
 * Sends finished log lines to stderr and to a rotating file, and reads that file back as entries.
 * One process-wide sink holds the state: a line first passes a level check that takes no mutex,
 * then is written with the mutex held, opening or rotating the file as needed. Reading holds the
 * same mutex, so no rotation by this process can move a file between two reads.
 */
#include "base/LogLine.h"
#include "base/LogQuery.h"
#include "base/Logger.h"
#include "base/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace pm {

namespace {

// One sink for the whole process. The speech engine and the audio thread log
// too, so every field behind the mutex is only touched with it held.
struct Sink {
    // The methods below do not lock; their callers do. The mutex is not recursive, so code holding
    // it must not log through Logger or call a LogStore function that locks, or the thread would
    // wait for itself.
    QMutex mutex;
    // Kept apart from an empty path, which is a valid choice and means no file.
    bool pathChosen = false;
    QString path;
    QFile file;
    // Length of the open file, taken when it is opened and added to by write, so the rotation test
    // needs no file query for each line.
    qint64 size = 0;
    bool toStderr = true;
    qint64 maxBytes = 1024 * 1024;
    int keepFiles = 3;
    // Read without the mutex: a line below both is dropped before it is built.
    std::atomic<int> fileLevel{static_cast<int>(LogStore::defaultFileLevel())};
    std::atomic<int> stderrLevel{static_cast<int>(LogStore::defaultStderrLevel)};

    // Does not look at toStderr, so a line can pass this test and still go nowhere: a notice does
    // when the file takes errors only and stderr is off. write makes the exact decision.
    int lowestLevel() const { return std::min(fileLevel.load(), stderrLevel.load()); }

    const QString& currentPath()
    {
        if (!pathChosen) {
            path = Paths::logFile();
            pathChosen = true;
        }
        return path;
    }

    // A higher number means an older file.
    static QString rotated(const QString& base, int n) { return base + QLatin1Char('.') + QString::number(n); }

    bool ensureOpen()
    {
        // The file stays open between writes, and an open one is taken to be the right one.
        // Whoever changes the path must close it first.
        if (file.isOpen())
            return true;
        const QString& target = currentPath();
        if (target.isEmpty())
            return false;
        Paths::ensureFolder(QFileInfo(target).absolutePath());
        file.setFileName(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        // The log names the user's phrases' apps and folders: for them alone,
        // as every other file of the program is.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // An earlier run may have left text in the file, which counts towards the limit too.
        size = file.size();
        return true;
    }

    void rotate()
    {
        // Closed first, so that the next ensureOpen starts a new file under the old name.
        file.close();
        if (keepFiles <= 0) {
            QFile::remove(path);
            return;
        }
        // QFile::rename does not overwrite, so the last place must be empty before the files move
        // up.
        QFile::remove(rotated(path, keepFiles));
        // Runs from high to low so that each target name has just been freed. With keepFiles 3, .3
        // is removed, .2 becomes .3, .1 becomes .2, and the current file becomes .1.
        for (int n = keepFiles - 1; n >= 1; --n)
            QFile::rename(rotated(path, n), rotated(path, n + 1));
        QFile::rename(path, rotated(path, 1));
    }

    void write(LogLevel level, const QByteArray& bytes)
    {
        if (toStderr && static_cast<int>(level) >= stderrLevel.load()) {
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            std::fflush(stderr);
        }
        if (static_cast<int>(level) < fileLevel.load() || !ensureOpen())
            return;
        // Rotate before a line would push the file past the limit, so no
        // file grows beyond it unless a single line does.
        if (size > 0 && size + bytes.size() > maxBytes) {
            // rotate leaves the file closed; opening it again also sets size anew.
            rotate();
            if (!ensureOpen())
                return;
        }
        if (file.write(bytes) == bytes.size())
            size += bytes.size();
        // readFile opens the file separately and would miss lines still held in this object's
        // buffer.
        file.flush();
    }

    void close()
    {
        file.close();
        size = 0;
    }
};

Sink& sink()
{
    // Never destroyed: threads may still log while the process exits.
    static Sink* instance = new Sink;
    return *instance;
}

// Every parsable line of one file, in file order; a missing file has none.
Result<QList<LogEntry>> readFile(const QString& fileName)
{
    QList<LogEntry> entries;
    QFile file(fileName);
    if (!file.exists())
        return entries;
    if (!file.open(QIODevice::ReadOnly))
        return Result<QList<LogEntry>>::failure(
            QStringLiteral("cannot read %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString()));
    const QByteArray data = file.readAll();
    for (const QByteArray& raw : data.split('\n')) {
        if (raw.isEmpty())
            continue;
        // Lines that do not parse are passed over, so one damaged line does not cost the rest of
        // the file.
        if (auto entry = logline::parse(QString::fromUtf8(raw)))
            entries.append(std::move(*entry));
    }
    return entries;
}

// Treats a file that cannot be read as empty. The prefix is plain text: "parlomatic" takes
// "parlomaticx" too, unlike isUnder.
QList<LogEntry> readEntries(const QString& fileName, const QString& subsystemPrefix)
{
    auto all = readFile(fileName);
    if (!all)
        return {};
    QList<LogEntry> entries;
    for (LogEntry& entry : all.value())
        if (entry.subsystem.startsWith(subsystemPrefix))
            entries.append(std::move(entry));
    return entries;
}

bool isUnder(const QString& subsystem, const QStringList& roots)
{
    return std::any_of(roots.begin(), roots.end(), [&subsystem](const QString& root) {
        // The length test comes before at(), which needs an index inside the string.
        return subsystem == root
            || (subsystem.size() > root.size() && subsystem.startsWith(root) && subsystem.at(root.size()) == u'.');
    });
}

} // namespace

namespace detail {

bool logLevelEnabled(LogLevel level) { return static_cast<int>(level) >= sink().lowestLevel(); }

void writeLogLine(LogLevel level, const QString& line)
{
    // Converted before locking, so that other threads wait only for the write itself.
    const QByteArray bytes = line.toUtf8() + '\n';
    Sink& s = sink();
    QMutexLocker lock(&s.mutex);
    s.write(level, bytes);
}

} // namespace detail

QList<LogEntry> LogStore::recent(int count, const QString& subsystemPrefix)
{
    if (count <= 0)
        return {};
    Sink& s = sink();
    QMutexLocker lock(&s.mutex);
    const QString base = s.currentPath();
    if (base.isEmpty())
        return {};
    QList<LogEntry> entries;
    // The highest number holds the oldest lines, so counting down and adding the current file last
    // gives oldest first. The surplus is then cut from the front.
    for (int n = s.keepFiles; n >= 1; --n)
        entries += readEntries(Sink::rotated(base, n), subsystemPrefix);
    entries += readEntries(base, subsystemPrefix);
    if (entries.size() > count)
        entries.remove(0, entries.size() - count);
    return entries;
}

Result<QList<LogEntry>> recentLogEntriesUnder(int count, const QDateTime& since, const QStringList& roots)
{
    using Answer = Result<QList<LogEntry>>;
    Sink& s = sink();
    QMutexLocker lock(&s.mutex);
    const QString base = s.currentPath();
    // Tested before count, so a store without a file is a failure even when no entries are asked
    // for.
    if (base.isEmpty())
        return Answer::failure(QStringLiteral("the log file is turned off"));
    QList<LogEntry> entries;
    if (count <= 0)
        return entries;
    // Oldest file first, so the entries come out in the order they were written.
    for (int n = s.keepFiles; n >= 0; --n) {
        auto file = readFile(n == 0 ? base : Sink::rotated(base, n));
        // One unreadable file fails the whole answer, since the entries would otherwise have a gap
        // nobody is told about.
        if (!file)
            return Answer::failure(file.error());
        for (LogEntry& entry : file.value()) {
            if (!isUnder(entry.subsystem, roots))
                continue;
            const QDateTime written = QDateTime::fromString(entry.time, Qt::ISODateWithMs);
            if (written.isValid() && written >= since)
                entries.append(std::move(entry));
        }
    }
    // Cut after filtering, so count applies to matching entries and not to lines read.
    if (entries.size() > count)
        entries.remove(0, entries.size() - count);
    return entries;
}

void LogStore::setFilePath(const QString& path)
{
    Sink& s = sink();
    QMutexLocker lock(&s.mutex);
    // Must come before the next write, or ensureOpen would go on using the file of the old path.
    s.close();
    s.path = path;
    s.pathChosen = true;
}

QString LogStore::filePath()
{
    Sink& s = sink();
    QMutexLocker lock(&s.mutex);
    return s.currentPath();
}

void LogStore::setStderrEnabled(bool enabled)
{
    Sink& s = sink();
    QMutexLocker lock(&s.mutex);
    s.toStderr = enabled;
}

// The levels are atomic, so this needs no lock.
void LogStore::setMinimumLevel(LogLevel level) { sink().fileLevel.store(static_cast<int>(level)); }

void LogStore::setStderrMinimumLevel(LogLevel level) { sink().stderrLevel.store(static_cast<int>(level)); }

LogLevel LogStore::defaultFileLevel()
{
    const QByteArray debug = qgetenv("PARLOMATIC_DEBUG");
    // An unset variable and an empty one both read as empty here.
    return debug.isEmpty() || debug == "0" ? LogLevel::info : LogLevel::debug;
}

void LogStore::useDefaultLevels()
{
    setMinimumLevel(defaultFileLevel());
    setStderrMinimumLevel(defaultStderrLevel);
}

void LogStore::setRotation(qint64 maxBytes, int keepFiles)
{
    Sink& s = sink();
    QMutexLocker lock(&s.mutex);
    // Takes effect at the next write or read. Going from 3 kept files to 1 leaves .2 and .3 on
    // disk, but they are no longer read.
    s.maxBytes = maxBytes;
    s.keepFiles = keepFiles;
}

// These names are part of the file format: levelFromName compares against them, so changing one
// makes lines already written unreadable to parse.
QString LogStore::levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("debug");
    case LogLevel::info:
        return QStringLiteral("info");
    case LogLevel::notice:
        return QStringLiteral("notice");
    case LogLevel::error:
        return QStringLiteral("error");
    case LogLevel::fault:
        return QStringLiteral("fault");
    }
    return QStringLiteral("unknown");
}

} // namespace pm
