/*
 * Drives a running sway through command-line tools: swaymsg for queries and commands, grim for
 * screenshots. enter() comes first, because it puts the display and socket into the environment
 * that Qt and the child processes read. The queries all go through message(), which turns a failed
 * run into a null document, so callers see failure as an empty result.
 */
#include "support/SwaySession.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A failed start, a crash, a non-zero exit or ten seconds without an end all give a null
    // array.
    if (!p.waitForFinished(10'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Searches depth first, tiled children before floating ones. A focused node without a name reads
// as none.
QString findFocused(const QJsonObject& node)
{
    if (node.value(QStringLiteral("focused")).toBool())
        return node.value(QStringLiteral("name")).toString();
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
            if (QString name = findFocused(child.toObject()); !name.isEmpty())
                return name;
    }
    return {};
}

} // namespace

bool SwaySession::enter()
{
    const QByteArray display = qgetenv("PARLOMATIC_CI_WAYLAND_DISPLAY");
    const QByteArray socket = qgetenv("PARLOMATIC_CI_SWAYSOCK");
    if (display.isEmpty() || socket.isEmpty())
        return false;
    qputenv("WAYLAND_DISPLAY", display);
    qputenv("SWAYSOCK", socket);
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("XDG_SESSION_TYPE", "wayland");
    // The variables alone prove little; an answer to this query shows that sway is running.
    return !message(QStringLiteral("get_version")).isNull();
}

QJsonDocument SwaySession::message(const QString& type, const QString& payload)
{
    QStringList args{QStringLiteral("-r"), QStringLiteral("-t"), type};
    if (!payload.isEmpty())
        args << payload;
    return QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), args));
}

bool SwaySession::command(const QString& commands)
{
    // Sway sends one reply per command, so an empty list means that the call itself failed.
    const QJsonArray replies = message(QStringLiteral("command"), commands).array();
    if (replies.isEmpty())
        return false;
    for (const QJsonValue& r : replies)
        if (!r.toObject().value(QStringLiteral("success")).toBool())
            return false;
    return true;
}

QString SwaySession::focusedName() { return findFocused(message(QStringLiteral("get_tree")).object()); }

QImage SwaySession::grab(const QRect& area)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grab.png"));
    const QString geometry
        = QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    // grim writes to the file and prints nothing, so empty output is no failure by itself; the
    // missing file decides.
    if (run(QStringLiteral("grim"), {QStringLiteral("-g"), geometry, file}).isNull() && !QFile::exists(file))
        return {};
    // The image is loaded before the temporary folder is deleted on return.
    return QImage(file);
}

int runOnSway(int argc, char** argv, bool* onSway)
{
    *onSway = SwaySession::enter();
    // Qt chooses its platform when the QApplication is constructed, so this must be set before.
    if (!*onSway)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace pm::test
