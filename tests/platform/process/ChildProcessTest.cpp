/*
 * Runs real shell scripts and small tools through the child process runner and checks the outcome:
 * how the child ended, its exit code or signal, its PID and what it wrote. Many tests go through
 * sh(), which passes a script and its arguments to /bin/sh. The time-out tests have the script
 * report the PID of a process it started, then poll until that process is gone. The last tests
 * cover the asynchronous start and the lookup of a command name on a search path.
 */
#include "platform/ChildProcess.h"
#include "support/ProcessGone.h"
#include "support/QtTestApp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace pm {
namespace {

using Ending = ChildProcessOutcome::Ending;

// The word sh after the script becomes $0, so the first entry of extra is $1 in the script.
// Without it the first extra argument would be taken for $0 and missing from "$@".
ChildProcessOutcome sh(const QString& script, std::chrono::milliseconds timeout = 20s, QStringList extra = {})
{
    ChildProcessRequest r;
    r.program = QStringLiteral("/bin/sh");
    r.arguments = QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + extra;
    r.timeout = timeout;
    return runChildProcess(r);
}

TEST(ChildProcess, ReportsExitCodeAndBothStreams)
{
    const auto out = sh(QStringLiteral("echo out; echo err >&2; exit 3"));
    EXPECT_EQ(out.ending, Ending::exited);
    EXPECT_EQ(out.exitCode, 3);
    EXPECT_EQ(out.standardOutput, "out\n");
    EXPECT_EQ(out.standardError, "err\n");
    EXPECT_FALSE(out.succeeded());
    EXPECT_TRUE(sh(QStringLiteral("true")).succeeded());
}

TEST(ChildProcess, ReportsTheSignalThatEndedTheChild)
{
    // $$ is the shell's own PID, so it ends by the signal and never reaches an exit status.
    const auto out = sh(QStringLiteral("kill -TERM $$"));
    EXPECT_EQ(out.ending, Ending::signalled);
    EXPECT_EQ(out.signal, SIGTERM);
}

TEST(ChildProcess, ArgumentsReachTheChildVerbatim)
{
    // Each entry would change if a shell parsed it again: split at the space, stripped of quotes,
    // or run as a command. The last one checks that non-ASCII text arrives as UTF-8.
    const QStringList args{QStringLiteral("two words"), QStringLiteral("it's \"quoted\""), QStringLiteral("a;touch x"),
        QStringLiteral("$(echo no)"), QStringLiteral("`id`"), QStringLiteral("ünï")};
    // printf repeats its format for each argument, so six arguments give six lines. That is the
    // list joined by newlines plus one at the end.
    const auto out = sh(QStringLiteral("printf '%s\\n' \"$@\""), 20s, args);
    ASSERT_TRUE(out.succeeded()) << out.standardError.constData();
    EXPECT_EQ(QString::fromUtf8(out.standardOutput), args.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

TEST(ChildProcess, StandardInputIsEmpty)
{
    // cat returns only at end of input. With a standard input left open it would hang until the
    // time-out and "end" would not be printed.
    const auto out = sh(QStringLiteral("cat; echo end"));
    EXPECT_EQ(out.standardOutput, "end\n");
}

// A time-out long enough for the shell to reach its wait even on a loaded
// machine (under the sanitiser, with parallel builds): one that strikes
// earlier leaves no PID behind to check.
constexpr std::chrono::milliseconds reachesItsWait = 3s;

TEST(ChildProcess, TimeOutKillsTheWholeProcessGroup)
{
    // The shell prints the PID of a background child, then waits for it.
    const auto out = sh(QStringLiteral("sleep 60 & echo $!; wait"), reachesItsWait);
    EXPECT_EQ(out.ending, Ending::timedOut);
    // Empty or unreadable output converts to 0, which the assertion stops before it is used as a
    // PID.
    const qint64 grandchild = out.standardOutput.trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    // The direct child must already be gone when the call returns, so this is checked once,
    // without polling.
    EXPECT_TRUE(test::processIsGone(out.pid));
    // Killed with the group: the reaper may take a moment, so look until gone.
    EXPECT_TRUE(test::spinUntil([&] { return test::processIsGone(grandchild); }, 5000));
}

// Gives 0 both while the file is missing and while it exists but is still empty, so callers can
// poll until the value is positive.
qint64 pidIn(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

TEST(ChildProcess, AtTheTimeOutEverythingTheChildStartedEndsAndNothingElse)
{
    struct Case {
        const char* name;
        const char* script; // writes the PID of what should end to "$1"
        std::chrono::milliseconds timeout;
        Ending ending;
    };
    // setsid moves a process into a new session and process group, where a signal to the child's
    // group does not reach it. The exec makes sleep take over the shell that wrote $$, so the PID
    // in the file is that of the sleep itself.
    const Case cases[] = {
        {"a child that left for a session of its own",
            "setsid sh -c 'echo $$ > \"$1\"; exec sleep 60' sh \"$1\" & wait", reachesItsWait, Ending::timedOut},
        // The outcome comes when the script exits; what it left ends at the time-out.
        {"a child left behind by a script that exits at once", "sleep 60 & echo $! > \"$1\"", 2s, Ending::exited},
        {"a daemon that forked twice and left the session",
            "(setsid sh -c 'echo $$ > \"$1\"; exec sleep 60' sh \"$1\" &); exit 0", 2s, Ending::exited},
        {"a stopped child", "sleep 60 & echo $! > \"$1\"; kill -STOP $!; wait", reachesItsWait, Ending::timedOut},
    };
    // A child of this test process, as the scripts' shells are. It would die too if the clean-up
    // took every child of the caller and not just the descendants of the one that timed out.
    QProcess bystander; // ours, not the child's
    bystander.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(bystander.waitForStarted());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pid"));
        const auto out = sh(QString::fromUtf8(c.script), c.timeout, {file});
        EXPECT_EQ(out.ending, c.ending);
        qint64 left = 0;
        // A script that exits at once can return before its detached process has written the file,
        // so the PID is polled for before the process is.
        ASSERT_TRUE(test::spinUntil([&] { return (left = pidIn(file)) > 0; }));
        EXPECT_TRUE(test::spinUntil([&] { return test::processIsGone(left); }));
    }
    EXPECT_EQ(bystander.state(), QProcess::Running);
    bystander.kill();
    bystander.waitForFinished();
}

TEST(ChildProcess, ALauncherLeftRunningAtItsTimeOutKeepsRunningAndIsStillDrained)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("done"));
    // The loop sleeps 40 times for 0.02 s, at least 0.8 s in all, so it is still far from done
    // when the 100 ms time-out strikes.
    ChildProcessRequest r;
    r.program = QStringLiteral("/bin/sh");
    // Keeps writing after the time-out: with the pipes closed it would die
    // of SIGPIPE before it could leave the marker.
    r.arguments = {QStringLiteral("-c"),
        QStringLiteral(
            "i=0; while [ $i -lt 40 ]; do echo line; echo err >&2; sleep 0.02; i=$((i+1)); done; touch \"$1\""),
        QStringLiteral("sh"), marker};
    r.timeout = 100ms;
    r.killAtTimeout = false;
    const auto out = runChildProcess(r);
    EXPECT_EQ(out.ending, Ending::leftRunning);
    // The marker is touched after the last write, so its presence shows that the child lived
    // through the whole loop.
    EXPECT_TRUE(test::spinUntil([&] { return QFile::exists(marker); }, 10'000));
    EXPECT_TRUE(test::spinUntil([&] { return test::processIsGone(out.pid); }, 10'000));
}

TEST(ChildProcess, MegabytesOfOutputOnBothStreamsDoNotBlock)
{
    ChildProcessRequest r;
    r.program = QStringLiteral("/bin/sh");
    // Eight million bytes on each stream are far more than a pipe holds. A reader that drained one
    // stream to its end before the other would leave a writer blocked and the script stuck.
    r.arguments = {QStringLiteral("-c"),
        QStringLiteral("head -c 8000000 /dev/zero >&2 & head -c 8000000 /dev/zero; wait; echo end; echo done >&2")};
    // Far below the output size, so nearly everything read has to be thrown away while the child
    // still runs to its normal exit.
    r.keepBytes = 4096;
    r.timeout = 20s;
    const auto out = runChildProcess(r);
    EXPECT_EQ(out.ending, Ending::exited);
    EXPECT_EQ(out.exitCode, 0);
    // The last bytes are kept: that is where a complaint usually is.
    EXPECT_EQ(out.standardOutput.size(), 4096);
    EXPECT_TRUE(out.standardOutput.endsWith("\0end\n"));
    EXPECT_EQ(out.standardError.size(), 4096);
    EXPECT_TRUE(out.standardError.endsWith("\0done\n"));
}

TEST(ChildProcess, ABackgroundChildHoldingThePipesDoesNotHoldTheResult)
{
    // The shell exits at once; its background child keeps stdout open. The
    // result must come with the shell's exit, long before the time-out.
    const auto out = sh(QStringLiteral("sleep 30 & echo $!"), 5s);
    EXPECT_EQ(out.ending, Ending::exited);
    const qint64 background = out.standardOutput.trimmed().toLongLong();
    // Ends the sleep so it does not outlive the test. The check matters because kill() with 0
    // signals the caller's own process group and a negative number signals other groups.
    if (background > 0)
        ::kill(static_cast<pid_t>(background), SIGKILL);
}

TEST(ChildProcess, AProgramThatCannotStartIsReportedNotRun)
{
    struct Case {
        QString program;
        QString errorPart;
    };
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("not-executable")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Four ways to fail: an absolute path that does not exist, a path with a slash that is not
    // absolute, a bare name not on PATH, and an existing file without the execute bit. In each the
    // error must name the cause and the PID stays 0.
    const Case cases[] = {
        {QStringLiteral("/nonexistent/tool"), QStringLiteral("/nonexistent/tool")},
        {QStringLiteral("bin/sh"), QStringLiteral("Not an absolute program path")},
        {QStringLiteral("no-such-command-here"),
            QStringLiteral("the no-such-command-here command was not found on PATH")},
        {plain.fileName(), plain.fileName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        ChildProcessRequest r;
        r.program = c.program;
        const auto out = runChildProcess(r);
        EXPECT_EQ(out.ending, Ending::notStarted);
        EXPECT_TRUE(out.error.contains(c.errorPart)) << out.error.toStdString();
        EXPECT_EQ(out.pid, 0);
    }
}

TEST(ChildProcess, StartedChildReportsOnTheCallersThreadWithoutBlockingIt)
{
    // The continuation below is delivered as an event to this thread, which needs a Qt
    // application.
    test::ensureQtApp();
    ChildProcessRequest r;
    r.program = QStringLiteral("/bin/sh");
    r.arguments = {QStringLiteral("-c"), QStringLiteral("echo hi")};
    QObject context;
    bool called = false;
    QThread* seenOn = nullptr;
    QFuture<ChildProcessOutcome> f = startChildProcess(r);
    // Passing context makes the continuation run on the thread context lives in, which is this
    // one. Without it, it could run on whichever thread finishes the future.
    f.then(&context, [&](const ChildProcessOutcome& o) {
        called = true;
        seenOn = QThread::currentThread();
        EXPECT_EQ(o.standardOutput, "hi\n");
    });
    ASSERT_TRUE(test::spinUntil([&] { return called; }));
    EXPECT_EQ(seenOn, QThread::currentThread());
}

TEST(ChildProcess, ABareCommandNameIsLookedUpOnTheGivenSearchPath)
{
    QTemporaryDir dir;
    QFile tool(dir.filePath(QStringLiteral("greet")));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\necho \"hello $1\"\n");
    tool.close();
    // A file created by QFile has no execute bit, and the lookup passes over files without one.
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    ChildProcessRequest r;
    r.program = QStringLiteral("greet");
    r.arguments = {QStringLiteral("you")};
    r.searchPath = dir.path();
    const auto out = runChildProcess(r);
    ASSERT_TRUE(out.succeeded()) << out.error.toStdString();
    EXPECT_EQ(out.standardOutput, "hello you\n");
}

TEST(ExecutableLookup, FindsOnlyExecutableFilesInAbsoluteFolders)
{
    QTemporaryDir a, b;
    // An ASSERT in here leaves only the lambda, not the test, which is also why the lambda must
    // return void.
    auto make = [](const QString& path, bool executable) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    // The folder searched first holds a plain file of the same name, so the lookup must go on to
    // the second instead of stopping at the first match.
    make(a.filePath(QStringLiteral("tool")), false);
    make(b.filePath(QStringLiteral("tool")), true);
    // A folder normally has its execute bit set, so testing that bit alone would take it for a
    // program.
    QDir(a.path()).mkdir(QStringLiteral("dir-tool"));
    // Four entries: a relative folder, a, an empty one, and b. Shells read an empty entry as the
    // current folder; here only absolute folders count.
    const QString path = QStringLiteral("relative:%1::%2").arg(a.path(), b.path());

    EXPECT_EQ(findExecutable(QStringLiteral("tool"), path), b.filePath(QStringLiteral("tool")));
    EXPECT_EQ(findExecutable(QStringLiteral("dir-tool"), path), QString());
    EXPECT_EQ(findExecutable(QStringLiteral("missing"), path), QString());
    EXPECT_EQ(findExecutable(b.filePath(QStringLiteral("tool")), path), QString()); // a path is not a name
    EXPECT_EQ(findExecutable(QStringLiteral("../tool"), path), QString());
    EXPECT_EQ(findExecutable(QString(), path), QString());
}

} // namespace
} // namespace pm
