#include "platform/FileLock.h"

#include <QDir>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pm {

namespace {

// flock: released by the kernel when the process ends, whatever way it ends.
class FlockFileLock final : public FileLock {
public:
    explicit FlockFileLock(int fd) : m_fd(fd) {}
    ~FlockFileLock() override { ::close(m_fd); }
    FlockFileLock(const FlockFileLock&) = delete;
    FlockFileLock& operator=(const FlockFileLock&) = delete;

private:
    int m_fd;
};

QString errorText(int e) { return QString::fromLocal8Bit(strerror(e)); }

} // namespace

Result<std::shared_ptr<FileLock>> tryLockFile(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    // Close-on-exec: an application we launch must not keep the lock after
    // we end. No link is followed: one planted there would make us create or
    // hold a file somewhere else.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP)
            return Result<std::shared_ptr<FileLock>>::failure(
                QStringLiteral("Refusing %1: it is a link, not a file").arg(path));
        return Result<std::shared_ptr<FileLock>>::failure(
            QStringLiteral("Couldn't open %1: %2").arg(path, errorText(e)));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result<std::shared_ptr<FileLock>>::failure(
            QStringLiteral("Refusing %1: it is not a regular file").arg(path));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return std::shared_ptr<FileLock>();
        return Result<std::shared_ptr<FileLock>>::failure(
            QStringLiteral("Couldn't lock %1: %2").arg(path, errorText(e)));
    }
    return std::shared_ptr<FileLock>(std::make_shared<FlockFileLock>(fd));
}

Result<QString> privateTempFolder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/parlomatic-%1").arg(getuid());
    const QByteArray name = path.toLocal8Bit();
    const auto refuse = [&path](const QString& why) {
        return Result<QString>::failure(
            QStringLiteral("Refusing the folder %1: %2. Remove it, or start Parlomatic in a session that sets "
                           "XDG_RUNTIME_DIR.")
                .arg(path, why));
    };
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return Result<QString>::failure(QStringLiteral("Couldn't create %1: %2").arg(path, errorText(errno)));
    // Whoever made the folder first decides who may plant the lock and the
    // socket in it: it must be ours, open to no one else, and not a link.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return Result<QString>::failure(QStringLiteral("Couldn't read %1: %2").arg(path, errorText(errno)));
    if (S_ISLNK(st.st_mode))
        return refuse(QStringLiteral("it is a link"));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("it is not a folder"));
    if (st.st_uid != getuid())
        return refuse(QStringLiteral("it belongs to another user"));
    if ((st.st_mode & 077) != 0)
        return refuse(QStringLiteral("other users can open it"));
    return path;
}

} // namespace pm
