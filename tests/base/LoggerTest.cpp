/*
 * Tests logging from the call on a Logger to the line on disk and back through the queries.
 * Loggers carry just a subsystem and a category; file, levels and rotation belong to LogStore and
 * are shared by the whole process. Most checks therefore log a few entries and read them back with
 * LogStore::recent or recentLogEntriesUnder, and several compare that with the raw file or
 * captured stderr. Tests that write to the file themselves set the path again before they go on.
 */
#include "base/LogLine.h"
#include "base/LogQuery.h"
#include "base/Logger.h"
#include "base/XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pm {
namespace {

// LogStore's settings outlive a test, so SetUp puts back every one that the tests change; a new
// setting used here belongs there too.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        LogStore::setFilePath(logPath());
        LogStore::setStderrEnabled(false);
        LogStore::setMinimumLevel(LogLevel::debug);
        LogStore::setStderrMinimumLevel(LogStore::defaultStderrLevel);
        // One megabyte and three old files: roomy enough that a test sees rotation only if it sets
        // smaller limits.
        LogStore::setRotation(1024 * 1024, 3);
    }

    // The folder does not exist yet at this point; the first write has to create it.
    QString logPath() const { return sandbox.path(QStringLiteral("logs/test.log")); }

    // Reads the file without LogStore, as a second opinion on what the store reports. A file that
    // cannot be opened gives an empty list, which the size checks then catch.
    static QStringList fileLines(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QStringList messages(const QList<LogEntry>& entries)
    {
        QStringList out;
        for (const auto& e : entries)
            out << e.message;
        return out;
    }

    test::XdgSandbox sandbox;
    Logger log{QStringLiteral("parlomatic.test"), QStringLiteral("unit")};
};

TEST_F(LoggerTest, WritesOneParsableLinePerEntry)
{
    log.notice("Listening %1 after %2 ms", {pub("on"), pub(250)});
    log.error("two\nlines with a \\n and \\ inside");

    const QStringList lines = fileLines(logPath());
    ASSERT_EQ(lines.size(), 2) << "the folder is created and each entry stays on one line";
    // In Qt's permission flags the low byte holds the bits for group and others; the owner's bits
    // lie above it.
    EXPECT_EQ(QFileInfo(logPath()).permissions() & 0x00FF, 0) << "the log is the user's alone";
    const QRegularExpression shape(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z notice parlomatic\.test/unit: Listening on after 250 ms$)");
    EXPECT_TRUE(shape.match(lines[0]).hasMatch()) << lines[0].toStdString();
    // On disk a real line break becomes \n and a backslash becomes two. The text's own backslash
    // followed by n is thus written \\n and stays different from a break when read back.
    EXPECT_TRUE(lines[1].endsWith(R"(error parlomatic.test/unit: two\nlines with a \\n and \\ inside)"))
        << lines[1].toStdString();

    const auto entries = LogStore::recent(10);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].level, LogLevel::error);
    EXPECT_EQ(entries[1].subsystem, "parlomatic.test");
    EXPECT_EQ(entries[1].category, "unit");
    EXPECT_EQ(entries[1].message, "two\nlines with a \\n and \\ inside") << "read back as it was logged";
    EXPECT_EQ(entries[1].line, lines[1]);
    EXPECT_EQ(entries[0].time, lines[0].section(' ', 0, 0));
}

