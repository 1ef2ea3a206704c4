/*
 * Derives the program's folders and files from XDG environment variables; nothing is created until
 * ensureFolder is called. Everything built on productFolder() moves with XDG_DATA_HOME, while
 * configHome() follows its own variable, so the two groups can live in different places.
 */
#include "base/Paths.h"

#include <QDir>

namespace pm::Paths {

namespace {

// An XDG variable that is unset, empty or relative is ignored, as the base
// directory specification asks.
QString xdgFolder(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // cleanPath drops a trailing slash, so callers can append "/name": "/data/" ends up as
    // "/data/Parlomatic".
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

QString below(const QString& name) { return productFolder() + QLatin1Char('/') + name; }

} // namespace

QString productFolder()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Parlomatic");
}
QString phraseFile() { return below(QStringLiteral("config.json")); }
QString soundsFolder() { return below(QStringLiteral("sounds")); }
QString crashesFolder() { return below(QStringLiteral("crashes")); }
QString lmFolder() { return below(QStringLiteral("lm")); }
QString logFolder() { return below(QStringLiteral("logs")); }
QString logFile() { return logFolder() + QStringLiteral("/parlomatic.log"); }
QString configHome() { return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")); }

// mkpath also succeeds when the folder already exists, so repeating the call does no harm.
bool ensureFolder(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }

} // namespace pm::Paths
