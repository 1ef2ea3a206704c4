/*
 * Checks how DefaultActionRunner runs scripts and the shortcuts tool: exit codes, error texts,
 * time-outs, argument passing and the queue that lets one script run at a time. The fixture
 * prepares the services, a test may change them, and only then is a runner built from them. Most
 * tests start real processes inside a temporary folder. The two queue tests use FakeChildren
 * instead, where a child ends exactly when the test says so.
 */
#include "actions/ActionErrorText.h"
#include "actions/DefaultActionRunner.h"
#include "base/Clock.h"
#include "platform/ChildProcess.h"
#include "support/ProcessGone.h"
#include "support/QtTestApp.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pm {

void PrintTo(const ActionResult& r, std::ostream* os) { *os << describe(r).toStdString(); }

namespace {

ActionResult unknown(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

// Scripts and the Shortcuts tool run as real child processes; the tool is a
// stand-in script in a folder of its own that is the whole search path.
class RunnerScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureQtApp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(tools.isValid());
        // The folder is the entire search path, so a shortcuts command installed on the machine
        // cannot be picked up by accident.
        services.searchPath = tools.path();
        services.processes = makeChildProcesses();
        // Long enough for a quick script on a loaded machine; the time-out
        // cases wait this long.
        services.scriptTimeout = 1500ms;
        services.shortcutTimeout = 1500ms;
    }

    // Builds a runner for this one action, so changes a test made to services before the call take
    // effect. Poster and launcher are null because the actions run here use neither.
    ActionResult run(const Action& action)
    {
        DefaultActionRunner runner(nullptr, nullptr, services);
        QFuture<ActionResult> f = runner.run(action, 0);
        EXPECT_TRUE(test::spinUntilFinished(f));
        // result() would block on an unfinished future. The success returned instead is mere
        // filler, as the expectation above has failed the test by then.
        return f.isFinished() ? f.result() : ActionResult::success();
    }

    // A `shortcuts` that writes each argument it got, NUL-terminated, to a file.
    void installShortcutsTool(const QString& body)
    {
        // Opening for writing truncates, so a test can install one tool after another under the
        // same name.
        QFile tool(tools.filePath(QStringLiteral("shortcuts")));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        // The tool finds the folder it lies in by cutting the last part off its own path and
        // writes args there. NUL is the one byte an argument cannot contain, so names with spaces
        // or quotes stay whole. Each call overwrites the file of the one before.
        tool.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"${0%/*}/args\"\n");
        // Comes after the recording, so the arguments are on disk even if the body fails or hangs.
        tool.write(body.toUtf8());
        // Closing writes out the buffer. Linux also refuses to execute a file that is still open
        // for writing.
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    }

    QStringList receivedArgs()
    {
        QFile f(tools.filePath(QStringLiteral("args")));
        // No file means the tool did not run. The marker differs from every expected list and
        // reads clearly in the failure.
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<never called>")};
        // For "run" and "Lights" the file holds two terminated pieces, and the split gives "run",
        // "Lights" and an empty third entry.
        QStringList args = QString::fromUtf8(f.readAll()).split(QChar(0));
        args.removeLast(); // after the last terminator
        return args;
    }

    QTemporaryDir tools;
    RunnerServices services;
};

// Child processes that start only in the test's books and end when it says.
class FakeChildren final : public ChildProcesses {
public:
    // Records nothing and answers with a default outcome; the queue tests watch start.
    ChildProcessOutcome run(const ChildProcessRequest&) override { return {}; }
    QFuture<ChildProcessOutcome> start(ChildProcessRequest request) override
    {
        auto promise = std::make_shared<QPromise<ChildProcessOutcome>>();
        // Started but not finished: the future stays open until exit is called for this child.
        promise->start();
        m_started.push_back({std::move(request), promise});
        return promise->future();
    }
    // The scripts started so far, in order (their source).
    QStringList sources() const
    {
        // Argument 1 is where the source is expected. value() gives an empty string if there are
        // fewer arguments, so a wrong call shows up as a mismatch.
        QStringList list;
        for (const Started& s : m_started)
            list << s.request.arguments.value(1);
        return list;
    }
    // The reference holds only until the next start, which may move the vector's elements. at()
    // throws if no such child was started.
    const ChildProcessRequest& request(int i) const { return m_started.at(std::size_t(i)).request; }
    // Children are numbered from 0 in the order they started. The result has to be added before
    // finish, as a finished promise takes no more, so each child can end only once.
    void exit(int i, int code)
    {
        ChildProcessOutcome out;
        out.ending = ChildProcessOutcome::Ending::exited;
        out.exitCode = code;
        m_started.at(std::size_t(i)).promise->addResult(out);
        m_started.at(std::size_t(i)).promise->finish();
    }

private:
    struct Started {
        ChildProcessRequest request;
        // Held by pointer so that the promise stays in place when another start makes the vector
        // grow, even one that happens while finish() is still running.
        std::shared_ptr<QPromise<ChildProcessOutcome>> promise;
    };
    std::vector<Started> m_started;
};

