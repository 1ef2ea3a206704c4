/*
 * Finds applications through their .desktop files in the XDG data folders and reads those files
 * into DesktopEntry values. There are two ways in: findDesktopEntry() looks up one ID,
 * visibleApplications() lists what a menu would show. Both walk applicationFolders() in its order
 * and let the first folder that holds an ID decide, so the order of that list is what makes a
 * user's entry override a system one. Nothing is cached: environment and disk are read again on
 * each call.
 */
#include "platform/Applications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace pm::apps {
namespace {

// Escapes of string values: \s \n \t \r \\ (Exec's own quoting comes later).
QString unescapeValue(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. Elsewhere two characters
        // are consumed: the file's \\$ comes out as \$, which Exec's quoting then reads as a plain
        // $.
        if (v[i] != u'\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const QChar c = v[++i];
        switch (c.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            out += u'\\';
            out += c;
            break; // kept for Exec's quoting rules
        }
    }
    return out;
}

bool isTrue(const QString& v) { return v == QLatin1String("true"); }

// A string list value: items end at ";" (the last one may lack it).
QStringList listValue(const QString& v) { return v.split(u';', Qt::SkipEmptyParts); }

bool programExists(const QString& program)
{
    // A name with a slash is tested as a path, a relative one against the current directory; a
    // bare name is searched for in PATH.
    if (program.contains(u'/')) {
        const QFileInfo f(program);
        return f.isFile() && f.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// "a-b-c" is a-b-c.desktop, or a/b-c.desktop, a/b/c.desktop and so on.
QString findIn(const QString& folder, const QString& id, int depth = 0)
{
    QString direct = folder + u'/' + id + QStringLiteral(".desktop");
    if (QFileInfo(direct).isFile())
        return direct;
    // The direct file was already tried at this depth, so the limit only stops the descent into
    // further subfolders.
    if (depth > 8)
        return {};
    // Each dash in turn is tried as a folder border. For "a-b-c" the first round enters a/ with
    // "b-c", which tries a/b-c.desktop and then a/b/c.desktop; the second enters a-b/ with "c". A
    // dash at position 0 ends the loop, as the folder name would be empty.
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
        const QString sub = folder + u'/' + id.left(dash);
        if (QFileInfo(sub).isDir())
            if (QString found = findIn(sub, id.mid(dash + 1), depth + 1); !found.isEmpty())
                return found;
    }
    return {};
}

} // namespace

// 8 is the length of ".desktop". One suffix is removed, so IDs with and without it compare equal
// afterwards.
QString normalizedId(const QString& id) { return id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id; }

bool isValidDesktopId(const QString& id)
{
    // findIn() joins the ID to folder paths, so slashes and ".." are refused: with them a lookup
    // could leave the application folders. The checks run on the ID without its suffix, so
    // ".desktop" alone counts as empty.
    const QString n = normalizedId(id);
    if (n.isEmpty() || n.size() > 255 || n.contains(u'/') || n.contains(QLatin1String("..")) || n.startsWith(u'-'))
        return false;
    for (QChar c : n)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QStringList applicationFolders()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative XDG_DATA_HOME gives way to ~/.local/share.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    // The user's folder goes first and so takes precedence over the system's. removeDuplicates()
    // keeps the first of equal paths, which leaves that precedence as it is.
    QStringList out{dataHome + QStringLiteral("/applications")};
    for (const QString& d : dataDirs)
        if (!QDir::isRelativePath(d))
            out << QDir::cleanPath(d) + QStringLiteral("/applications");
    out.removeDuplicates();
    return out;
}

// Succeeds only for a file with a [Desktop Entry] group and Type=Application. Hidden, NoDisplay, a
// missing name or a missing program are no failure here: the callers judge those. When a key is
// repeated, the last value stays.
Result<DesktopEntry> readDesktopEntry(const QString& filePath, const QString& id)
{
    using R = Result<DesktopEntry>;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return R::failure(QStringLiteral("Cannot read %1").arg(filePath));
    DesktopEntry e;
    e.id = normalizedId(id);
    e.filePath = filePath;
    QString type;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // The next header after the main group ends the reading, so the Name and Exec of an
            // action group cannot overwrite the application's own. Groups ahead of the main one
            // are skipped.
            if (sawMainGroup)
                break; // only the first group counts
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = inMainGroup;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines outside the main group, without "=" or with an empty key. Translated keys
        // such as Name[de] get past this but equal none of the names below, so the untranslated
        // value is kept.
        if (!inMainGroup || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(QStringView(line).mid(eq + 1).trimmed());
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            e.name = value;
        else if (key == QLatin1String("Icon"))
            e.icon = value;
        else if (key == QLatin1String("Exec"))
            e.exec = value;
        else if (key == QLatin1String("TryExec"))
            e.tryExec = value;
        else if (key == QLatin1String("Path"))
            e.workingDirectory = value;
        else if (key == QLatin1String("StartupWMClass"))
            e.startupWMClass = value;
        else if (key == QLatin1String("Hidden"))
            e.hidden = isTrue(value);
        else if (key == QLatin1String("NoDisplay"))
            e.noDisplay = isTrue(value);
        else if (key == QLatin1String("OnlyShowIn"))
            e.onlyShowIn = listValue(value);
        else if (key == QLatin1String("NotShowIn"))
            e.notShowIn = listValue(value);
    }
    if (!sawMainGroup)
        return R::failure(QStringLiteral("%1 has no [Desktop Entry] group").arg(filePath));
    if (type != QLatin1String("Application"))
        return R::failure(QStringLiteral("%1 is not an application").arg(filePath));
    return e;
}

// Unlike the list, this ignores NoDisplay, OnlyShowIn and NotShowIn: an application that is left
// out of the menu can still be found by its ID.
std::optional<DesktopEntry> findDesktopEntry(const QString& id)
{
    if (!isValidDesktopId(id))
        return std::nullopt;
    const QString n = normalizedId(id);
    for (const QString& folder : applicationFolders()) {
        const QString path = findIn(folder, n);
        if (path.isEmpty())
            continue;
        // The first folder that has the ID decides, also when its entry is
        // hidden: that is how a user deletes a system application.
        auto entry = readDesktopEntry(path, n);
        // A file that cannot be read or is no application also ends the search, instead of falling
        // through to a later folder.
        if (!entry || entry->hidden || (!entry->tryExec.isEmpty() && !programExists(entry->tryExec)))
            return std::nullopt;
        return *entry;
    }
    return std::nullopt;
}

// With desktops "ubuntu" and "GNOME", OnlyShowIn=GNOME shows the entry; one match is enough. A
// match in NotShowIn hides it even if OnlyShowIn matched too. With no desktop known, an entry that
// has OnlyShowIn is not shown. Names are compared with case.
bool showsOn(const DesktopEntry& entry, const QStringList& desktops)
{
    auto named = [&](const QStringList& list) {
        return std::any_of(desktops.begin(), desktops.end(), [&](const QString& d) { return list.contains(d); });
    };
    if (!entry.onlyShowIn.isEmpty() && !named(entry.onlyShowIn))
        return false;
    return !named(entry.notShowIn);
}

std::vector<DesktopEntry> visibleApplications()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    std::vector<DesktopEntry> out;
    QSet<QString> seen;
    for (const QString& folder : applicationFolders()) {
        const QDir root(folder);
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // The iterator's order is the file system's; sorted, the same folder
        // gives the same winner for "a-b" and "a/b" on every machine.
        files.sort();
        for (const QString& path : files) {
            // The path below the folder becomes the ID: "a/b.desktop" gives "a-b", the reverse of
            // what findIn() does. As "-" sorts before "/", a-b.desktop wins over a/b.desktop, just
            // as findIn() tries the direct file first.
            const QString id = normalizedId(root.relativeFilePath(path)).replace(u'/', u'-');
            if (!isValidDesktopId(id) || seen.contains(id))
                continue;
            // The first folder decides, a hidden entry included.
            seen.insert(id);
            auto entry = readDesktopEntry(path, id);
            if (!entry || entry->hidden || entry->noDisplay || entry->name.isEmpty() || !showsOn(*entry, desktops)
                || (!entry->tryExec.isEmpty() && !programExists(entry->tryExec)))
                continue;
            out.push_back(std::move(entry.value()));
        }
    }
    // Names that differ at most in case are ordered by ID. IDs are unique in the list thanks to
    // `seen`, so the order is fully determined.
    std::sort(out.begin(), out.end(), [](const DesktopEntry& a, const DesktopEntry& b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return out;
}

} // namespace pm::apps
