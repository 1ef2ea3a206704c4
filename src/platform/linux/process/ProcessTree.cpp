#include "platform/linux/process/ProcessTree.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pm::process {
namespace {

// Bounds the kill rounds: each round kills every child there is, so only a
// tree that forks faster than it is killed needs many.
constexpr int maxKillRounds = 10'000;

void report(int fd, TreeRecord::Kind kind, std::int32_t value)
{
    const TreeRecord record{kind, value};
    while (write(fd, &record, sizeof record) < 0 && errno == EINTR) {}
}

long long msUntil(const timespec& deadline)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1'000'000;
}

void closeRange(unsigned first, unsigned last)
{
    if (first > last || close_range(first, last, 0) == 0)
        return;
    for (unsigned fd = first; fd <= last && fd < 4096; ++fd)
        close(int(fd));
}

// The supervisor holds no descriptor of the program's (its display, sound
// or bus connections) while it waits.
void keepOnly(int a, int b, int c)
{
    int keep[3] = {a, b, c};
    std::sort(keep, keep + 3);
    unsigned from = 3;
    for (int fd : keep) {
        if (fd < int(from))
            continue;
        closeRange(from, unsigned(fd) - 1);
        from = unsigned(fd) + 1;
    }
    closeRange(from, UINT_MAX);
}

void moveTo(int fd, int target)
{
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}

[[noreturn]] void execChild(const TreeStart& s)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &byDefault, nullptr);
    setpgid(0, 0);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0)
        moveTo(devNull, 0);
    moveTo(s.outFd, 1);
    moveTo(s.errFd, 2);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(s.path, s.argv, s.envp);
    report(s.statusFd, TreeRecord::execFailed, errno);
    _exit(127);
}

class Supervisor {
public:
    explicit Supervisor(const TreeStart& s) : m_start(s) {}

    [[noreturn]] void run()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        keepOnly(m_start.outFd, m_start.errFd, m_start.statusFd);
        sigset_t watched;
        sigemptyset(&watched);
        sigaddset(&watched, SIGCHLD);
        sigaddset(&watched, SIGTERM);
        const int signalFd = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);

        m_child = _Fork();
        if (m_child == 0)
            execChild(m_start);
        close(m_start.outFd); // the output pipes end when the child's tree closes them
        close(m_start.errFd);
        if (m_child < 0) {
            report(m_start.statusFd, TreeRecord::execFailed, errno);
            _exit(0);
        }
        report(m_start.statusFd, TreeRecord::started, m_child);

        for (;;) {
            const long long left = msUntil(m_start.deadline);
            if (left <= 0)
                break;
            // Without a signalfd, SIGCHLD is looked for every 20 ms.
            pollfd p{signalFd, POLLIN, 0};
            poll(&p, signalFd >= 0 ? 1 : 0, int(std::min<long long>(left, signalFd >= 0 ? INT_MAX : 20)));
            bool stop = false;
            signalfd_siginfo info{};
            while (signalFd >= 0 && read(signalFd, &info, sizeof info) == ssize_t(sizeof info))
                stop = stop || info.ssi_signo == SIGTERM;
            if (!reap(false))
                _exit(0); // everything it started has ended
            if (stop)
                break;
        }
        if (!m_childEnded)
            report(m_start.statusFd, TreeRecord::timedOut, 0);
        killTree();
        _exit(0);
    }

private:
    // Collects the children that have ended, the first with a blocking wait
    // when asked; false once no child is left.
    bool reap(bool block)
    {
        for (;;) {
            int status = 0;
            const pid_t pid = waitpid(-1, &status, block ? 0 : WNOHANG);
            if (pid > 0) {
                if (pid == m_child && !m_childEnded) {
                    m_childEnded = true;
                    report(m_start.statusFd, TreeRecord::exited, status);
                }
                block = false;
                continue;
            }
            if (pid == 0)
                return true;
            if (errno == EINTR)
                continue;
            return false;
        }
    }

    // The supervisor's children now: the child and every orphan of its tree.
    int listChildren(pid_t* pids, int capacity)
    {
        const int fd = open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        static char text[65536];
        ssize_t length = 0;
        for (ssize_t n; length < ssize_t(sizeof text) && (n = read(fd, text + length, sizeof text - length)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            length += n;
        }
        close(fd);
        int count = 0;
        pid_t value = 0;
        bool inNumber = false;
        for (ssize_t i = 0; i <= length && count < capacity; ++i) {
            const char c = i < length ? text[i] : ' ';
            if (c >= '0' && c <= '9') {
                value = value * 10 + (c - '0');
                inNumber = true;
            } else if (inNumber) {
                pids[count++] = value;
                value = 0;
                inNumber = false;
            }
        }
        return count;
    }

    // Killing a process hands its children to the supervisor, so rounds go
    // on until no child is left.
    void killTree()
    {
        static pid_t pids[8192];
        for (int round = 0; round < maxKillRounds; ++round) {
            const int count = listChildren(pids, int(sizeof pids / sizeof pids[0]));
            if (count < 0) {
                // No list of children: the child's process group is what can be reached.
                kill(-m_child, SIGKILL);
                kill(m_child, SIGKILL);
                const timespec pause{0, 10'000'000};
                for (int i = 0; i < 100 && reap(false); ++i)
                    nanosleep(&pause, nullptr);
                return;
            }
            for (int i = 0; i < count; ++i)
                kill(pids[i], SIGKILL);
            if (!reap(count > 0))
                return;
            if (count == 0) {
                const timespec pause{0, 1'000'000};
                nanosleep(&pause, nullptr); // a child the list did not show yet
            }
        }
    }

    TreeStart m_start;
    pid_t m_child = -1;
    bool m_childEnded = false;
};

} // namespace

pid_t startSupervised(const TreeStart& start)
{
    // _Fork, not fork: no atfork handler runs in the copy of a threaded process.
    const pid_t pid = _Fork();
    if (pid == 0)
        Supervisor(start).run();
    return pid;
}

} // namespace pm::process