TEST_F(LoggerTest, SubstitutesArgumentsInOnePass)
{
    struct Case {
        const char* format;
        std::vector<LogArg> args;
        QString expected;
    };
    // Inserted values are not searched for placeholders: in the first row a second pass would turn
    // "%2 and x" into "x and x". A number without an argument falls back to its first digit, so
    // %12 with one argument gives "one2", while %10 with ten arguments gives the tenth.
    const Case cases[] = {
        {"%1 and %2", {pub("%2"), pub("x")}, "%2 and x"},
        {"%2 before %1", {pub("a"), pub("b")}, "b before a"},
        {"%1%1", {pub("ab")}, "abab"},
        {"%3 has no argument, 100% stays", {pub("a")}, "%3 has no argument, 100% stays"},
        {"%12 is one then two", {pub("one")}, "one2 is one then two"},
        {"%10 with ten", {pub(1), pub(2), pub(3), pub(4), pub(5), pub(6), pub(7), pub(8), pub(9), pub(10)},
            "10 with ten"},
        {"trailing %", {}, "trailing %"},
        {"%0 is no argument", {pub("a")}, "%0 is no argument"},
        {"heard %1", {priv("%1 secret")}, "heard <private>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // initializer_list has no constructor from a vector; rebuild one per arity used.
        switch (c.args.size()) {
        case 0:
            log.info(c.format);
            break;
        case 1:
            log.info(c.format, {c.args[0]});
            break;
        case 2:
            log.info(c.format, {c.args[0], c.args[1]});
            break;
        default:
            // The default branch indexes up to the tenth argument, so a new row of any other size
            // must get its own case first.
            ASSERT_EQ(c.args.size(), 10u);
            log.info(c.format,
                {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.args[6], c.args[7], c.args[8],
                    c.args[9]});
        }
        const auto last = LogStore::recent(1);
        ASSERT_EQ(last.size(), 1);
        EXPECT_EQ(last[0].message, c.expected);
    }
}

TEST_F(LoggerTest, PrivateValuesNeverReachFileOrStderr)
{
    // The terminal is opened to every level, so private text that is absent there was withheld and
    // not just filtered out by level.
    LogStore::setStderrEnabled(true);
    LogStore::setStderrMinimumLevel(LogLevel::debug);
    ::testing::internal::CaptureStderr();
    log.info("Final result, rotating. Text=%1 trigger=%2 count=%3",
        {priv("open the pod bay doors"), priv("pod bay"), pub(3)});
    const std::string err = ::testing::internal::GetCapturedStderr();

    const QString expected = "Final result, rotating. Text=<private> trigger=<private> count=3";
    EXPECT_NE(err.find(expected.toStdString()), std::string::npos) << err;
    // Both private values contain these words, so one search covers the two.
    EXPECT_EQ(err.find("pod bay"), std::string::npos);
    const QStringList lines = fileLines(logPath());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].contains("pod bay"));
    ASSERT_EQ(LogStore::recent(1).size(), 1);
    // The private text is gone from what the store gives back as well, not just from the raw file.
    EXPECT_EQ(LogStore::recent(1)[0].message, expected);
}

TEST_F(LoggerTest, RecentFiltersBySubsystemPrefixAndKeepsTheNewestInOrder)
{
    const Logger matcher("parlomatic.matcher", "decision");
    const Logger speech("parlomatic.speech", "custom-lm");
    const Logger app("com.tallowmere.parlomatic", "coordinator");
    // Five rounds of three loggers give m0 s0 a0 up to m4 s4 a4, so the last four entries are a3
    // m4 s4 a4.
    for (int i = 0; i < 5; ++i) {
        matcher.debug("m%1", {pub(i)});
        speech.info("s%1", {pub(i)});
        app.notice("a%1", {pub(i)});
    }

    EXPECT_EQ(messages(LogStore::recent(4)), (QStringList{"a3", "m4", "s4", "a4"}));
    // The filter comes before the limit: three matching entries are returned, not the matches
    // among the last three. The prefix must stand at the start, so the app logger, which has the
    // word later in its name, is left out.
    EXPECT_EQ(messages(LogStore::recent(3, "parlomatic.")), (QStringList{"s3", "m4", "s4"}));
    EXPECT_EQ(messages(LogStore::recent(100, "parlomatic.matcher")), (QStringList{"m0", "m1", "m2", "m3", "m4"}));
    EXPECT_TRUE(LogStore::recent(10, "parlomatic.hud").isEmpty());
    EXPECT_TRUE(LogStore::recent(0).isEmpty());
    EXPECT_EQ(LogStore::recent(1, "com.")[0].level, LogLevel::notice);
}

