#include "actions/ActionTexts.h"

#include <QDir>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>
#include <vector>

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

QString expandTilde(const QString& path, const QString& home)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return home + rest;
    // Another user's home, as the shell and Foundation expand it.
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    const QByteArray name = user.toLocal8Bit();
    if (::getpwnam_r(name.constData(), &entry, buf.data(), buf.size(), &found) != 0 || !found)
        return path;
    return QString::fromLocal8Bit(found->pw_dir) + rest;
}

QString abbreviateHome(const QString& path, const QString& home)
{
    const QString h = QDir::cleanPath(home);
    if (h.isEmpty() || h == QLatin1String("/"))
        return path;
    if (path == h)
        return QStringLiteral("~");
    if (path.startsWith(h + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(h.size());
    return path;
}

} // namespace pm
