#pragma once

#include "base/Preferences.h"
#include "core/Phrase.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace pm::test {

// A home of its own for one run of the program: its data folder (phrase
// file, logs, crash reports) and its config folder (preferences, autostart).
class ProgramHome {
public:
    ProgramHome();

    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    void writePhrases(const QList<Phrase>& phrases);
    // The program's preferences file, written before the program starts.
    Preferences& preferences() { return *m_preferences; }
    // Onboarding done and both permissions agreed, as a user who set it up.
    void completeSetUp();

    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_preferences;
};

// One parlomatic process; ended when the object goes.
class ProgramRun {
public:
    explicit ProgramRun(
        const ProgramHome& home, const QProcessEnvironment& environment = {}, const QStringList& arguments = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Waits until a line containing `needle` has been written, to the log
    // file (from this run's start on) or to the terminal.
    bool waitForLog(const QString& needle, int timeoutMs = 20'000);
    bool hasLogged(const QString& needle);
    // How many times a line with `needle` was written so far.
    int timesLogged(const QString& needle);
    bool waitForExit(int timeoutMs = 10'000);
    int exitCode() const;
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    // Everything the program wrote so far, terminal then log file, for
    // failure messages.
    QString output();
    // What it wrote to stdout and stderr only.
    QString terminal();
    void end();

private:
    void read();

    QProcess m_process;
    QString m_terminal;
    QString m_logPath;
    qint64 m_logRead = 0; // bytes of the log file taken into m_log
    QString m_log;
};

// The program under test (the build's parlomatic).
QString programPath();

} // namespace pm::test
