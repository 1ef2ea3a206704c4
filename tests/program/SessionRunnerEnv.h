#pragma once

#include "actions/ActionErrorText.h"
#include "actions/DefaultActionRunner.h"
#include "actions/RealCGEventPoster.h"
#include "support/QtTestApp.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {

inline void PrintTo(const ActionResult& r, std::ostream* os) { *os << describe(r).toStdString(); }

namespace test {

// The test desktop of scripts/ci-services for a runner made as the
// application makes it: a graphical application on $DISPLAY, a home of the
// test's own, and no system bus, so that nothing of the machine (radios,
// logind) is touched. Call before anything connects to a bus.
inline testing::AssertionResult startSessionApp(const char* name)
{
    quietLogs();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return testing::AssertionFailure() << "no X display: run under scripts/ci-services";
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + home.filePath(QStringLiteral("no-system-bus"))).toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP"); // openbox has no desktop chords
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static QByteArray program(name);
    static char* argv[] = {program.data(), nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
    return testing::AssertionSuccess();
}

// Runs the action with the event loop turning, as the application does.
inline ActionResult runToEnd(ActionRunner& runner, const Action& action)
{
    QFuture<ActionResult> f = runner.run(action, 0);
    EXPECT_TRUE(spinUntilFinished(f, 30'000)) << "the action did not finish";
    return f.isFinished() ? f.result() : ActionResult::failure(ActionError::unknown(QStringLiteral("unfinished")));
}

inline ActionResult unknown(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

// pactl on the private sound server, whatever this process's own PULSE_SERVER says.
class SoundServer {
public:
    // The server this process is pointed at now, or the one given.
    explicit SoundServer(QByteArray server = qgetenv("PULSE_SERVER")) : m_server(std::move(server)) {}

    bool present() const { return !m_server.isEmpty(); }

    QString pactl(const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(m_server));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pactl"), args);
        const bool finished = p.waitForFinished(20'000);
        EXPECT_TRUE(finished && p.exitCode() == 0)
            << "pactl " << args.join(u' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The raw volume of the default sink's first channel (65536 = 100 %).
    int sinkVolume() const
    {
        // "Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: ..."
        const auto m = QRegularExpression(QStringLiteral(R"(:\s*(\d+)\s*/)"))
                           .match(pactl({QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    bool sinkMuted() const { return muted(QStringLiteral("get-sink-mute"), QStringLiteral("@DEFAULT_SINK@")); }
    bool sourceMuted() const { return muted(QStringLiteral("get-source-mute"), QStringLiteral("@DEFAULT_SOURCE@")); }

    void set(int volumePercent, bool sinkMute, bool sourceMute) const
    {
        pactl({QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"),
            QStringLiteral("%1%").arg(volumePercent)});
        pactl({QStringLiteral("set-sink-mute"), QStringLiteral("@DEFAULT_SINK@"), sinkMute ? "1" : "0"});
        pactl({QStringLiteral("set-source-mute"), QStringLiteral("@DEFAULT_SOURCE@"), sourceMute ? "1" : "0"});
    }

private:
    bool muted(const QString& command, const QString& device) const
    {
        return pactl({command, device}) == QLatin1String("Mute: yes");
    }

    QByteArray m_server;
};

} // namespace test
} // namespace pm
