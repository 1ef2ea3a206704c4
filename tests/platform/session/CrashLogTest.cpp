/*
 * Starts a helper program as a child process, lets it end in a named way and checks what it leaves
 * behind: exit status, report files and the output of crash actions. A test hands the mode, the
 * report folder and, where names matter, a fixed time to runHelper, which returns only after a
 * started child has ended, so the files can be read at once. Each test has its own temporary
 * folder, so the count of reports starts at zero. The calendar test starts no child and checks
 * only how a time becomes a file name.
 */
#include "platform/linux/session/CrashLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// How a child process ended.
struct Ending {
    // The defaults are also the answer when the child could not be started: no signal and code -1,
    // which no real exit status equals, as those run from 0 to 255.
    bool signalled = false;
    int code = -1; // signal number or exit status
};

Ending runHelper(const std::string& mode, const QString& folder, const std::string& fixedSeconds = {})
{
    std::vector<std::string> args{CRASH_HELPER, mode, folder.toStdString()};
    if (!fixedSeconds.empty())
        args.push_back(fixedSeconds);
    // These pointers lead into the strings of args, so they are taken only after its last
    // push_back: a later one could move the strings and leave the pointers dangling. The closing
    // null pointer marks the end of the list for posix_spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, CRASH_HELPER, nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

QStringList reports(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("crash-*.log")}, QDir::Files, QDir::Name);
}

// A file that cannot be opened reads as empty text. The "exit" row of the crash actions test
// relies on this: no action runs, so its file is never made.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class CrashLogTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Not there yet: the handlers' setup makes it with its parents.
    QString m_folder = m_dir.filePath(QStringLiteral("Parlomatic/crashes"));
};

struct CrashCase {
    const char* mode;
    int signal;
    const char* text; // the whole report, or its start when `prefixOnly`
    bool prefixOnly = false;
};

class CrashKinds : public CrashLogTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashKinds, OneReadableReportPerCrash)
{
    const CrashCase c = GetParam();
    const Ending ending = runHelper(c.mode, m_folder);
    // The process ends with the signal's number as its exit status.
    EXPECT_FALSE(ending.signalled);
    EXPECT_EQ(ending.code, c.signal);