TEST_F(RunnerScripts, ScriptsRunOneAtATimeInTheOrderQueued)
{
    auto fake = std::make_shared<FakeChildren>();
    // services holds the fake by its base type; this reference keeps the test's own methods within
    // reach.
    FakeChildren& children = *fake;
    services.processes = fake;
    DefaultActionRunner runner(nullptr, nullptr, services);
    QFuture<ActionResult> a = runner.run(Action::appleScript(QStringLiteral("a")), 0);
    QFuture<ActionResult> b = runner.run(Action::appleScript(QStringLiteral("b")), 0);
    QFuture<ActionResult> c = runner.run(Action::appleScript(QStringLiteral("c")), 0);
    // All three runs have been accepted, but b and c must not start while a is still going.
    EXPECT_EQ(children.sources(), QStringList{QStringLiteral("a")});

    children.exit(0, 0);
    ASSERT_TRUE(test::spinUntilFinished(a));
    EXPECT_EQ(a.result(), ActionResult::success());
    // The next script may start slightly after the future of the last one has finished, so the
    // test waits for it instead of checking at once.
    ASSERT_TRUE(test::spinUntil([&] { return children.sources().size() == 2; }));
    EXPECT_EQ(children.sources(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // A failure does not hold up the rest.
    children.exit(1, 3);
    ASSERT_TRUE(test::spinUntilFinished(b));
    EXPECT_EQ(b.result(), unknown("Script failed with exit code 3"));
    ASSERT_TRUE(test::spinUntil([&] { return children.sources().size() == 3; }));
    EXPECT_EQ(children.sources().last(), QStringLiteral("c"));
    // c has started, yet its run must stay open until its own child ends.
    EXPECT_FALSE(c.isFinished());
    children.exit(2, 0);
    ASSERT_TRUE(test::spinUntilFinished(c));
    EXPECT_EQ(c.result(), ActionResult::success());
}

// The time a script spends in the queue counts against its time-out. On the manual clock the 30
// seconds pass at once.
TEST_F(RunnerScripts, AScriptWhoseTimeRunsOutWhileItWaitsFailsAndNeverStarts)
{
    ManualClock clock;
    services.scheduler = &clock;
    services.scriptTimeout = 30s;
    auto fake = std::make_shared<FakeChildren>();
    FakeChildren& children = *fake;
    services.processes = fake;
    DefaultActionRunner runner(nullptr, nullptr, services);
    QFuture<ActionResult> first = runner.run(Action::appleScript(QStringLiteral("first")), 0);
    QFuture<ActionResult> second = runner.run(Action::appleScript(QStringLiteral("second")), 0);
    ASSERT_EQ(children.sources(), QStringList{QStringLiteral("first")});
    // An upper bound and not an exact value, since time used up before the start may be taken off.
    EXPECT_LE(children.request(0).timeout, 30s);

    // Brings the second script exactly to its limit while the first still holds the queue.
    clock.advance(30s);
    ASSERT_TRUE(test::spinUntilFinished(second));
    EXPECT_EQ(second.result(), unknown("Script timed out after 30s"));
    EXPECT_FALSE(first.isFinished()); // its own time-out is the child's to enforce

    // FakeChildren does not act on the time-out in the request, so the first child is still
    // running until this call.
    children.exit(0, 0);
    ASSERT_TRUE(test::spinUntilFinished(first));
    EXPECT_EQ(first.result(), ActionResult::success());
    // The queue moved on as the first finished: nothing was left to start.
    EXPECT_EQ(children.sources(), QStringList{QStringLiteral("first")});
}

// Output on either stream does not matter when the exit code is 0. The marker file proves that the
// script really ran to its last command.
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
    // Readable error output is preferred; without it the text names the exit code or the signal.
    // In the long case the blank line is skipped, the first two lines with text are joined by a
    // space, and the 40 frames are dropped. Output with unreadable or control characters is not
    // shown even in part: the "abc" case reports only exit code 7. The syntax error is worded as
    // dash words it.
    const Case cases[] = {
        {QStringLiteral("echo 'disk is full' >&2; exit 2"), unknown("disk is full")},
        {QStringLiteral("exit 3"), unknown("Script failed with exit code 3")},
        {QStringLiteral("kill -KILL $$"), unknown("Script was killed by signal 9")},
        {QStringLiteral("if then"), unknown("script: 1: Syntax error: \"then\" unexpected")},
        // A long complaint: its first two lines, as one.
        {QStringLiteral("printf 'Traceback (most recent call last):\\n\\n  File \"x.py\", line 1\\n' >&2; "
                        "for i in $(seq 40); do echo \"  frame $i\" >&2; done; exit 1"),
            unknown("Traceback (most recent call last): File \"x.py\", line 1")},
        // Bytes that are not text, terminal escapes, direction overrides.
        {QStringLiteral("printf '\\377\\376\\000\\001' >&2; exit 5"), unknown("Script failed with exit code 5")},
        {QStringLiteral("printf '\\033[31mred\\033[0m' >&2; exit 6"), unknown("Script failed with exit code 6")},
        {QStringLiteral("printf 'abc\\342\\200\\256fed' >&2; exit 7"), unknown("Script failed with exit code 7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        EXPECT_EQ(run(Action::appleScript(c.source)), c.expected);
    }
}

// The script puts a sleep in the background, writes down its own process id and that of the sleep,
// and waits. Killing the shell alone would leave the sleep alive for a minute, so both ids are
// checked.
TEST_F(RunnerScripts, TheTimeOutKillsTheScriptAndWhatItStarted)
{
    const QString pids = tools.filePath(QStringLiteral("pids"));
    const auto result = run(Action::appleScript(QStringLiteral("sleep 60 & echo $$ $! > '%1'; wait").arg(pids)));
    // The fixture's 1500 ms appear in the text as seconds with a fraction.
    EXPECT_EQ(result, unknown("Script timed out after 1.5s"));
    QFile f(pids);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> both = f.readAll().trimmed().split(' ');
    ASSERT_EQ(both.size(), 2);
    // A killed process can take a moment to disappear, so each id is polled for a while before it
    // counts as still alive.
    for (const QByteArray& pid : both)
        EXPECT_TRUE(test::spinUntil([&] { return test::processIsGone(pid.toLongLong()); }, 5000)) << pid.constData();
}

// A pipe holds only a limited amount. If either stream were not read while the script runs, the
// script would block on writing and end in a time-out instead of with exit code 1.
TEST_F(RunnerScripts, AScriptPrintingMegabytesDoesNotHang)
{
    // Longer than the fixture's 1.5 seconds, as 15 million bytes have to pass through on a machine
    // that may be busy.
    services.scriptTimeout = 20s;
    const auto result = run(Action::appleScript(
        QStringLiteral("head -c 12000000 /dev/zero; yes error | head -c 3000000 >&2; echo last words >&2; exit 1")));
    ASSERT_FALSE(result.isSuccess());
    // as() gives a null pointer when the error is of another kind, so this is checked before the
    // message is read. The error stream starts with many lines of "error", and the first two
    // joined make the expected text; "last words" comes too late to be shown.
    const auto* error = result.error->as<action_errors::Unknown>();
    ASSERT_NE(error, nullptr);
    // What is told is a line, not the megabytes.
    EXPECT_EQ(error->message, QStringLiteral("error error"));
}

// The names hold spaces, quotes, command substitutions, padding and a leading dash. Each must
// arrive unchanged as the single argument after "run", which fails if a shell or a trimming step
// gets in between.
TEST_F(RunnerScripts, TheShortcutsToolGetsRunAndTheNameAsOneArgumentEach)
{
    // With an empty body the printf that records the arguments is the last command, so the tool
    // exits with 0.
    installShortcutsTool(QString());
    const QStringList names{QStringLiteral("Morning Routine"), QStringLiteral("it's \"quoted\" ; rm -rf ~"),
        QStringLiteral("$(touch pwned) `id` | tee x"), QStringLiteral("  padded  "), QStringLiteral("--help")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(run(Action::runShortcut(name)), ActionResult::success());
        EXPECT_EQ(receivedArgs(), (QStringList{QStringLiteral("run"), name}));
    }
    // Had a shell expanded the name with the command substitution in this folder, the file would
    // be here.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(RunnerScripts, ShortcutFailuresNameTheShortcutOrPassTheToolsTextOn)
{
    struct Case {
        QString body;
        ActionResult expected;
    };
    // Unlike a script's output, the tool's error text is passed on whole, final line break
    // included. Unreadable output falls back to the exit code, and error output with exit code 0
    // is ignored. The 30 second sleep runs into the fixture's limit of 1.5 seconds.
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

// Nothing is installed here, so the folder that makes up the search path is empty.
TEST_F(RunnerScripts, AMissingShortcutsToolIsAFailureNamingIt)
{
    EXPECT_EQ(
        run(Action::runShortcut(QStringLiteral("Lights"))), unknown("the shortcuts command was not found on PATH"));
}

} // namespace
} // namespace pm
