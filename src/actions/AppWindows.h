#pragma once

#include "platform/Applications.h"
#include "platform/WindowSystem.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pm {

// What tells the windows of one application from the others.
struct AppIdentity {
    QString desktopId; // "org.example.Editor"
    QString startupWMClass; // decides alone when the entry names it
    QString program; // base name of the program the Exec line runs
    std::vector<std::int64_t> launchedPids; // processes this launcher started
};

AppIdentity identityOf(const DesktopEntry& entry, const ApplicationCatalog& apps);

// The program names of a running process: the base names of its executable
// and of its first command-line word (/proc/<pid>/exe and cmdline).
using ProcessNames = std::function<QStringList(std::int64_t pid)>;
QStringList procProcessNames(std::int64_t pid);

// The window belongs to the application: its WM_CLASS is the entry's
// StartupWMClass; without one, WM_CLASS is the ID, the ID's last part or the
// program; or its _NET_WM_PID is a process we started or that runs the program.
bool ownsWindow(const AppIdentity& app, const ClientWindow& window, const ProcessNames& names = procProcessNames);

// The window to bring forward: the top-most shown ordinary window of the
// application, else its top-most window of any kind. `windows` is bottom to top.
std::optional<ClientWindow> frontWindowOf(
    const AppIdentity& app, const std::vector<ClientWindow>& windows, const ProcessNames& names = procProcessNames);

} // namespace pm
