/*
 * Decides which open windows belong to an application and picks the one to bring forward.
 * identityOf() reduces a desktop entry to the few names that can be compared, ownsWindow() holds
 * one window against them, and frontWindowOf() applies that test down the stacking order. Process
 * names come through a callback, asked only after the window's class names failed to match.
 */
#include "actions/AppWindows.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace pm {
namespace {

// An empty name matches nothing, so a blank identity field can't claim windows that have no class.
bool sameName(const QString& a, const QString& b) { return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0; }

// "env A=1 prog" runs prog.
QString programOf(const QStringList& args)
{
    // For `env -u LANG A=1 /usr/bin/prog -x`, i goes from 1 to 3 past "-u LANG", then to 4 past
    // "A=1", and the result is "prog". If the words run out, value() gives an empty string and so
    // an empty name.
    qsizetype i = 0;
    if (QFileInfo(args.value(0)).fileName() == QLatin1String("env")) {
        i = 1;
        while (i < args.size() && (args[i].contains(u'=') || args[i].startsWith(u'-'))) {
            // -u NAME and -C DIR take the next word.
            if (args[i] == QLatin1String("-u") || args[i] == QLatin1String("-C"))
                ++i;
            ++i;
        }
    }
    return QFileInfo(args.value(i)).fileName();
}

// Programs that run other programs: their name says nothing about which
// application a process is.
bool isLauncherProgram(const QString& name)
{
    static const QStringList launchers{"sh", "bash", "dash", "env", "flatpak", "snap", "java", "node", "perl", "ruby",
        "gjs", "mono", "wine", "python", "python3", "electron"};
    return launchers.contains(name);
}

} // namespace

AppIdentity identityOf(const DesktopEntry& entry, const ApplicationCatalog& apps)
{
    AppIdentity id;
    id.desktopId = entry.id;
    id.startupWMClass = entry.startupWMClass;
    if (auto args = apps.commandLine(entry)) {
        id.program = programOf(*args);
        // With the name kept, every application run by python3 would own the windows of all the
        // others.
        if (isLauncherProgram(id.program))
            id.program.clear();
    }
    return id;
}

QStringList procProcessNames(std::int64_t pid)
{
    QStringList names;
    const QString base = QStringLiteral("/proc/%1/").arg(pid);
    const QString exe = QFileInfo(base + QStringLiteral("exe")).symLinkTarget();
    if (!exe.isEmpty())
        names << QFileInfo(exe).fileName();
    QFile cmdline(base + QStringLiteral("cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray all = cmdline.read(4096);
        const QString first = QString::fromLocal8Bit(all.left(all.indexOf('\0')));
        if (!first.isEmpty())
            names << QFileInfo(first).fileName();
    }
    return names;
}

bool ownsWindow(const AppIdentity& app, const ClientWindow& window, const ProcessNames& names)
{
    if (window.pid > 0
        && std::find(app.launchedPids.begin(), app.launchedPids.end(), window.pid) != app.launchedPids.end())
        return true;
    if (!app.startupWMClass.isEmpty())
        return sameName(app.startupWMClass, window.className) || sameName(app.startupWMClass, window.instanceName);
    // "org.example.Editor" gives "Editor", which fits the class "editor" too, as case is ignored;
    // an ID without a dot gives itself.
    const QString lastPart = app.desktopId.section(u'.', -1);
    for (const QString& wanted : {app.desktopId, lastPart, app.program})
        if (sameName(wanted, window.className) || sameName(wanted, window.instanceName))
            return true;
    if (window.pid > 0 && !app.program.isEmpty()) {
        for (const QString& n : names(window.pid))
            if (n == app.program)
                return true;
    }
    return false;
}

std::optional<ClientWindow> frontWindowOf(
    const AppIdentity& app, const std::vector<ClientWindow>& windows, const ProcessNames& names)
{
    std::optional<ClientWindow> anyKind;
    // Walking backwards goes from the top down, so the first match is the top-most, and the first
    // window kept in anyKind is as well.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!ownsWindow(app, *it, names))
            continue;
        if (it->ordinary && !it->hidden)
            return *it;
        if (!anyKind)
            anyKind = *it;
    }
    return anyKind;
}

} // namespace pm
