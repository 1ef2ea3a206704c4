/*
 * Gives each test a home of its own and runs the program in it as a child process. ProgramHome
 * writes phrases and preferences and supplies the environment; ProgramRun starts the program and
 * collects its terminal output and its log file. The queries and waits on that text go through
 * read(), which appends only what is new.
 */
#include "program/ProgramRun.h"

#include "app/PreferenceCatalog.h"
#include "core/PhraseJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <signal.h>

namespace pm::test {

QString programPath()
{
    // Another build of the program (a debugging one) can stand in.
    const QString other = qEnvironmentVariable("PARLOMATIC_TEST_PROGRAM");
    return other.isEmpty() ? QStringLiteral(PARLOMATIC_PROGRAM) : other;
}

ProgramHome::ProgramHome()
{
    QDir().mkpath(dataHome() + QStringLiteral("/Parlomatic"));
    QDir().mkpath(configHome() + QStringLiteral("/Parlomatic"));
    m_preferences = std::make_unique<Preferences>(configHome() + QStringLiteral("/Parlomatic/preferences.json"));
}

void ProgramHome::writePhrases(const QList<Phrase>& phrases)
{
    QFile f(dataHome() + QStringLiteral("/Parlomatic/config.json"));
    if (f.open(QIODevice::WriteOnly))
        f.write(PhraseJson::encode(phrases));
}

QProcessEnvironment ProgramHome::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The tests wait for debug lines (a recognition session's end) too.
    env.insert(QStringLiteral("PARLOMATIC_DEBUG"), QStringLiteral("1"));
    return env;
}

ProgramRun::ProgramRun(const ProgramHome& home, const QProcessEnvironment& environment, const QStringList& arguments)
{
    // An empty environment stands for the home's own. One passed in must carry XDG_DATA_HOME,
    // because the log path is built from it.
    const QProcessEnvironment env = environment.isEmpty() ? home.environment() : environment;
    // The terminal gets warnings and errors only; the rest is in the log
    // file, where an earlier run in the same home left its own lines.
    m_logPath = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Parlomatic/logs/parlomatic.log");
    // Measured before the program starts, so none of its own lines are skipped. A missing file has
    // size 0 and is read from its beginning.
    m_logRead = QFileInfo(m_logPath).size();
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(programPath(), arguments);
    m_process.waitForStarted();
}

ProgramRun::~ProgramRun() { end(); }

void ProgramRun::end()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The program gets five seconds to quit by itself before it is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void ProgramRun::read()
{
    m_terminal += QString::fromUtf8(m_process.readAll());
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly))
        return;
    if (log.size() < m_logRead)
        m_logRead = 0; // rotated
    if (!log.seek(m_logRead))
        return;
    // Whole lines only; the rest is taken with the next read.
    const QByteArray more = log.readAll();
    // For "ab\ncd" the last newline is at 2, so end is 3: "ab\n" is taken and "cd" is read again
    // next time. With no newline, -1 + 1 gives 0 and nothing is taken.
    const qsizetype end = more.lastIndexOf('\n') + 1;
    m_log += QString::fromUtf8(more.left(end));
    m_logRead += end;
}

QString ProgramRun::output()
{
    read();
    return m_terminal + m_log;
}

QString ProgramRun::terminal()
{
    read();
    return m_terminal;
}

bool ProgramRun::hasLogged(const QString& needle)
{
    read();
    return m_log.contains(needle) || m_terminal.contains(needle);
}

int ProgramRun::timesLogged(const QString& needle)
{
    read();
    return int(m_log.count(needle) + m_terminal.count(needle));
}

bool ProgramRun::waitForLog(const QString& needle, int timeoutMs)
{
    return QTest::qWaitFor([&] { return hasLogged(needle); }, timeoutMs);
}

bool ProgramRun::waitForExit(int timeoutMs)
{
    // qWaitFor runs the event loop, through which QProcess learns of the exit. The read() after it
    // picks up the last lines.
    const bool done = QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    read();
    return done;
}

// -1 marks a crash or a kill, for which exitCode() has no meaning.
int ProgramRun::exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }

} // namespace pm::test

namespace pm::test {

// Without this call the home counts as a first launch, and the program opens its welcome window.
void ProgramHome::completeSetUp()
{
    m_preferences->setValue(catalog::hasCompletedOnboarding.name(), true);
    // The answers the consent dialog stores.
    m_preferences->setValue(catalog::microphoneConsent.name(), true);
    m_preferences->setValue(catalog::speechRecognitionConsent.name(), true);
}

} // namespace pm::test
