#include "platform/ChildProcess.h"

#include "platform/linux/process/ProcessTree.h"

#include <QFile>
#include <QPromise>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace pm {
namespace {

using Clock = std::chrono::steady_clock;

// Output still in the pipes when the child has exited is read for at most
// this long: a background process of the script may hold the pipes open.
constexpr std::chrono::milliseconds drainGrace{200};
// Without a pidfd the child's exit is noticed by polling this often.
constexpr int exitPollMs = 20;

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

bool makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    // Only our end is non-blocking; the child's stays as programs expect.
    const int flags = ::fcntl(fds[0], F_GETFL);
    ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
    return true;
}

struct Stream {
    Fd fd;
    QByteArray* sink = nullptr;
    qsizetype keep = 0;
};

// Reads what is there without blocking; closes the stream at its end.
void drain(Stream& s)
{
    char buf[65536];
    while (s.fd.valid()) {
        const ssize_t n = ::read(s.fd.get(), buf, sizeof buf);
        if (n > 0) {
            if (s.keep <= 0)
                continue;
            s.sink->append(buf, n);
            // Trimmed in bulk, so the front is not moved for every read.
            if (s.sink->size() > 2 * s.keep + qsizetype(sizeof buf))
                s.sink->remove(0, s.sink->size() - s.keep);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        s.fd.reset(); // end of stream or a read error
    }
}

void keepTails(Stream (&streams)[2])
{
    for (Stream& s : streams) {
        if (s.sink && s.sink->size() > s.keep)
            s.sink->remove(0, s.sink->size() - s.keep);
    }
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void fillEnding(ChildProcessOutcome& out, int status)
{
    if (WIFEXITED(status)) {
        out.ending = ChildProcessOutcome::Ending::exited;
        out.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        out.ending = ChildProcessOutcome::Ending::signalled;
        out.signal = WTERMSIG(status);
    }
}

// The child is gone; takes what it left in the pipes, within the grace time.
void drainWithinGrace(Stream (&streams)[2])
{
    const auto graceEnd = Clock::now() + drainGrace;
    while ((streams[0].fd.valid() || streams[1].fd.valid()) && Clock::now() < graceEnd) {
        pollfd fds[2];
        int n = 0;
        for (Stream& s : streams) {
            if (s.fd.valid())
                fds[n++] = {s.fd.get(), POLLIN, 0};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(graceEnd - Clock::now()).count();
        ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::max<long long>(left, 0)));
        for (Stream& s : streams)
            drain(s);
    }
}

// Waits for pid without letting EINTR through.
void reap(pid_t pid, int& status)
{
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// Drains and discards what a child left running still writes, and collects
// its exit, on a thread of its own; without it the child would die of a
// closed pipe or stay a zombie.
void keepDraining(pid_t pid, int outFd, int errFd)
{
    auto keeper = [pid, outFd, errFd] {
        Stream streams[2];
        QByteArray discard;
        streams[0].fd.reset(outFd);
        streams[1].fd.reset(errFd);
        for (Stream& s : streams)
            s.sink = &discard;
        while (streams[0].fd.valid() || streams[1].fd.valid()) {
            pollfd fds[2];
            int n = 0;
            for (Stream& s : streams) {
                if (s.fd.valid())
                    fds[n++] = {s.fd.get(), POLLIN, 0};
            }
            ::poll(fds, static_cast<nfds_t>(n), -1);
            for (Stream& s : streams)
                drain(s);
        }
        int status = 0;
        reap(pid, status);
    };
    try {
        std::thread(std::move(keeper)).detach();
    } catch (const std::exception&) {
        // Without a thread the pipes close here; the child may see them broken.
        for (int fd : {outFd, errFd}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
}

// The program's path and argument vector, made before any fork.
struct CommandLine {
    explicit CommandLine(const ChildProcessRequest& request) : path(QFile::encodeName(request.program))
    {
        args.reserve(request.arguments.size() + 1);
        args.push_back(path);
        for (const QString& a : request.arguments)
            args.push_back(a.toUtf8());
        argv.reserve(args.size() + 1);
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    QByteArray path;
    std::vector<QByteArray> args;
    std::vector<char*> argv;
};

struct Spawned {
    pid_t pid = -1;
    int error = 0;
};

Spawned spawn(const ChildProcessRequest& request, int outFd, int errFd)
{
    CommandLine command(request);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);

    // A group of its own; default signal handling and an empty mask,
    // whatever this process set.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    Spawned s;
    s.error = ::posix_spawn(&s.pid, command.path.constData(), &actions, &attr, command.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return s;
}

// Collects the supervisor's exit whenever it comes: it stays until what
// the child left running has ended, at the latest at the time-out.
void reapLater(pid_t pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            reap(pid, status);
        }).detach();
    } catch (const std::exception&) {
        int status = 0;
        reap(pid, status);
    }
}

timespec monotonicIn(std::chrono::milliseconds delay)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const long long ns = t.tv_nsec + (delay.count() % 1000) * 1'000'000LL;
    t.tv_sec += static_cast<time_t>(delay.count() / 1000 + ns / 1'000'000'000LL);
    t.tv_nsec = static_cast<long>(ns % 1'000'000'000LL);
    return t;
}

// Reads the supervisor's records as they come.
class StatusReader {
public:
    explicit StatusReader(Fd& fd) : m_fd(fd) {}
    // Calls `take` for each whole record there is; closes the pipe at its end.
    template <typename F>
    void read(F take)
    {
        while (m_fd.valid()) {
            const ssize_t n = ::read(m_fd.get(), m_buffer + m_have, sizeof m_buffer - m_have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                m_fd.reset();
                return;
            }
            m_have += std::size_t(n);
            std::size_t used = 0;
            for (; m_have - used >= sizeof(process::TreeRecord); used += sizeof(process::TreeRecord)) {
                process::TreeRecord r;
                std::memcpy(&r, m_buffer + used, sizeof r);
                take(r);
            }
            std::memmove(m_buffer, m_buffer + used, m_have - used);
            m_have -= used;
        }
    }

private:
    Fd& m_fd;
    char m_buffer[64 * sizeof(process::TreeRecord)];
    std::size_t m_have = 0;
};

// The child under a supervisor that ends its whole tree at the time-out.
// The outcome comes with the child's own exit; what it left running is
// the supervisor's to end.
void runSupervised(const ChildProcessRequest& request, const QString& name, Stream (&streams)[2], Fd& outWrite,
    Fd& errWrite, ChildProcessOutcome& out)
{
    Fd statusRead, statusWrite;
    if (!makePipe(statusRead, statusWrite)) {
        out.error = QStringLiteral("Cannot create pipes: %1").arg(errnoText(errno));
        return;
    }
    const CommandLine command(request);
    const auto deadline = Clock::now() + request.timeout;
    const pid_t supervisor = process::startSupervised({command.path.constData(), command.argv.data(), environ,
        outWrite.get(), errWrite.get(), statusWrite.get(), monotonicIn(request.timeout)});
    const int forkError = errno;
    outWrite.reset();
    errWrite.reset();
    statusWrite.reset();
    if (supervisor < 0) {
        out.error = QStringLiteral("Cannot start %1: %2").arg(name, errnoText(forkError));
        return;
    }

    StatusReader records(statusRead);
    int execError = 0;
    int status = 0;
    bool childEnded = false;
    bool timedOut = false;
    auto take = [&](const process::TreeRecord& r) {
        if (r.kind == process::TreeRecord::started)
            out.pid = r.value;
        else if (r.kind == process::TreeRecord::execFailed)
            execError = r.value;
        else if (r.kind == process::TreeRecord::timedOut && !childEnded)
            timedOut = true;
        else if (r.kind == process::TreeRecord::exited && !childEnded) {
            childEnded = true;
            status = r.value;
        }
    };
    // Until the child has ended, or until the supervisor has gone after a
    // failed start or the time-out.
    while (statusRead.valid() && (execError != 0 || timedOut || !childEnded)) {
        if (!timedOut && Clock::now() >= deadline) {
            ::kill(supervisor, SIGTERM); // it kills the tree and goes
            timedOut = true;
        }
        const long long wait = timedOut
            ? -1
            : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count() + 1;
        pollfd fds[3];
        int n = 0;
        for (Stream& s : streams) {
            if (s.fd.valid())
                fds[n++] = {s.fd.get(), POLLIN, 0};
        }
        fds[n++] = {statusRead.get(), POLLIN, 0};
        ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(wait, 60'000)));
        for (Stream& s : streams)
            drain(s);
        records.read(take);
    }

    if (execError != 0 || timedOut || !childEnded) {
        int supervisorStatus = 0;
        reap(supervisor, supervisorStatus);
        for (Stream& s : streams)
            drain(s);
        if (execError != 0) {
            out = ChildProcessOutcome{};
            out.error = QStringLiteral("Cannot start %1: %2").arg(name, errnoText(execError));
        } else if (timedOut) {
            out.ending = ChildProcessOutcome::Ending::timedOut;
        } else {
            fillEnding(out, supervisorStatus); // the supervisor itself was ended
        }
        keepTails(streams);
        return;
    }
    reapLater(supervisor);
    drainWithinGrace(streams);
    fillEnding(out, status);
    keepTails(streams);
}

} // namespace

ChildProcessOutcome runChildProcess(const ChildProcessRequest& request)
{
    ChildProcessOutcome out;
    ChildProcessRequest resolved = request;
    if (!request.program.contains(QLatin1Char('/'))) {
        const QString path
            = request.searchPath.isEmpty() ? QString::fromLocal8Bit(qgetenv("PATH")) : request.searchPath;
        resolved.program = findExecutable(request.program, path);
        if (resolved.program.isEmpty()) {
            out.error = QStringLiteral("the %1 command was not found on PATH").arg(request.program);
            return out;
        }
    } else if (!request.program.startsWith(QLatin1Char('/'))) {
        out.error = QStringLiteral("Not an absolute program path: %1").arg(request.program);
        return out;
    }

    Stream streams[2];
    Fd outWrite, errWrite;
    if (!makePipe(streams[0].fd, outWrite) || !makePipe(streams[1].fd, errWrite)) {
        out.error = QStringLiteral("Cannot create pipes: %1").arg(errnoText(errno));
        return out;
    }
    streams[0].sink = &out.standardOutput;
    streams[1].sink = &out.standardError;
    for (Stream& s : streams)
        s.keep = std::max<qsizetype>(request.keepBytes, 0);

    if (request.killAtTimeout) {
        runSupervised(resolved, request.program, streams, outWrite, errWrite, out);
        return out;
    }

    const auto started = Clock::now();
    const Spawned child = spawn(resolved, outWrite.get(), errWrite.get());
    outWrite.reset();
    errWrite.reset();
    if (child.error != 0) {
        out.error = QStringLiteral("Cannot start %1: %2").arg(request.program, errnoText(child.error));
        return out;
    }
    out.pid = child.pid;

    const auto deadline = started + request.timeout;
    Fd pidFd(openPidFd(child.pid));
    int status = 0;
    bool exited = false;

    while (!exited) {
        const auto now = Clock::now();
        if (now >= deadline) {
            keepDraining(child.pid, streams[0].fd.release(), streams[1].fd.release());
            out.ending = ChildProcessOutcome::Ending::leftRunning;
            keepTails(streams);
            return out;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        if (!pidFd.valid())
            wait = std::min<long long>(wait, exitPollMs);

        pollfd fds[3];
        int n = 0;
        for (Stream& s : streams) {
            if (s.fd.valid())
                fds[n++] = {s.fd.get(), POLLIN, 0};
        }
        if (pidFd.valid())
            fds[n++] = {pidFd.get(), POLLIN, 0};
        const int ready = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(wait, 60'000)));
        if (ready < 0 && errno != EINTR)
            break; // should not happen; fall back to a plain wait below
        for (Stream& s : streams)
            drain(s);
        if (::waitpid(child.pid, &status, WNOHANG) == child.pid)
            exited = true;
    }
    if (!exited)
        reap(child.pid, status);

    drainWithinGrace(streams);
    fillEnding(out, status);
    keepTails(streams);
    return out;
}

QFuture<ChildProcessOutcome> startChildProcess(ChildProcessRequest request)
{
    auto promise = std::make_shared<QPromise<ChildProcessOutcome>>();
    QFuture<ChildProcessOutcome> future = promise->future();
    promise->start();
    try {
        std::thread([promise, request = std::move(request)] {
            promise->addResult(runChildProcess(request));
            promise->finish();
        }).detach();
    } catch (const std::exception& e) {
        ChildProcessOutcome out;
        out.error
            = QStringLiteral("Cannot start a thread for the child process: %1").arg(QString::fromLocal8Bit(e.what()));
        promise->addResult(out);
        promise->finish();
    }
    return future;
}

} // namespace pm
