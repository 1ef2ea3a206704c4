/*
 * Looks for a model's folder by trying places in order, with the caller's `holds` deciding whether
 * a place has the files.
 */
#include "platform/linux/moonshine/ModelFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace pm {

QString findModelFolder(const char* variable, const QString& name, const QString& buildFolder,
    const std::function<bool(const QString&)>& holds)
{
    QString named = qEnvironmentVariable(variable);
    // The override is returned unchecked, so a wrong one is not silently replaced by another
    // folder.
    if (!named.isEmpty())
        return named;
    QStringList candidates;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    candidates << dataHome + QStringLiteral("/parlomatic/") + name;
    // applicationDirPath() needs an application object.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/parlomatic/") + name;
    candidates << buildFolder;
    for (const QString& c : candidates)
        if (!c.isEmpty() && holds(c))
            return QDir::cleanPath(c);
    return candidates.first();
}

} // namespace pm
