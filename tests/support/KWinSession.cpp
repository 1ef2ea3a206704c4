/*
 * Moves a test process into a headless KWin session and lets it read back what KWin shows. The
 * path starts in runOnKWin(): enter() redirects the environment, writes a desktop entry that asks
 * for restricted interfaces and polls until KWin grants them, and then the application is created
 * and the tests run. activeTitle() and grab() rely on that environment and grant, so they belong
 * after a successful enter().
 */
#include "support/KWinSession.h"

#include "platform/linux/desktop/KWinWindowSystem.h"
#include "platform/linux/wayland/WaylandGlobals.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace pm::test {
namespace {

// Where KWin reads which restricted interfaces a program asked for: an
// entry whose Exec is that program's executable.
bool writeGrant(const QString& folder, QString& why)
{
    // Resolves the link to the real executable, whose path goes into Exec and whose file name
    // names the entry: /build/foo gives foo.desktop. An entry left by an earlier run is
    // overwritten.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QFile entry(QDir(folder).filePath(QFileInfo(exe).fileName() + QStringLiteral(".desktop")));
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        why = QStringLiteral("cannot write %1").arg(entry.fileName());
        return false;
    }
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nNoDisplay=true\nExec=%2\n"
                               "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"
                               "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n")
                    .arg(QFileInfo(exe).fileName(), exe)
                    .toUtf8());
    // The entry is flushed and closed as it goes out of scope, so the complete file is on disk
    // before enter() starts probing.
    return true;
}

} // namespace

// A variable that is set but empty counts as missing.
bool KWinSession::configured()
{
    return !qEnvironmentVariableIsEmpty("PARLOMATIC_CI_KWIN_DISPLAY")
        && !qEnvironmentVariableIsEmpty("PARLOMATIC_CI_KWIN_DBUS")
        && !qEnvironmentVariableIsEmpty("PARLOMATIC_CI_KWIN_APPLICATIONS");
}

bool KWinSession::enter(QString& why)
{
    const QByteArray display = qgetenv("PARLOMATIC_CI_KWIN_DISPLAY");
    const QByteArray bus = qgetenv("PARLOMATIC_CI_KWIN_DBUS");
    const QString applications = qEnvironmentVariable("PARLOMATIC_CI_KWIN_APPLICATIONS");
    // Checked before the environment is touched, so a run without KWin keeps its own. Failures
    // further down leave the new values in place.
    if (!configured()) {
        why = QStringLiteral("needs the headless KWin of scripts/ci-services (PARLOMATIC_CI_KWIN=1)");
        return false;
    }
    // These must be set before the application object and the first use of the session bus, which
    // read them once.
    qputenv("WAYLAND_DISPLAY", display);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qunsetenv("SWAYSOCK");
    if (!writeGrant(applications, why))
        return false;
    // KWin notices a new entry within a few seconds, on a later connection.
    QDeadlineTimer deadline(15'000);
    while (true) {
        const wayland::CompositorGlobals globals = wayland::probeGlobals();
        // A missing connection fails at once; waiting is for a KWin that answers but has not yet
        // granted the interface.
        if (!globals.connected) {
            why = QStringLiteral("KWin does not answer on %1").arg(QString::fromLocal8Bit(display));
            return false;
        }
        if (globals.has("org_kde_kwin_fake_input"))
            return true;
        // Tested after a probe, so at least one takes place; with 200 ms pauses, 15 seconds allow
        // about 75 at most.
        if (deadline.hasExpired()) {
            why = QStringLiteral("KWin did not grant its fake input to this test's desktop entry");
            return false;
        }
        QThread::msleep(200);
    }
}

QString KWinSession::activeTitle()
{
    KWinWindowSystem windows;
    const auto active = windows.activeWindow();
    const auto list = windows.clientWindows();
    if (!active || !list)
        return {};
    // The active id and the list come from separate calls, so the window may be gone by now; the
    // title is then empty.
    auto it = std::find_if(list->begin(), list->end(), [&](const ClientWindow& w) { return w.id == *active; });
    return it == list->end() ? QString() : it->title;
}

// Returns a null image on failure.
QImage KWinSession::grab(const QRect& area)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const QDBusMessage reply = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin.ScreenShot2"),
            QStringLiteral("/org/kde/KWin/ScreenShot2"), QStringLiteral("org.kde.KWin.ScreenShot2"),
            QStringLiteral("CaptureArea"));
        // The descriptor object duplicates fds[1], so the original can be closed straight after.
        // Any write end still open in this process would keep the read loop from reaching end of
        // file.
        call << area.x() << area.y() << uint(area.width()) << uint(area.height()) << QVariantMap{}
             << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        ::close(fds[1]);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10'000);
    }(); // gone with the call: the duplicate of the write end it held, so the read below ends
    QByteArray data;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // KWin writes the pixels after it answered, and closes its end.
        char chunk[65536];
        // A pipe hands over large images in pieces, so this reads until the writer closes (0) or
        // an error (-1).
        for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
            data.append(chunk, n);
    }
    ::close(fds[0]);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    // A stride of 400 and 50 rows need 20000 bytes; with fewer, QImage would read past the buffer.
    // Widening before the multiplication avoids int overflow.
    if (width <= 0 || height <= 0 || data.size() < qsizetype(stride) * height)
        return {};
    // QImage only borrows the buffer here, and copy() gives the result its own pixels before data
    // is freed.
    return QImage(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, format).copy();
}

int runOnKWin(int argc, char** argv, bool* onKWin, QString* why)
{
    *onKWin = KWinSession::enter(*why);
    // Also replaces the "wayland" that a failed enter() may have left behind, so the application
    // can still start and tests can check onKWin.
    if (!*onKWin)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform is chosen, because the constructor reads QT_QPA_PLATFORM.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace pm::test