// What the feedback form asks for: the program's own lines of the last hour,
// every logger under its two roots and nothing that only shares a prefix.
TEST_F(LoggerTest, RecentUnderKeepsTheProgramsLinesOfTheLastHour)
{
    // Taken once, so the ages of the lines and the limit of the query are measured from the same
    // moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto at = [&now](int secondsAgo) { return now.addSecs(-secondsAgo).toString(Qt::ISODateWithMs); };
    struct Line {
        int secondsAgo;
        const char* subsystem;
        const char* message;
    };
    // Oldest first, as a real log would be. 3601 seconds lies just outside the hour, and the names
    // ending in x share a root's letters without the dot that would make them its children.
    const Line lines[] = {
        {7200, "parlomatic.matcher", "two hours ago"},
        {3601, "com.tallowmere.parlomatic", "just over an hour"},
        {3000, "com.tallowmere.parlomatic", "app"},
        {2000, "parlomatic.speech", "speech"},
        {1500, "parlomaticx", "a neighbour"},
        {1400, "com.tallowmere.parlomaticx", "another neighbour"},
        {1300, "org.gnome.Shell", "other program"},
        {1200, "parlomatic", "the root itself"},
        {1000, "parlomatic.action", "runner"},
    };
    {
        // The lines are written by hand because a Logger stamps the present time; nothing has been
        // logged yet, so the folder must be made too.
        QDir().mkpath(QFileInfo(logPath()).absolutePath());
        QFile f(logPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const Line& l : lines)
            f.write((logline::compose(at(l.secondsAgo), LogLevel::info, QString::fromLatin1(l.subsystem),
                         QStringLiteral("c"), QString::fromLatin1(l.message))
                + QLatin1Char('\n'))
                        .toUtf8());
    }
    // The file was written behind the store's back, so the path is set again before the store
    // reads it.
    LogStore::setFilePath(logPath());
    const QStringList roots{QStringLiteral("com.tallowmere.parlomatic"), QStringLiteral("parlomatic")};
    const auto hour = recentLogEntriesUnder(100, now.addSecs(-3600), roots);
    ASSERT_TRUE(hour.ok()) << hour.error().toStdString();
    EXPECT_EQ(messages(hour.value()), (QStringList{"app", "speech", "the root itself", "runner"}));
    // When the limit cuts, the oldest matches go, and the rest keep their order.
    EXPECT_EQ(messages(recentLogEntriesUnder(2, now.addSecs(-3600), roots).value()),
        (QStringList{"the root itself", "runner"}))
        << "the newest, oldest first";
    EXPECT_TRUE(recentLogEntriesUnder(0, now.addSecs(-3600), roots).value().isEmpty());
}

TEST_F(LoggerTest, RecentUnderTakesTheNewestAcrossRotatedFiles)
{
    // Four files of 2000 bytes hold about 8000. The 150 lines take 78 bytes each, 11,700 in all,
    // so the oldest are rotated away and the query has to join several files.
    LogStore::setRotation(2000, 3);
    const Logger app("com.tallowmere.parlomatic", "coordinator");
    QStringList written;
    for (int i = 0; i < 150; ++i) {
        written << QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0'));
        app.info(written.last());
    }
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto kept = recentLogEntriesUnder(100, hourAgo, {QStringLiteral("com.tallowmere.parlomatic")});
    ASSERT_TRUE(kept.ok());
    const QStringList got = messages(kept.value());
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.last(), written.last());
    EXPECT_EQ(got, written.mid(written.size() - got.size())) << "contiguous and in order across the files";
}

// A store that cannot answer says so, where recent() would answer nothing.
TEST_F(LoggerTest, RecentUnderFailsWhenTheStoreCannotBeRead)
{
    log.info("kept");
    // A directory under the name of the first rotated file cannot be opened as a file, which gives
    // a read error without touching permissions.
    ASSERT_TRUE(QDir().mkpath(logPath() + ".1")) << "a rotated file that is not a file";
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto unreadable = recentLogEntriesUnder(100, hourAgo, {QStringLiteral("parlomatic")});
    ASSERT_FALSE(unreadable.ok());
    EXPECT_TRUE(unreadable.error().contains(QStringLiteral("test.log.1"))) << unreadable.error().toStdString();
    // The same store read with recent() skips the bad file and returns what it can, so its callers
    // cannot tell that something went wrong.
    EXPECT_EQ(messages(LogStore::recent(10)), (QStringList{"kept"}));

    LogStore::setFilePath(QString());
    // Turned off is an error here, not an empty list, so a caller can tell it from an hour without
    // entries.
    const auto off = recentLogEntriesUnder(100, hourAgo, {QStringLiteral("parlomatic")});
    ASSERT_FALSE(off.ok());
    EXPECT_EQ(off.error(), QStringLiteral("the log file is turned off"));
}

