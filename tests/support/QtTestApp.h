#pragma once

#include "base/Logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace pm::test {

// Log lines of the code under test go to a file of the test's own.
inline void quietLogs()
{
    static QTemporaryDir dir;
    static const bool once = [] {
        LogStore::setFilePath(dir.filePath(QStringLiteral("test.log")));
        LogStore::setStderrEnabled(false);
        return true;
    }();
    (void)once;
}

// One QCoreApplication for the whole test program, made on first use.
inline void ensureQtApp()
{
    quietLogs();
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "actions_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Runs the event loop until `done` answers true or the generous limit passes;
// the limit only stops a broken test from hanging, nothing is timed by it.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 20'000)
{
    QDeadlineTimer limit(limitMs);
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

template <typename T>
bool spinUntilFinished(const QFuture<T>& f, int limitMs = 20'000)
{
    return spinUntil([&] { return f.isFinished(); }, limitMs);
}

} // namespace pm::test
