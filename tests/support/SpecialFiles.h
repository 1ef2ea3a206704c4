#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pm::test {

// What a person, or a drive that went away, can leave where a file should be.
struct SpecialFile {
    const char* name;
    const char* reason; // words the refusal names
    std::function<bool(const QString& path, const QString& elsewhere)> plant;
};

inline std::vector<SpecialFile> specialFiles()
{
    return {
        {"a FIFO", "FIFO",
            [](const QString& p, const QString&) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"a link to /dev/zero", "device",
            [](const QString& p, const QString&) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"a link to /dev/urandom", "device",
            [](const QString& p, const QString&) { return QFile::link(QStringLiteral("/dev/urandom"), p); }},
        {"a link to a drive not mounted", "which is not there",
            [](const QString& p, const QString& elsewhere) {
                return QFile::link(elsewhere + QStringLiteral("/drive/file.json"), p);
            }},
    };
}

// What is at `path` itself: its type and, for a link, where it leads.
inline QString standing(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    return QStringLiteral("mode %1").arg(st.st_mode & S_IFMT, 0, 8);
}

// Runs `work` on a thread of its own and tells whether it ended within the
// limit. One that did not is stuck on the FIFO at `fifo`: opening its other
// end lets it go, so the test can end.
inline bool endsWithin(std::chrono::milliseconds limit, const QString& fifo, const std::function<void()>& work)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(limit) == std::future_status::ready)
        return true;
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    done.wait();
    return false;
}

} // namespace pm::test
