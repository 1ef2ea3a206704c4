#include "platform/FileLock.h"

#include <QDir>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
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
    // Close-on-exec: an application we launch must not keep the lock after we end.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result<std::shared_ptr<FileLock>>::failure(
            QStringLiteral("Couldn't open %1: %2").arg(path, errorText(errno)));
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

QString privateTempFolder() { return QDir::tempPath() + QStringLiteral("/parlomatic-%1").arg(getuid()); }

} // namespace pm
