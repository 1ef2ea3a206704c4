/*
 * Searches the absolute folders of a colon-separated list in order and returns the first
 * executable file with the given name, or an empty string.
 */
#include "platform/ChildProcess.h"

#include <QDir>
#include <QFileInfo>

namespace pm {

QString findExecutable(const QString& name, const QString& searchPath)
{
    // A name with a slash, "." or ".." could lead outside the listed folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QString& folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative PATH entries would depend on the working folder: skipped.
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

// An unset PATH reads as empty, so nothing is found.
QString findExecutable(const QString& name) { return findExecutable(name, QString::fromLocal8Bit(qgetenv("PATH"))); }

} // namespace pm
