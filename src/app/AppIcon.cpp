/*
 * Builds the program's icon from sized PNGs, then a scalable SVG, then the desktop's theme, each
 * tried only while the icon is still null.
 */
#include "app/AppIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pm {

namespace {

const QString iconName = QStringLiteral(PARLOMATIC_APP_ID);

} // namespace

QIcon applicationIcon(const QString& hicolorFolder)
{
    QIcon icon;
    const QDir folder(hicolorFolder);
    // The back reference demands equal sides: "48x48" passes, while "48x32" and "scalable" do not.
    static const QRegularExpression sizeFolder(QStringLiteral("^(\\d+)x\\1$"));
    for (const QString& sub : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto match = sizeFolder.match(sub);
        const QString file = folder.filePath(sub + QStringLiteral("/apps/") + iconName + QStringLiteral(".png"));
        if (match.hasMatch() && QFileInfo(file).isFile()) {
            const int side = match.captured(1).toInt();
            // Each file is registered under its folder's size, so Qt can pick the nearest one.
            icon.addFile(file, QSize(side, side));
        }
    }
    const QString scalable = folder.filePath(QStringLiteral("scalable/apps/") + iconName + QStringLiteral(".svg"));
    // PNGs drawn for their size read better small than the SVG scaled down.
    if (icon.isNull() && QFileInfo(scalable).isFile())
        icon = QIcon(scalable);
    if (icon.isNull())
        icon = QIcon::fromTheme(iconName);
    return icon;
}

QString installedIconFolder()
{
    // With the program in /usr/bin this gives /usr/share/icons/hicolor; cleanPath removes the
    // "..".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
}

} // namespace pm
