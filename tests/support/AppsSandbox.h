#pragma once

#include "base/XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pm::test {

// XDG folders of our own with two system data folders, and a way to put
// desktop entries into any of their applications folders.
class AppsSandbox {
public:
    AppsSandbox() : m_savedDirs(qgetenv("XDG_DATA_DIRS"))
    {
        qputenv("XDG_DATA_DIRS", (systemDir(0) + QStringLiteral(":") + systemDir(1)).toUtf8());
    }
    ~AppsSandbox()
    {
        if (m_savedDirs.isNull())
            qunsetenv("XDG_DATA_DIRS");
        else
            qputenv("XDG_DATA_DIRS", m_savedDirs);
    }

    QString userApps() const { return m_xdg.dataHome() + QStringLiteral("/applications"); }
    QString systemDir(int i) const { return m_xdg.path(QStringLiteral("system%1").arg(i)); }
    QString systemApps(int i) const { return systemDir(i) + QStringLiteral("/applications"); }

    // Writes <folder>/<relativePath> with the text; returns its path.
    QString write(const QString& folder, const QString& relativePath, const QByteArray& text) const
    {
        const QString path = folder + u'/' + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }
    QString writeApp(
        const QString& folder, const QString& relativePath, const QByteArray& exec, const QByteArray& extra = {}) const
    {
        return write(folder, relativePath,
            "[Desktop Entry]\nType=Application\nName=Test App\nIcon=test-icon\nExec=" + exec + "\n" + extra);
    }

private:
    XdgSandbox m_xdg;
    QByteArray m_savedDirs;
};

} // namespace pm::test
