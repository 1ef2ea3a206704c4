#pragma once

#include <QDateTime>
#include <QString>

namespace pm::crashlog {

// Seconds since the epoch, read inside a crashing process: must be
// async-signal-safe (clock_gettime is).
using WallSeconds = long long (*)();

// Installs the crash handlers: one for SIGABRT, SIGBUS, SIGSEGV and SIGILL
// and one for std::terminate (an uncaught exception). Each writes one report
// into `folder` as "crash-<UTC time, colons as hyphens>.log" and lets the
// process die of its signal. Everything the handlers need (the folder, an
// alternate signal stack, the unwinder) is prepared here, so that the signal
// path only calls open/write/close. A report never replaces an earlier one:
// a taken name gets "-1", "-2", ... before ".log". Call first thing in main().
void install(const QString& folder, WallSeconds now = nullptr);

// Work the crash handlers do before the process dies, after the report (such
// as releasing the keys it holds down). Each must be async-signal-safe. They
// run once, in the order added; at most 4 are kept.
using CrashAction = void (*)();
void addCrashAction(CrashAction action);

// "crash-2025-03-07T14-05-09Z.log"; with a suffix n > 0, "crash-...Z-n.log".
QString fileName(const QDateTime& utc, int suffix = 0);

// The text of a signal report: "Signal 11 received".
QString signalReport(int signalNumber);

} // namespace pm::crashlog