    const QStringList files = reports(m_folder);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^crash-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ\\.log$"))
                    .match(files[0])
                    .hasMatch())
        << files[0].toStdString();
    // What crashed may name the user's phrases: for them alone.
    const QFileDevice::Permissions mode = QFileInfo(m_folder + '/' + files[0]).permissions();
    EXPECT_TRUE(mode.testFlag(QFileDevice::ReadOwner));
    // In Qt's permission flags the group bits are 0x0070 and the bits for others 0x0007, so this
    // mask covers both and leaves out the owner's.
    EXPECT_EQ(mode & 0x00FF, 0) << "readable by group or others";
    const QString text = readText(m_folder + '/' + files[0]);
    if (c.prefixOnly) {
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.text))) << text.toStdString();
        // A stack follows, one frame a line, with no line break at the end.
        const QString stack = text.mid(static_cast<qsizetype>(strlen(c.text)));
        // The text after "Stack:" splits into one part per line, so two parts mean at least two
        // frames.
        EXPECT_GE(stack.split('\n').size(), 2) << text.toStdString();
        EXPECT_FALSE(text.endsWith('\n'));
    } else {
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashKinds,
    ::testing::Values(CrashCase{"segv", SIGSEGV, "Signal 11 received"},
        CrashCase{"overflow", SIGSEGV, "Signal 11 received"}, CrashCase{"abort", SIGABRT, "Signal 6 received"},
        CrashCase{"bus", SIGBUS, "Signal 7 received"}, CrashCase{"ill", SIGILL, "Signal 4 received"},
        // terminate() aborts after its report; the abort adds no second one.
        CrashCase{
            "throw", SIGABRT, "Exception: std::runtime_error\nReason: the helper failed on purpose\nStack:\n", true},
        CrashCase{"throw-plain", SIGABRT, "Exception: helper::NoReason\nReason: \nStack:\n", true}),
    [](const auto& info) {
        // Test names in gtest may hold only letters, digits and underscores, so "throw-plain"
        // becomes "throw_plain".
        std::string name = info.param.mode;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(CrashLogTest, ANormalExitWritesNothing)
{
    const Ending ending = runHelper("exit", m_folder);
    EXPECT_FALSE(ending.signalled);
    EXPECT_EQ(ending.code, 0);
    EXPECT_TRUE(reports(m_folder).isEmpty());
}

TEST_F(CrashLogTest, CrashActionsRunOnceInOrderWhenTheProcessDies)
{
    struct Case {
        const char* mode;
        const char* ran;
    };
    // A terminate() aborts, so its actions run from the abort's handler, once.
    const Case cases[] = {{"segv", "ab"}, {"overflow", "ab"}, {"abort", "ab"}, {"throw", "ab"}, {"exit", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The helper appends to this file, so each mode gets its own; in a shared one the letters
        // of earlier modes would add up. The child inherits the variable through environ, and it
        // is unset afterwards so that later helpers register no actions.
        const QString file = m_dir.filePath(QStringLiteral("actions-%1").arg(QString::fromLatin1(c.mode)));
        qputenv("PM_CRASH_ACTION_FILE", file.toLocal8Bit());
        runHelper(c.mode, m_folder);
        qunsetenv("PM_CRASH_ACTION_FILE");
        EXPECT_EQ(readText(file).toStdString(), c.ran);
    }
}

TEST_F(CrashLogTest, CrashesInTheSameSecondKeepEveryReport)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'741'356'309, Qt::UTC); // 2025-03-07T14:05:09Z
    const std::string seconds = std::to_string(at.toSecsSinceEpoch());
    ASSERT_EQ(pm::crashlog::fileName(at), QStringLiteral("crash-2025-03-07T14-05-09Z.log"));

    ASSERT_TRUE(QDir().mkpath(m_folder));
    // Takes the plain name before any crash. All three helpers are fixed to this same second, so
    // they have to move on to the numbers 1, 2 and 3.
    QFile earlier(m_folder + '/' + pm::crashlog::fileName(at));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier report");
    earlier.close();

    // runHelper waits for each child, so the numbers follow the order of the calls: segv gets 1,
    // abort 2 and throw 3.
    runHelper("segv", m_folder, seconds);
    runHelper("abort", m_folder, seconds);
    runHelper("throw", m_folder, seconds);

    EXPECT_EQ(readText(m_folder + '/' + pm::crashlog::fileName(at)), QStringLiteral("an earlier report"));
    EXPECT_EQ(readText(m_folder + '/' + pm::crashlog::fileName(at, 1)), QStringLiteral("Signal 11 received"));
    EXPECT_EQ(readText(m_folder + '/' + pm::crashlog::fileName(at, 2)), QStringLiteral("Signal 6 received"));
    EXPECT_TRUE(readText(m_folder + '/' + pm::crashlog::fileName(at, 3)).startsWith(QStringLiteral("Exception: ")));
    // The planted file and three reports; a crash that wrote twice or under another number would
    // change the count.
    EXPECT_EQ(reports(m_folder).size(), 4);
}

TEST(CrashLogNames, DatesAcrossTheCalendar)
{
    struct Case {
        const char* iso;
        const char* name;
    };
    // The epoch itself, the last second of a leap day, and 1 March 2100, a year that has no 29
    // February although it divides by four.
    for (const Case c : {Case{"1970-01-01T00:00:00Z", "crash-1970-01-01T00-00-00Z.log"},
             Case{"2024-02-29T23:59:59Z", "crash-2024-02-29T23-59-59Z.log"},
             Case{"2100-03-01T08:07:06Z", "crash-2100-03-01T08-07-06Z.log"}}) {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(c.iso), Qt::ISODate);
        EXPECT_EQ(pm::crashlog::fileName(t).toStdString(), c.name);
    }
}

} // namespace
