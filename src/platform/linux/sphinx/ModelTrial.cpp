/*
 * Finds out whether a model loads by loading it in a forked child, and remembers the answer under
 * a stamp of the model's files. A caller builds the stamp, then asks for the known outcome or runs
 * a trial. One mutex guards the map of outcomes, the other lets one trial run at a time; a trial
 * takes the second first, then the first briefly.
 */
#include "platform/linux/sphinx/ModelTrial.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pm::sphinx {

namespace {

std::mutex& trialsMutex()
{
    static std::mutex m;
    return m;
}

// Held through a trial; lookups meanwhile take only trialsMutex().
std::mutex& runMutex()
{
    static std::mutex m;
    return m;
}

std::map<QByteArray, TrialOutcome>& trials()
{
    static std::map<QByteArray, TrialOutcome> known;
    return known;
}

constexpr int loadedCode = 0;
constexpr int failedCode = 1;

// The library's exit() in the child must not run the parent's exit handlers
// (static destructors, buffered output) on its copy of them.
void leaveAtOnce() { _exit(failedCode); }

// Exit handlers run in reverse order of registration, so leaveAtOnce comes first. A library
// calling exit(0) mid-load thus still ends with code 1 and counts as failed.
[[noreturn]] void runChild(const std::function<bool()>& load)
{
    // Our crash handlers would write a crash report for the child's crash.
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM})
        signal(s, SIG_DFL);
    atexit(&leaveAtOnce);
    _exit(load() ? loadedCode : failedCode);
}

// Polls every 10 ms instead of blocking, so that the limit can be enforced.
TrialOutcome runTrial(const std::function<bool()>& load, std::chrono::milliseconds limit)
{
    const pid_t child = fork();
    if (child < 0)
        return TrialOutcome::unknown;
    if (child == 0)
        runChild(load);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return TrialOutcome::unknown;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child, which would otherwise stay a zombie.
            waitpid(child, &status, 0);
            return TrialOutcome::unknown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has not exited normally, so a crash counts as fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == loadedCode ? TrialOutcome::loads : TrialOutcome::fails;
}

} // namespace

QByteArray modelStamp(const QString& folder, const QStringList& files)
{
    QByteArray stamp;
    const auto add = [&stamp](const QFileInfo& f) {
        // A missing file is stamped with size -1, so its appearing later changes the stamp, even
        // if it is empty.
        stamp += f.absoluteFilePath().toUtf8() + ' ' + QByteArray::number(f.exists() ? f.size() : -1) + ' '
            + QByteArray::number(f.lastModified().toMSecsSinceEpoch()) + '\n';
    };
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        add(f);
    for (const QString& f : files)
        add(QFileInfo(f));
    return stamp;
}

TrialOutcome knownOutcome(const QByteArray& stamp)
{
    std::lock_guard lock(trialsMutex());
    const auto it = trials().find(stamp);
    return it == trials().end() ? TrialOutcome::unknown : it->second;
}

TrialOutcome tryLoading(const QByteArray& stamp, const std::function<bool()>& load, std::chrono::milliseconds limit)
{
    // One trial at a time: two recognisers starting together share it.
    std::lock_guard running(runMutex());
    // Looked up again under the run lock: a caller that waited here finds the outcome the previous
    // trial stored.
    if (const TrialOutcome known = knownOutcome(stamp); known != TrialOutcome::unknown)
        return known;
    const TrialOutcome outcome = runTrial(load, limit);
    // An unknown outcome is not stored, so the next call tries again.
    if (outcome != TrialOutcome::unknown) {
        std::lock_guard lock(trialsMutex());
        trials()[stamp] = outcome;
    }
    return outcome;
}

} // namespace pm::sphinx
