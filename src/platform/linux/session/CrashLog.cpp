/*
 * Writes one report for the first crash of the process, runs the registered actions and ends the
 * process. An uncaught exception enters through onTerminate, which writes type, reason and stack
 * and then aborts; the SIGABRT leads into onSignal, which finds the report written and goes on to
 * the actions. A plain signal enters onSignal directly and gets one line of text. Two atomic
 * states decide which thread does the work and which ones wait. install() must have filled the
 * fixed storage before the handlers can use it.
 */
#include "platform/linux/session/CrashLog.h"

#include "base/Paths.h"

#include <atomic>
#include <cstring>
#include <cxxabi.h>
#include <errno.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <typeinfo>
#include <unistd.h>

namespace pm::crashlog {

namespace {

// Everything below the handlers touch lives in fixed storage: a crashing
// process may have a broken heap or hold the allocator's lock.
constexpr std::size_t pathCapacity = 4096;
// The bare name and then -1 to -999 are tried, 1000 names for one second.
constexpr int maxSuffix = 999;
constexpr int stackFrames = 64;

char g_folder[pathCapacity];
// 0 means there is no usable folder, and then no report is written.
std::size_t g_folderLength = 0;
WallSeconds g_now = nullptr;
alignas(16) char g_signalStack[64 * 1024];

// 0: no report yet; 1: one is being written; 2: written. Only the first
// crash of a process writes; terminate's own abort() must not add a second.
std::atomic<int> g_report{0};

// SIGABRT is needed for exceptions too: abort() in onTerminate reaches the crash actions through
// it.
constexpr int handledSignals[] = {SIGABRT, SIGBUS, SIGSEGV, SIGILL};

constexpr int maxCrashActions = 4;
std::atomic<CrashAction> g_actions[maxCrashActions]{};
// As g_report: 0, 1 while they run, 2 when done.
std::atomic<int> g_actionsState{0};

// Waits 10 ms; nanosleep may be called in a signal handler.
void pauseBriefly()
{
    const timespec pauseTime{0, 10'000'000};
    nanosleep(&pauseTime, nullptr);
}

// The first caller runs the actions. A later one waits for them up to about 3 s (300 pauses of 10
// ms), since its own _exit would otherwise end the process in the middle of an action. The limit
// also frees a thread whose action crashed and brought it back here.
void runCrashActions()
{
    int expected = 0;
    if (!g_actionsState.compare_exchange_strong(expected, 1)) {
        for (int i = 0; i < 300 && g_actionsState.load() == 1; ++i)
            pauseBriefly();
        return;
    }
    for (const auto& slot : g_actions) {
        if (const CrashAction action = slot.load())
            action();
    }
    g_actionsState.store(2);
}

long long systemSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

// A bounded text buffer with appends that never allocate.
struct Text {
    char* data;
    std::size_t capacity;
    std::size_t length = 0;

