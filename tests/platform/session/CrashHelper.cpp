// Installs the crash handlers and then fails in the way its first argument
// names, so the test sees a real crash of a real process.
//   crash_helper MODE FOLDER [FIXED_EPOCH_SECONDS]
// With PM_CRASH_ACTION_FILE set, two crash actions append "a" and "b" to it.

#include "platform/linux/session/CrashLog.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

long long g_fixedSeconds = 0;
long long fixedSeconds() { return g_fixedSeconds; }

// Runs off the end of the stack; the handler must still report.
volatile int g_depth = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int recurse(int depth)
{
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    g_depth = depth;
    return recurse(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

char g_actionFile[4096];

void appendToActionFile(const char* text)
{
    const int fd = open(g_actionFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = write(fd, text, std::strlen(text));
    close(fd);
}

} // namespace

namespace helper {
struct NoReason {};
} // namespace helper

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    if (argc > 3)
        g_fixedSeconds = std::atoll(argv[3]);
    pm::crashlog::install(QString::fromLocal8Bit(argv[2]), argc > 3 ? &fixedSeconds : nullptr);
    if (const char* file = std::getenv("PM_CRASH_ACTION_FILE"); file && std::strlen(file) < sizeof g_actionFile) {
        std::strcpy(g_actionFile, file);
        pm::crashlog::addCrashAction([] { appendToActionFile("a"); });
        pm::crashlog::addCrashAction([] { appendToActionFile("b"); });
    }

    if (mode == "segv") {
        // An unmapped page, not null: the undefined-behaviour checker of the
        // sanitizer build would stop at a null store before the fault.
        volatile int* volatile p = reinterpret_cast<int*>(std::uintptr_t{64});
        *p = 1;
    } else if (mode == "overflow") {
        return recurse(0);
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "bus") {
        std::raise(SIGBUS);
    } else if (mode == "ill") {
        std::raise(SIGILL);
    } else if (mode == "throw") {
        throw std::runtime_error("the helper failed on purpose");
    } else if (mode == "throw-plain") {
        throw helper::NoReason{};
    } else if (mode == "exit") {
        return 0;
    }
    return 3;
}
