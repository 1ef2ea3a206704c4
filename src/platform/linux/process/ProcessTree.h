#pragma once

#include <cstdint>
#include <sys/types.h>
#include <time.h>

namespace pm::process {

// A child started under a supervisor of its own: a forked copy of this
// process that is the child's parent and a child subreaper, so whatever the
// child starts stays below it, also what calls setsid() or is left behind
// when its parent exits. At the deadline, or when sent SIGTERM, the
// supervisor kills the whole tree; it ends as soon as nothing it started is
// left. The program itself is no subreaper: it adopts nobody.

// What the supervisor writes on the status pipe, one record at a time.
struct TreeRecord {
    enum Kind : std::int32_t { started = 1, execFailed = 2, exited = 3, timedOut = 4 };
    std::int32_t kind = 0;
    // started: the child's PID; execFailed: errno; exited: the wait status;
    // timedOut (the tree is being killed, unless the child has ended): none.
    std::int32_t value = 0;
};

struct TreeStart {
    const char* path; // absolute
    char* const* argv;
    char* const* envp;
    int outFd; // the child's standard output and error; standard input is /dev/null
    int errFd;
    int statusFd; // write end of the status pipe, close-on-exec
    timespec deadline; // CLOCK_MONOTONIC
};

// Forks the supervisor, which starts the child in a process group of its own
// with default signal handling and an empty signal mask. Everything the
// supervisor does after the fork is async-signal-safe, as a fork of a
// threaded process requires. Returns its PID, or -1 with errno set.
pid_t startSupervised(const TreeStart& start);

} // namespace pm::process
