#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

namespace pm::test {

// A small file system of its own at `path` while it lives, for the calling
// thread only: the thread moves to a mount namespace of its own (root, or
// CAP_SYS_ADMIN, needed) and mounts a tmpfs there, so nothing else on the
// machine sees it. fill() leaves no byte free.
class SmallDisk {
public:
    explicit SmallDisk(QString path, int kilobytes = 64) : m_path(std::move(path))
    {
        QDir().mkpath(m_path);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }

    // Writes one file until the disk refuses another byte.
    void fill()
    {
        QFile filler(m_path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {}
        while (filler.write("f", 1) == 1 && filler.flush()) {}
    }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace pm::test
