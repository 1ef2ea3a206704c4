#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace pm {

// One application's desktop entry (the [Desktop Entry] group).
struct DesktopEntry {
    QString id; // the desktop-entry ID, without ".desktop"
    QString filePath;
    QString name;
    QString icon;
    QString exec;
    QString tryExec;
    QString workingDirectory; // Path=
    QString startupWMClass;
    bool hidden = false; // Hidden=true: deleted by the user
    bool noDisplay = false; // NoDisplay=true: launchable, but kept out of menus
    QStringList onlyShowIn; // OnlyShowIn=: shown only on these desktops
    QStringList notShowIn; // NotShowIn=: never shown on these
};

namespace apps {

// The ID without a trailing ".desktop".
QString normalizedId(const QString& id);
// A desktop-entry ID names a file inside the applications folders and
// nothing else: not empty, no "/", no "..", no control characters.
bool isValidDesktopId(const QString& id);
// $XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS/applications, in
// order of precedence (defaults ~/.local/share, /usr/local/share, /usr/share).
QStringList applicationFolders();
// The entry that the ID names in the first folder that has it ("a-b" may also
// be "a/b.desktop"); none for an invalid ID, a missing or hidden entry, an
// entry that is not an application, or a TryExec program that is missing.
std::optional<DesktopEntry> findDesktopEntry(const QString& id);
// The applications a menu would offer, sorted by name: each ID once, taken
// from the first folder that has it, without hidden or NoDisplay entries,
// entries whose TryExec program is missing, and those that OnlyShowIn or
// NotShowIn keep off the current desktops ($XDG_CURRENT_DESKTOP).
std::vector<DesktopEntry> visibleApplications();
// Whether OnlyShowIn and NotShowIn let the entry show on these desktops.
bool showsOn(const DesktopEntry& entry, const QStringList& desktops);
// The entry of one file; fails naming what is wrong.
Result<DesktopEntry> readDesktopEntry(const QString& filePath, const QString& id);
// The Exec line as program and arguments by the Desktop Entry rules:
// quoting and escapes undone, %f %F %u %U dropped, %i %c %k expanded, %%
// kept as "%"; an unknown field code or bad quoting is a failure.
Result<QStringList> execArguments(const DesktopEntry& entry);
// Starts the program detached, never through a shell; returns its PID.
Result<qint64> launchDetached(const DesktopEntry& entry);

} // namespace apps

// The installed applications, by desktop-entry ID, as the launcher and the
// window matching see them.
class ApplicationCatalog {
public:
    virtual ~ApplicationCatalog() = default;
    // The applications a picker offers (apps::visibleApplications).
    virtual std::vector<DesktopEntry> visible() const = 0;
    // The entry the ID names (apps::findDesktopEntry).
    virtual std::optional<DesktopEntry> find(const QString& id) const = 0;
    // Its command line as program and arguments (apps::execArguments).
    virtual Result<QStringList> commandLine(const DesktopEntry& entry) const = 0;
    // Starts it detached, never through a shell; returns its PID.
    virtual Result<qint64> launch(const DesktopEntry& entry) const = 0;
};

// The host's: the XDG applications folders.
std::shared_ptr<ApplicationCatalog> makeApplicationCatalog();

} // namespace pm
