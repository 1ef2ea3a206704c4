#include "support/QtTestApp.h"
#include "actions/ActionErrorText.h"
#include "actions/DefaultActionRunner.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using namespace std::chrono_literals;

namespace pm {

void PrintTo(const ActionResult& r, std::ostream* os) { *os << describe(r).toStdString(); }

namespace {

ActionResult unknown(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

bool processIsGone(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// Scripts and the Shortcuts tool run as real child processes; the tool is a
// stand-in script in a folder of its own that is the whole search path.
class RunnerScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureQtApp();
        ASSERT_TRUE(tools.isValid());
        services.searchPath = tools.path();
        services.processes = makeChildProcesses();
        // Long enough for a quick script on a loaded machine; the time-out
        // cases wait this long.
        services.scriptTimeout = 1500ms;
        services.shortcutTimeout = 1500ms;
    }

    ActionResult run(const Action& action)
    {
        DefaultActionRunner runner(nullptr, nullptr, services);
        QFuture<ActionResult> f = runner.run(action, 0);
        EXPECT_TRUE(test::spinUntilFinished(f));
        return f.isFinished() ? f.result() : ActionResult::success();
    }

    // A `shortcuts` that writes each argument it got, NUL-terminated, to a file.
    void installShortcutsTool(const QString& body)
    {
        QFile tool(tools.filePath(QStringLiteral("shortcuts")));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"${0%/*}/args\"\n");
        tool.write(body.toUtf8());
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    }

    QStringList receivedArgs()
    {
        QFile f(tools.filePath(QStringLiteral("args")));
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<never called>")};
        QStringList args = QString::fromUtf8(f.readAll()).split(QChar(0));
        args.removeLast(); // after the last terminator
        return args;
    }

    QTemporaryDir tools;
    RunnerServices services;
};

TEST_F(RunnerScripts, AScriptThatExitsZeroSucceeds)
{
    const QString marker = tools.filePath(QStringLiteral("ran"));
    EXPECT_EQ(run(Action::appleScript(QStringLiteral("echo noise; echo more >&2; touch '%1'").arg(marker))),
        ActionResult::success());
    EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(RunnerScripts, AFailingScriptReportsItsErrorOutput)
{
    struct Case {
        QString source;
        ActionResult expected;
    };
    const Case cases[] = {
        {QStringLiteral("echo 'disk is full' >&2; exit 2"), unknown("disk is full")},
        {QStringLiteral("exit 3"), unknown("Script failed with exit code 3")},
        {QStringLiteral("kill -KILL $$"), unknown("Script was killed by signal 9")},
        {QStringLiteral("if then"), unknown("script: 1: Syntax error: \"then\" unexpected")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        EXPECT_EQ(run(Action::appleScript(c.source)), c.expected);
    }
}

TEST_F(RunnerScripts, TheTimeOutKillsTheScriptAndWhatItStarted)
{
    const QString pids = tools.filePath(QStringLiteral("pids"));
    const auto result = run(Action::appleScript(QStringLiteral("sleep 60 & echo $$ $! > '%1'; wait").arg(pids)));
    EXPECT_EQ(result, unknown("Script timed out after 1.5s"));
    QFile f(pids);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> both = f.readAll().trimmed().split(' ');
    ASSERT_EQ(both.size(), 2);
    for (const QByteArray& pid : both)
        EXPECT_TRUE(test::spinUntil([&] { return processIsGone(pid.toLongLong()); }, 5000)) << pid.constData();
}

TEST_F(RunnerScripts, AScriptPrintingMegabytesDoesNotHang)
{
    services.scriptTimeout = 20s;
    const auto result = run(Action::appleScript(
        QStringLiteral("head -c 12000000 /dev/zero; yes error | head -c 3000000 >&2; echo last words >&2; exit 1")));
    ASSERT_FALSE(result.isSuccess());
    const auto* error = result.error->as<action_errors::Unknown>();
    ASSERT_NE(error, nullptr);
    // The end of the error output is kept, where a script's complaint is.
    EXPECT_TRUE(error->message.endsWith(QLatin1String("error\nlast words"))) << error->message.right(40).toStdString();
    EXPECT_LE(error->message.size(), 64 * 1024);
}

TEST_F(RunnerScripts, TheShortcutsToolGetsRunAndTheNameAsOneArgumentEach)
{
    installShortcutsTool(QString());
    const QStringList names{QStringLiteral("Morning Routine"), QStringLiteral("it's \"quoted\" ; rm -rf ~"),
        QStringLiteral("$(touch pwned) `id` | tee x"), QStringLiteral("  padded  "), QStringLiteral("--help")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(run(Action::runShortcut(name)), ActionResult::success());
        EXPECT_EQ(receivedArgs(), (QStringList{QStringLiteral("run"), name}));
    }
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(RunnerScripts, ShortcutFailuresNameTheShortcutOrPassTheToolsTextOn)
{
    struct Case {
        QString body;
        ActionResult expected;
    };
    const Case cases[] = {
        {QStringLiteral("exit 1\n"), unknown("Shortcut 'Lights' failed with exit code 1")},
        {QStringLiteral("printf 'No shortcut named Lights\\n' >&2; exit 1\n"), unknown("No shortcut named Lights\n")},
        {QStringLiteral("printf '\\377\\376' >&2; exit 4\n"), unknown("Shortcut 'Lights' failed with exit code 4")},
        {QStringLiteral("sleep 30\n"), unknown("Shortcut 'Lights' timed out")},
        {QStringLiteral("echo fine >&2; exit 0\n"), ActionResult::success()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        installShortcutsTool(c.body);
        EXPECT_EQ(run(Action::runShortcut(QStringLiteral("Lights"))), c.expected);
    }
}

TEST_F(RunnerScripts, AMissingShortcutsToolIsAFailureNamingIt)
{
    EXPECT_EQ(
        run(Action::runShortcut(QStringLiteral("Lights"))), unknown("the shortcuts command was not found on PATH"));
}

} // namespace
} // namespace pm
