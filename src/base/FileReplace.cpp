#include "base/FileReplace.h"

#include "base/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pm {

namespace {

constexpr int copyRandomLength = 6;

bool isOurCopy(const QString& name, const QString& prefix)
{
    if (name.size() != prefix.size() + copyRandomLength || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A copy left by a write that was killed before its rename. One instance
// runs and its writes of one file run one after another, so no copy of ours
// can belong to a write still in progress.
void removeStaleCopies(const QString& target, const QString& infix)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + infix;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (isOurCopy(name, prefix))
            QFile::remove(folder.filePath(name));
    }
}

Status failure(int error, const QString& target)
{
    return failed(writeFailureReason(error, QFileInfo(target).absolutePath()));
}

} // namespace

QString replacedFile(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

QString writeFailureReason(int error, const QString& folder)
{
    switch (error) {
    case 0:
        return QStringLiteral("the file could not be written. Try again.");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied. Make the folder %1 writable for you, then try again.").arg(folder);
    case EROFS:
        return QStringLiteral("the disk is read-only. Make it writable, then try again.");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("the disk is full. Free some space, then try again.");
    default:
        return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(". Try again.");
    }
}

Status replaceFile(const QString& path, const QByteArray& bytes, const QString& infix)
{
    // Writing through a link to nothing would make a file where a drive is
    // not mounted, and lose the link once it is.
    if (const QString why = notWritableThrough(path); !why.isEmpty())
        return failed(why + QStringLiteral(". Put it right or move it away, then try again."));
    const QString target = replacedFile(path);
    const QFileInfo existing(target);
    if (existing.isDir())
        return failed(QStringLiteral("it is a folder. Move it away, then try again."));
    if (existing.exists() && !existing.isWritable())
        return failed(QStringLiteral("the file is read-only. Make it writable, then try again."));
    removeStaleCopies(target, infix);

    // Where the file system allows, the copy is named only once it is whole,
    // so that a kill while writing leaves nothing behind.
    QTemporaryFile copy(target + infix + QString(copyRandomLength, QLatin1Char('X')));
    errno = 0;
    if (!copy.open())
        return failure(errno, target);
    if (existing.exists())
        copy.setPermissions(existing.permissions());
    errno = 0;
    if (copy.write(bytes) != bytes.size() || !copy.flush())
        return failure(errno, target);
    if (::fsync(copy.handle()) != 0)
        return failure(errno, target);
    const QString copyPath = copy.fileName();
    if (std::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(target).constData()) != 0)
        return failure(errno, target); // the copy is removed with `copy`
    copy.setAutoRemove(false);
    return succeeded();
}

} // namespace pm
