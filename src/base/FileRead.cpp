/*
 * Reads a whole file within a size limit, or says in words why it can't, without blocking on
 * special files or trusting the size a file claims. readRegularFile looks at the path first, opens
 * it, checks the open descriptor again and only then reads. notWritableThrough makes the same kind
 * of look for writers, and both share the helpers that word the reasons.
 */
#include "base/FileRead.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pm {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString notAFile(mode_t mode)
{
    const QString kind = kindOf(mode);
    // The fallback kind is already a denial; in the common pattern it would read "it is not a
    // regular file, not a file".
    return kind.startsWith(QLatin1String("not")) ? QStringLiteral("it is not a regular file")
                                                 : QStringLiteral("it is %1, not a file").arg(kind);
}

QString errorText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

QString danglingLink(const QString& path)
{
    return QStringLiteral("it is a link to %1, which is not there (a drive not connected?)")
        .arg(QFileInfo(path).symLinkTarget());
}

} // namespace

FileRead readRegularFile(const QString& path, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat linkInfo {};
    // lstat sees the link itself, so a link to nothing is told apart from an absent file; stat
    // would give ENOENT for both.
    if (::lstat(name.constData(), &linkInfo) != 0) {
        if (errno == ENOENT)
            return {FileRead::Outcome::absent, {}, {}};
        return {FileRead::Outcome::failed, {}, errorText(errno)};
    }
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return {FileRead::Outcome::notRegular, {}, S_ISLNK(linkInfo.st_mode) ? danglingLink(path) : errorText(errno)};
    // A folder can be moved aside like any unreadable file.
    if (S_ISDIR(info.st_mode))
        return {FileRead::Outcome::failed, {}, notAFile(info.st_mode)};
    if (!S_ISREG(info.st_mode))
        return {FileRead::Outcome::notRegular, {}, notAFile(info.st_mode)};
    // Non-blocking: a FIFO swapped in after the look above must not hang us.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {FileRead::Outcome::failed, {}, errorText(errno)};
    struct stat opened {};
    // The path may name something else by now, so the type is checked again on what was really
    // opened.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return {FileRead::Outcome::notRegular, {}, notAFile(opened.st_mode)};
    }
    // Refused by its stated size before any memory is reserved for it.
    if (opened.st_size > limit) {
        ::close(fd);
        return {FileRead::Outcome::tooLarge, {},
            QStringLiteral("it is %1, far larger than it can be (%2 at most)")
                .arg(QLocale::c().formattedDataSize(opened.st_size), QLocale::c().formattedDataSize(limit))};
    }
    QByteArray bytes;
    bytes.resize(qsizetype(opened.st_size));
    qint64 at = 0;
    // It may grow while read: never past the limit.
    for (;;) {
        if (at == bytes.size()) {
            if (bytes.size() > limit)
                break;
            // A full buffer does not prove the end of the file. With a large limit, 100 bytes fill
            // the first buffer, it grows to 4096, and the next read returns 0 and ends the loop.
            // The cap of limit + 1 leaves room for the one byte that shows the file is too large.
            bytes.resize(std::min<qint64>(limit + 1, std::max<qint64>(4096, bytes.size() * 2)));
        }
        const ssize_t n = ::read(fd, bytes.data() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept because close() may change errno.
            const int e = errno;
            ::close(fd);
            return {FileRead::Outcome::failed, {}, errorText(e)};
        }
        if (n == 0)
            break;
        at += n;
    }
    ::close(fd);
    if (at > limit)
        return {FileRead::Outcome::tooLarge, {},
            QStringLiteral("it is larger than it can be (%1 at most)").arg(QLocale::c().formattedDataSize(limit))};
    // Drops the unused tail of the buffer, also when the file shrank meanwhile.
    bytes.truncate(qsizetype(at));
    return {FileRead::Outcome::read, std::move(bytes), {}};
}

QString notWritableThrough(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat linkInfo {};
    if (::lstat(name.constData(), &linkInfo) != 0)
        return {}; // nothing there: a new file
    struct stat info {};
    // Only a link to nothing is a reason here; for other errors the answer is empty, and the write
    // has to report them.
    if (::stat(name.constData(), &info) != 0)
        return S_ISLNK(linkInfo.st_mode) ? danglingLink(path) : QString();
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return {}; // a folder is told by the write itself
    return notAFile(info.st_mode);
}

} // namespace pm
