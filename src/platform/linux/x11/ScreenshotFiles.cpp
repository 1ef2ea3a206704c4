/*
 * Saves a captured image as a PNG named after the time it was taken, and finds the pictures
 * folder, with one under the home directory as the fallback.
 */
#include "platform/Screen.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>

namespace pm {

QString picturesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/Pictures") : folder;
}

Result<QString> saveScreenshotPng(const QImage& image, const QString& folder, const QDateTime& when)
{
    using R = Result<QString>;
    if (image.isNull())
        return R::failure(QStringLiteral("The screenshot is empty"));
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return R::failure(QStringLiteral("Cannot make the folder %1").arg(folder));
    const QString stem
        = QStringLiteral("Screenshot %1 at %2")
              .arg(when.toString(QStringLiteral("yyyy-MM-dd")), when.toString(QStringLiteral("HH.mm.ss")));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".png"));
    // A second screenshot within the same second gets " (2)" before the extension, the next "
    // (3)", so a file found here is not overwritten.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1 (%2).png").arg(stem).arg(n));
    QImageWriter writer(path, "png");
    if (!writer.write(image))
        return R::failure(QStringLiteral("Cannot write %1: %2").arg(path, writer.errorString()));
    return path;
}

} // namespace pm
