/*
 * Converts action texts into URLs, expands and shortens home paths, and picks command titles. The
 * path functions work on strings alone: the caller supplies the home folder, and nothing checks
 * that a path exists. A path they cannot convert comes back unchanged, while a text that yields no
 * URL gives no value.
 */
#include "actions/ActionTexts.h"

#include "platform/HostWords.h"
#include "platform/UserAccounts.h"

#include <QDir>

#include <algorithm>

namespace pm {

std::optional<QUrl> urlFromActionText(const QString& text)
{
    const QString u = text.trimmed();
    QString candidate;
    if (u.contains(QLatin1String("://"))) {
        candidate = u;
    } else if (const qsizetype colon = u.indexOf(QLatin1Char(':'));
               colon >= 0 && std::all_of(u.begin(), u.begin() + colon, [](QChar c) { return c.isLetter(); })) {
        candidate = u;
    } else {
        candidate = QStringLiteral("https://") + u;
    }
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QString expandTilde(const QString& path, const QString& home, const UserAccounts* users)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For ~name/x this is name, and the rest is /x; without a slash, -1 takes everything after the
    // tilde.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return home + rest;
    // Another user's home, as the shell expands it.
    const std::optional<QString> other = users ? users->homeFolder(user) : std::nullopt;
    if (!other)
        return path;
    return *other + rest;
}

QString abbreviateHome(const QString& path, const QString& home)
{
    const QString h = QDir::cleanPath(home);
    // A root home would turn every absolute path into a tilde path.
    if (h.isEmpty() || h == QLatin1String("/"))
        return path;
    if (path == h)
        return QStringLiteral("~");
    // The added slash keeps /home/annex from matching /home/ann.
    if (path.startsWith(h + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(h.size());
    return path;
}

QString commandTitle(WindowAction action)
{
    return action == WindowAction::missionControl ? hostWord(HostWord::overviewCommand) : title(action);
}

QString commandTitle(SystemAction action)
{
    return action == SystemAction::spotlight ? hostWord(HostWord::searchCommand) : title(action);
}

} // namespace pm