    // Needs a capacity of at least 1, because the closing zero is written even when nothing fits.
    void add(const char* s, std::size_t n)
    {
        for (std::size_t i = 0; i < n && length + 1 < capacity; ++i)
            data[length++] = s[i];
        data[length] = '\0';
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    // Digits are collected lowest first and added in reverse: 7 with minDigits 2 is stored as '7',
    // '0' and comes out as "07". 24 places hold any 64-bit value; minDigits must not exceed that.
    void addNumber(unsigned long long v, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (n < minDigits)
            digits[n++] = '0';
        while (n > 0)
            add(&digits[--n], 1);
    }
};

// Days since 1970-01-01 to a civil date (H. Hinnant's algorithm): gmtime is
// not async-signal-safe.
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    // Counts from 0000-03-01, so that a leap day is the last day of its year. Day 20154 becomes
    // 739622: era 5, day 9137 of the era, year 25 of it, day 6 of the year, which gives
    // 2025-03-07.
    z += 719468;
    // Division truncates toward zero, so negative values are shifted to round down; an era is 400
    // years or 146097 days.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February still count to the year that began the March before, so they get one
    // more.
    y += m <= 2;
}

void addFileName(Text& t, long long seconds, int suffix)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Times before 1970 leave a negative remainder: -1 s becomes day -1 with 86399 s, or
    // 1969-12-31T23-59-59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long long year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    t.add("crash-");
    t.addNumber(static_cast<unsigned long long>(year < 0 ? 0 : year), 4);
    t.add("-");
    t.addNumber(month, 2);
    t.add("-");
    t.addNumber(day, 2);
    t.add("T");
    t.addNumber(static_cast<unsigned long long>(rest / 3600), 2);
    t.add("-");
    t.addNumber(static_cast<unsigned long long>(rest / 60 % 60), 2);
    t.add("-");
    t.addNumber(static_cast<unsigned long long>(rest % 60), 2);
    t.add("Z");
    if (suffix > 0) {
        t.add("-");
        t.addNumber(static_cast<unsigned long long>(suffix));
    }
    t.add(".log");
}

// Opens a new report file; never one that exists.
int openReport()
{
    if (g_folderLength == 0)
        return -1;
    mkdir(g_folder, 0755); // prepared at launch; again in case it was removed since
    // Read once, so all the names tried share the same second.
    const long long now = g_now ? g_now() : systemSeconds();
    // The extra 64 bytes hold the slash and the file name, at most 35 characters for a four-digit
    // year, even after the longest folder install() accepts.
    char path[pathCapacity + 64];
    for (int suffix = 0; suffix <= maxSuffix; ++suffix) {
        Text t{path, sizeof path};
        t.add(g_folder, g_folderLength);
        t.add("/");
        addFileName(t, now, suffix);
        // O_EXCL makes the check for an existing file and its creation one step, so two processes
        // crashing in the same second get different files.
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        // A taken name or an interrupted call moves on to the next suffix. Other errors, such as a
        // missing folder, would meet every name alike.
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    return -1;
}

// Carries on after short writes and interruptions; any other failure leaves the report cut short.
void writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void addSignalText(Text& t, int signalNumber)
{
    t.add("Signal ");
    t.addNumber(static_cast<unsigned long long>(signalNumber));
    t.add(" received");
}

void onSignal(int signalNumber, siginfo_t*, void*)
{
    int expected = 0;
    if (g_report.compare_exchange_strong(expected, 1)) {
        if (const int fd = openReport(); fd >= 0) {
            char buffer[64];
            Text t{buffer, sizeof buffer};
            addSignalText(t, signalNumber);
            writeAll(fd, t.data, t.length);
            close(fd);
        }
        // Set even when no file could be opened, so that waiting threads don't sit out the full 3
        // s.
        g_report.store(2);
    } else {
        // Another thread is writing the report: let it finish, it ends the process.
        for (int i = 0; i < 300 && g_report.load() == 1; ++i)
            pauseBriefly();
    }
    runCrashActions();
    // The signal's number is the exit status; _exit is async-signal-safe.
    _exit(signalNumber);
}

// Itanium-ABI class names ("St13runtime_error", "N2pm5ErrorE") to source form,
// without __cxa_demangle, which allocates. Anything else stays mangled.
void addTypeName(Text& t, const char* mangled)
{
    // "N2pm5ErrorE" loses its N, then each length tells how many characters to copy: "pm", "::",
    // "Error", up to the E. "St13runtime_error" becomes "std::runtime_error". A thrown int is "i",
    // which has no length, and stays as it is.
    const char* p = mangled;
    char buffer[512];
    Text out{buffer, sizeof buffer};
    const bool nested = *p == 'N';
    if (nested)
        ++p;
    bool first = true;
    while (*p && *p != 'E') {
        if (!first)
            out.add("::");
        first = false;
        // Outside a nested name the "::" is added at once and `first` set back to true, so the
        // next part doesn't add another.
        if (p[0] == 'S' && p[1] == 't') {
            out.add("std");
            p += 2;
            if (!nested)
                out.add("::");
            first = !nested;
            continue;
        }
        if (*p < '0' || *p > '9') {
            t.add(mangled);
            return;
        }
        std::size_t n = 0;
        while (*p >= '0' && *p <= '9')
            n = n * 10 + static_cast<std::size_t>(*p++ - '0');
        // A length beyond the end of the string would read past it.
        if (std::strlen(p) < n) {
            t.add(mangled);
            return;
        }
        out.add(p, n);
        p += n;
        if (!nested)
            break;
    }
    // Leftover characters, as in template names, mean the name was only partly understood, so the
    // mangled form is used whole.
    if ((nested && *p != 'E') || (!nested && *p != '\0')) {
        t.add(mangled);
        return;
    }
    t.add(out.data, out.length);
}

void onTerminate()
{
    int expected = 0;
    if (g_report.compare_exchange_strong(expected, 1)) {
        if (const int fd = openReport(); fd >= 0) {
            // Static to spare the stack; g_report lets just one thread in here.
            static char buffer[8192];
            Text t{buffer, sizeof buffer};
            t.add("Exception: ");
            // Null when terminate was called without an exception in flight; type and reason then
            // stay empty.
            const std::type_info* type = abi::__cxa_current_exception_type();
            if (type)
                addTypeName(t, type->name());
            t.add("\nReason: ");
            if (std::exception_ptr current = std::current_exception()) {
                try {
                    // Rethrowing is how the exception object is reached; only types derived from
                    // std::exception have a text to give.
                    std::rethrow_exception(current);
                } catch (const std::exception& e) {
                    t.add(e.what());
                } catch (...) {
                }
            }
            t.add("\nStack:\n");
            // Written before the stack is walked, so type and reason are in the file even if that
            // step crashes.
            writeAll(fd, t.data, t.length);
            void* frames[stackFrames];
            const int count = backtrace(frames, stackFrames);
            backtrace_symbols_fd(frames, count, fd);
            // The symbol lines each end in a line break; the report does not.
            if (const off_t end = lseek(fd, 0, SEEK_CUR); end > 0)
                ftruncate(fd, end - 1);
            close(fd);
        }
        g_report.store(2);
    }
    std::abort();
}

} // namespace

void install(const QString& folder, WallSeconds now)
{
    const QByteArray bytes = folder.toLocal8Bit();
    // Stays 0 for an empty folder or one of 4096 bytes or more: the handlers are still installed
    // and the actions still run, but no report is written.
    g_folderLength = 0;
    if (!bytes.isEmpty() && static_cast<std::size_t>(bytes.size()) < pathCapacity) {
        std::memcpy(g_folder, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        g_folder[bytes.size()] = '\0';
        g_folderLength = static_cast<std::size_t>(bytes.size());
        Paths::ensureFolder(folder); // best effort: a crash without a folder loses its report
    }
    g_now = now;

    // The first backtrace() loads the unwinder, which allocates: do it now.
    void* frames[2];
    backtrace(frames, 2);

    stack_t stack{};
    stack.ss_sp = g_signalStack;
    stack.ss_size = sizeof g_signalStack;
    sigaltstack(&stack, nullptr); // a stack overflow still gets its report

    struct sigaction action {};
    action.sa_sigaction = &onSignal;
    // SA_ONSTACK runs the handler on the stack given above. SA_RESETHAND restores the default
    // action on entry, so a repeat of the same signal ends the process instead of entering the
    // handler again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int s : handledSignals)
        sigaction(s, &action, nullptr);
    std::set_terminate(&onTerminate);
}

// Claims the first empty slot atomically, which keeps the order of adding. With all slots taken
// the action is dropped without notice, and a null action takes no slot.
void addCrashAction(CrashAction action)
{
    for (auto& slot : g_actions) {
        CrashAction empty = nullptr;
        if (slot.compare_exchange_strong(empty, action))
            return;
    }
}

// Uses the handler's own formatter, so both give the same name for the same second and suffix.
QString fileName(const QDateTime& utc, int suffix)
{
    char buffer[128];
    Text t{buffer, sizeof buffer};
    addFileName(t, utc.toSecsSinceEpoch(), suffix);
    return QString::fromLatin1(t.data, static_cast<qsizetype>(t.length));
}

QString signalReport(int signalNumber)
{
    char buffer[64];
    Text t{buffer, sizeof buffer};
    addSignalText(t, signalNumber);
    return QString::fromLatin1(t.data, static_cast<qsizetype>(t.length));
}

} // namespace pm::crashlog
