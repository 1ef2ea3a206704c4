// The parlomatic program as a whole process: one instance per data folder,
// and a way in when the desktop has no tray.

#include "program/ProgramRun.h"
#include "program/XProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pm::test {
namespace {

#define REQUIRE_DESKTOP()                                                                                              \
    do {                                                                                                               \
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))                     \
            FAIL() << "no test desktop: run under eval \"$(scripts/ci-services start)\"";                              \
    } while (0)

const QString settingsTitle = QStringLiteral("Parlomatic Settings");

TEST(Program, ASecondLaunchHandsOverToTheFirstAndExits)
{
    REQUIRE_DESKTOP();
    ProgramHome home;
    home.completeSetUp();
    ProgramRun first(home);
    ASSERT_TRUE(first.waitForLog(QStringLiteral("Launch: program path="))) << first.output().toStdString();
    EXPECT_FALSE(findWindow(settingsTitle));

    ProgramRun second(home);
    ASSERT_TRUE(second.waitForExit()) << second.output().toStdString();
    EXPECT_EQ(second.exitCode(), 0);
    // It never got as far as building anything.
    EXPECT_FALSE(second.output().contains(QStringLiteral("Coordinator ready"))) << second.output().toStdString();

    EXPECT_TRUE(first.waitForLog(QStringLiteral("Another start asked for open-settings")));
    EXPECT_TRUE(QTest::qWaitFor([] { return findWindow(settingsTitle).has_value(); }, 10'000));
    EXPECT_TRUE(first.running());
}

// What a desktop's own shortcut runs (GNOME's custom shortcut): the running
// program mutes, then unmutes, and no window opens.
TEST(Program, ASecondLaunchWithToggleListeningMutesAndUnmutesTheFirst)
{
    REQUIRE_DESKTOP();
    ProgramHome home;
    home.completeSetUp();
    ProgramRun first(home);
    ASSERT_TRUE(first.waitForLog(QStringLiteral("Listening started OK"))) << first.output().toStdString();

    const QString asked = QStringLiteral("Another start asked for toggle-listening");
    int times = 0;
    for (const QString after : {QStringLiteral("Listening stopped"), QStringLiteral("Listening started OK")}) {
        SCOPED_TRACE(after.toStdString());
        ++times;
        const int before = first.timesLogged(after);
        ProgramRun toggle(home, {}, {QStringLiteral("--toggle-listening")});
        ASSERT_TRUE(toggle.waitForExit()) << toggle.output().toStdString();
        EXPECT_EQ(toggle.exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return first.timesLogged(asked) == times; }, 10'000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return first.timesLogged(after) > before; }, 10'000))
            << first.output().toStdString();
    }
    EXPECT_FALSE(findWindow(settingsTitle));
    EXPECT_TRUE(first.running());
}

// A start that must not run says why where a user who started it from a menu
// looks, and stops before building anything.
void expectRefusal(ProgramRun& run, const QString& reason)
{
    ASSERT_TRUE(run.waitForLog(reason)) << run.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto box = findWindow(QStringLiteral("Parlomatic"));
            return box && box->pid == run.pid();
        },
        10'000));
    EXPECT_FALSE(run.output().contains(QStringLiteral("Coordinator ready"))) << run.output().toStdString();
    // The session's end closes it, as it ends the program.
    ::kill(static_cast<pid_t>(run.pid()), SIGTERM);
    ASSERT_TRUE(run.waitForExit(3000));
    EXPECT_EQ(run.exitCode(), 1);
}

TEST(Program, ASecondLaunchFromAnotherRuntimeFolderIsRefusedNotRunTwice)
{
    REQUIRE_DESKTOP();
    ProgramHome home;
    home.completeSetUp();
    ProgramRun first(home);
    ASSERT_TRUE(first.waitForLog(QStringLiteral("Launch: program path="))) << first.output().toStdString();

    QTemporaryDir otherRuntime;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
    ProgramRun second(home, env);
    expectRefusal(second, QStringLiteral("Parlomatic is already running on"));
    EXPECT_TRUE(first.running());
}

TEST(Program, AFallbackRuntimeFolderSomeoneElseMadeIsRefused)
{
    REQUIRE_DESKTOP();
    ProgramHome home;
    home.completeSetUp();
    // No runtime folder named: the lock and socket would go below TMPDIR,
    // where another user made the folder first, open to all.
    const QString tmp = home.path(QStringLiteral("tmp"));
    const QString planted = tmp + QStringLiteral("/parlomatic-%1").arg(getuid());
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_TRUE(QFile::setPermissions(planted, QFileDevice::Permissions(0x7777)));
    QProcessEnvironment env = home.environment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    ProgramRun run(home, env);
    expectRefusal(run, QStringLiteral("Refusing the folder %1: other users can open it").arg(planted));
    EXPECT_TRUE(QDir(planted).isEmpty()) << "a lock or socket was made in it";
}