TEST_F(LoggerTest, RecentSkipsLinesItCannotParse)
{
    log.info("before");
    {
        QFile f(logPath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Two ways to be unparsable: no header at all, and a header of the right shape whose time
        // is not a time.
        f.write("garbage without a header\nnot-a-time info x/y: z\n");
    }
    LogStore::setFilePath(logPath()); // reopen after the outside write
    log.info("after");
    EXPECT_EQ(messages(LogStore::recent(10)), (QStringList{"before", "after"}));
}

TEST_F(LoggerTest, MinimumLevelDropsLowerLevels)
{
    LogStore::setMinimumLevel(LogLevel::notice);
    log.debug("d");
    log.info("i");
    log.notice("n");
    log.fault("f");
    // The threshold itself passes: notice is kept along with the higher fault, and the two lower
    // levels are dropped.
    EXPECT_EQ(messages(LogStore::recent(10)), (QStringList{"n", "f"}));
}

// Speech brings matcher and recogniser lines several times a second: they
// stay out of the terminal, and out of the file unless asked for.
TEST_F(LoggerTest, DebugLinesReachOnlyTheFileAndOnlyWhenAskedFor)
{
    struct Case {
        const char* debugVariable; // nullptr: unset
        QStringList inFile;
    };
    const QStringList all{"d", "i", "n", "e", "f"};
    const QStringList fromInfo{"i", "n", "e", "f"};
    // Unset, empty and "0" leave debug lines out of the file; "1" and "yes" let them in.
    const Case cases[] = {
        {nullptr, fromInfo},
        {"", fromInfo},
        {"0", fromInfo},
        {"1", all},
        {"yes", all},
    };
    const QByteArray saved = qgetenv("PARLOMATIC_DEBUG");
    // Kept apart from the value, since qgetenv returns an empty array both for an unset and for an
    // empty variable, and the two must be restored differently.
    const bool wasSet = qEnvironmentVariableIsSet("PARLOMATIC_DEBUG");
    LogStore::setStderrEnabled(true);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debugVariable ? c.debugVariable : "(unset)");
        if (c.debugVariable)
            qputenv("PARLOMATIC_DEBUG", c.debugVariable);
        else
            qunsetenv("PARLOMATIC_DEBUG");
        // Called after the variable is set, because this is where it takes effect; it also
        // replaces the levels chosen in SetUp.
        LogStore::useDefaultLevels();
        // A file of its own for each row, or recent(10) would return the entries of the rows
        // before as well.
        LogStore::setFilePath(sandbox.path(QStringLiteral("logs/levels%1.log").arg(n++)));

        ::testing::internal::CaptureStderr();
        log.debug("d");
        log.info("i");
        log.notice("n");
        log.error("e");
        log.fault("f");
        const QStringList terminal = QString::fromStdString(::testing::internal::GetCapturedStderr())
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        EXPECT_EQ(messages(LogStore::recent(10)), c.inFile);
        // Three lines in every row: the variable changes the file's level and leaves the terminal
        // at notice and above.
        ASSERT_EQ(terminal.size(), 3) << terminal.join('\n').toStdString();
        EXPECT_TRUE(terminal[0].endsWith(" notice parlomatic.test/unit: n")) << terminal[0].toStdString();
        EXPECT_TRUE(terminal[1].endsWith(" error parlomatic.test/unit: e")) << terminal[1].toStdString();
        EXPECT_TRUE(terminal[2].endsWith(" fault parlomatic.test/unit: f")) << terminal[2].toStdString();
    }
    if (wasSet)
        qputenv("PARLOMATIC_DEBUG", saved);
    else
        qunsetenv("PARLOMATIC_DEBUG");
}

