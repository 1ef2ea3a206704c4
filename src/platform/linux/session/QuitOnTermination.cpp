/*
 * Turns stop signals into a normal quit of the event loop through a process-wide pipe, so only one
 * instance may exist at a time. If the pipe can't be made, the signals keep their default effect.
 */
#include "platform/linux/session/QuitOnTermination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace pm {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onStopSignal(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitOnTermination::QuitOnTermination(QObject* parent) : QObject(parent)
{
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [] {
        char buffer[16];
        // Empties the pipe, so several signals waiting cause one quit; being non-blocking, it ends
        // the loop when empty.
        while (read(g_pipe[0], buffer, sizeof buffer) > 0) {}
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = &onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int s : stopSignals)
        sigaction(s, &action, nullptr);
}

QuitOnTermination::~QuitOnTermination()
{
    // Handlers go before the pipe closes, so none writes to a closed descriptor.
    for (const int s : stopSignals)
        signal(s, SIG_DFL);
    delete m_notifier;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

} // namespace pm
