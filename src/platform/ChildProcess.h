#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace pm {

// One command run as a child process: the program and its arguments as a
// list, so nothing in them is ever read by a shell.
struct ChildProcessRequest {
    // An absolute path, or a bare command name looked up on searchPath when
    // the child starts (a missing command is notStarted, naming it).
    QString program;
    QStringList arguments;
    QString searchPath; // colon-separated folders; empty: the current PATH
    std::chrono::milliseconds timeout{30'000};
    // At the time-out everything the child started is killed, also what left
    // its process group or session, or was left behind by a parent that
    // exited; the outcome still comes with the child's own exit. A launcher
    // that may stay in the foreground (xdg-open) is instead left running,
    // its pipes still drained and its exit still collected.
    bool killAtTimeout = true;
    // Bytes kept of each output stream, the last ones written; the rest is
    // read and dropped, so a child that writes without end never blocks on
    // a full pipe.
    qsizetype keepBytes = 1 << 20;
};

struct ChildProcessOutcome {
    enum class Ending { exited, signalled, timedOut, leftRunning, notStarted };
    Ending ending = Ending::notStarted;
    int exitCode = -1; // when exited
    int signal = 0; // when signalled
    qint64 pid = 0; // 0 when it never started
    QByteArray standardOutput;
    QByteArray standardError;
    QString error; // when notStarted: why

    bool succeeded() const { return ending == Ending::exited && exitCode == 0; }
};

// Child processes as the action runner starts them; the host's are
// runChildProcess and startChildProcess below.
class ChildProcesses {
public:
    virtual ~ChildProcesses() = default;
    virtual ChildProcessOutcome run(const ChildProcessRequest& request) = 0;
    virtual QFuture<ChildProcessOutcome> start(ChildProcessRequest request) = 0;
};

std::shared_ptr<ChildProcesses> makeChildProcesses();

// Runs the child and blocks the calling thread until it ends or times out.
// The child starts in a process group of its own with standard input on
// /dev/null; both output pipes are drained while it runs. Nothing but what
// the child started is ever killed.
ChildProcessOutcome runChildProcess(const ChildProcessRequest& request);

// The same on a thread of its own: the caller never waits. Attach the
// continuation with QFuture::then(context, ...) to get it on the caller's thread.
QFuture<ChildProcessOutcome> startChildProcess(ChildProcessRequest request);

// The first executable regular file named `name` in the folders of
// `searchPath` (colon-separated, as PATH). A name holding "/" is never looked
// up. Empty when none is found.
QString findExecutable(const QString& name, const QString& searchPath);
// The same on the process's current PATH.
QString findExecutable(const QString& name);

} // namespace pm