TEST_F(LoggerTest, TheTerminalAndTheFileHaveTheirOwnLevels)
{
    LogStore::setStderrEnabled(true);
    // The file is stricter than the terminal here, so the info line must reach the terminal
    // although the file drops it.
    LogStore::setMinimumLevel(LogLevel::error);
    LogStore::setStderrMinimumLevel(LogLevel::info);
    ::testing::internal::CaptureStderr();
    log.debug("d");
    log.info("i");
    log.error("e");
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages(LogStore::recent(10)), (QStringList{"e"}));
    EXPECT_NE(terminal.find("info parlomatic.test/unit: i"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("error parlomatic.test/unit: e"), std::string::npos) << terminal;
    // Searched with the colon and space before it, as a bare d also occurs in ordinary words of
    // the line.
    EXPECT_EQ(terminal.find(": d"), std::string::npos) << terminal;
}

TEST_F(LoggerTest, RotatesAndReadsBackAcrossRotatedFiles)
{
    // Each line is about 60 bytes: five fit in one file.
    LogStore::setRotation(320, 2);
    // With five lines to a file, thirty lines fill six files; one current and two old ones remain,
    // so about fifteen lines are left to compare.
    QStringList written;
    for (int i = 0; i < 30; ++i) {
        written << QStringLiteral("entry %1").arg(i, 2, 10, QLatin1Char('0'));
        log.info(written.last());
    }

    qsizetype linesOnDisk = 0;
    for (const QString& name : QStringList{logPath(), logPath() + ".1", logPath() + ".2"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFile::exists(name));
        EXPECT_LE(QFileInfo(name).size(), 320);
        // Counted from the raw files, so that the store's own reading can be checked against it
        // below.
        linesOnDisk += fileLines(name).size();
    }
    EXPECT_FALSE(QFile::exists(logPath() + ".3")) << "only two old files are kept";

    const QStringList kept = messages(LogStore::recent(1000));
    ASSERT_EQ(kept.size(), linesOnDisk);
    ASSERT_LT(kept.size(), written.size()) << "the oldest entries were rotated away";
    EXPECT_EQ(kept, written.mid(written.size() - kept.size())) << "contiguous, oldest first, ending with the last";
    // Six entries are one more than a file holds: 25 to 29 are in the current file, and 24 has to
    // come from the first rotated one.
    EXPECT_EQ(messages(LogStore::recent(6)), written.mid(24));
}

TEST_F(LoggerTest, ConcurrentLoggersWriteWholeLines)
{
    // The 3200 lines of about 264 bytes make some 845 KB, far below this limit, so a line that is
    // gone was lost in writing and not rotated away.
    LogStore::setRotation(64 * 1024 * 1024, 3);
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    // Long, uniform text makes each write bigger, and a piece of another line inside it shows up
    // in the comparison below.
    const QString padding(200, QLatin1Char('x'));
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it; the padding can be a
    // reference, as the threads are joined before it goes away.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &padding] {
            const Logger logger("parlomatic.speech", QStringLiteral("thread%1").arg(t));
            for (int i = 0; i < kLines; ++i)
                logger.info("%1 %2 %3", {pub(t), pub(i), pub(padding)});
        });
    // The store is read only after every thread has ended, so the counts below are final.
    for (auto& thread : threads)
        thread.join();

    // Asks for twice the expected number, so that duplicated lines would show instead of being cut
    // off by the limit.
    const auto entries = LogStore::recent(kThreads * kLines * 2);
    ASSERT_EQ(entries.size(), kThreads * kLines);
    ASSERT_EQ(fileLines(logPath()).size(), kThreads * kLines) << "no line was torn or merged";
    QSet<QString> seen;
    for (const auto& e : entries) {
        const QStringList parts = e.message.split(' ');
        ASSERT_EQ(parts.size(), 3) << e.line.toStdString();
        // The number stands in both the header and the message, so a header joined to another
        // thread's text would not match.
        EXPECT_EQ(e.category, "thread" + parts[0]);
        EXPECT_EQ(parts[2], padding);
        seen.insert(parts[0] + ':' + parts[1]);
    }
    // As many distinct thread and line pairs as entries: nothing was written twice in place of
    // something lost.
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

TEST_F(LoggerTest, AnEmptyPathWritesNoFile)
{
    // SetUp had already named a file, but it is created by the first write, so none may exist
    // afterwards.
    LogStore::setFilePath(QString());
    log.info("nowhere");
    EXPECT_TRUE(LogStore::recent(10).isEmpty());
    EXPECT_FALSE(QFile::exists(logPath()));
}

} // namespace
} // namespace pm