// A FIFO once hung the start before any window, deaf to SIGTERM; a link to
// /dev/zero was read without end.
TEST(Program, FilesThatNeverEndDoNotStopTheStart)
{
    REQUIRE_DESKTOP();
    ProgramHome home;
    home.completeSetUp();
    const QString phrases = home.dataHome() + QStringLiteral("/Parlomatic/config.json");
    const QString preferences = home.configHome() + QStringLiteral("/Parlomatic/preferences.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(phrases).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(preferences));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), preferences));
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("Launch: program path="), 10'000)) << run.output().toStdString();
    EXPECT_TRUE(
        run.hasLogged(QStringLiteral("Phrase file %1 could not be read (it is a FIFO, not a file)").arg(phrases)))
        << run.output().toStdString();
    EXPECT_TRUE(
        run.hasLogged(QStringLiteral("Preferences file %1 left as it is: it is a device, not a file").arg(preferences)))
        << run.output().toStdString();
    EXPECT_TRUE(QFileInfo(preferences).isSymLink());
    ::kill(static_cast<pid_t>(run.pid()), SIGTERM);
    EXPECT_TRUE(run.waitForExit(5000));
}

TEST(Program, AFirstLaunchBuildsInOrderAndOpensOnboarding)
{
    REQUIRE_DESKTOP();
    ProgramHome home; // nothing stored: a first launch
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("Launch: canPostEvents="))) << run.output().toStdString();
    const QString out = run.output();
    const auto at = [&](const char* line) { return out.indexOf(QString::fromUtf8(line)); };
    // Defaults exist before the coordinator reads any preference, and the
    // launch work follows the coordinator.
    EXPECT_GE(at("Default preferences registered"), 0);
    EXPECT_LT(at("Default preferences registered"), at("SpeechState"));
    EXPECT_LT(at("SpeechState"), at("Coordinator ready"));
    EXPECT_LT(at("Coordinator ready"), at("Launch: appID="));
    // Nothing records before the user agreed.
    EXPECT_LT(at("startListening"), 0) << out.toStdString();
    // Those lines went to the log file; the terminal gets warnings and
    // errors only, debug lines asked for or not.
    const QRegularExpression chatter(QStringLiteral(R"(^\S+ (debug|info) )"), QRegularExpression::MultilineOption);
    EXPECT_FALSE(chatter.match(run.terminal()).hasMatch()) << run.terminal().toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([] { return findWindow(QStringLiteral("Welcome to Parlomatic")).has_value(); }, 10'000));
    // Nothing is asked over it: its own button asks, once.
    QTest::qWait(1500);
    EXPECT_FALSE(findWindow(QStringLiteral("Parlomatic"))) << "a consent question opened unasked";
}

TEST(Program, ACrashOfTheRunningProgramLeavesAReport)
{
    REQUIRE_DESKTOP();
    ProgramHome home;
    home.completeSetUp();
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("Launch: canPostEvents="))) << run.output().toStdString();
    ::kill(static_cast<pid_t>(run.pid()), SIGSEGV);
    ASSERT_TRUE(run.waitForExit());
    const QDir crashes(home.dataHome() + QStringLiteral("/Parlomatic/crashes"));
    const QStringList reports = crashes.entryList({QStringLiteral("crash-*.log")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile report(crashes.filePath(reports[0]));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), QByteArray("Signal 11 received"));
}

// An X server of the test's own with no tray host on it.
class BareDisplay {
public:
    BareDisplay()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (m_server.waitForStarted() && QTest::qWaitFor([&] { return m_server.canReadLine(); }, 10'000))
            m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    }
    ~BareDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString name() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

TEST(Program, WithoutATrayTheSettingsWindowOpensAtLaunch)
{
    REQUIRE_DESKTOP();
    BareDisplay bare;
    ASSERT_FALSE(bare.name().isEmpty());
    ProgramHome home;
    home.completeSetUp();
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("DISPLAY"), bare.name());
    ProgramRun run(home, env);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("No system tray on this desktop"))) << run.output().toStdString();

    const QByteArray ownDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", bare.name().toLocal8Bit());
    const bool shown = QTest::qWaitFor([] { return findWindow(settingsTitle).has_value(); }, 10'000);
    qputenv("DISPLAY", ownDisplay);
    EXPECT_TRUE(shown) << run.output().toStdString();
    EXPECT_TRUE(run.running());
}

} // namespace
} // namespace pm::test
