/*
 * Turns the way a child process ended into success or a failure with a readable reason.
 */
#include "ToolOutcome.h"

namespace pm {

Status desktopToolStatus(const ChildProcessOutcome& out, const QString& tool)
{
    switch (out.ending) {
    case ChildProcessOutcome::Ending::leftRunning:
        return succeeded();
    case ChildProcessOutcome::Ending::notStarted:
        return failed(out.error);
    case ChildProcessOutcome::Ending::signalled:
        return failed(QStringLiteral("%1 was killed by signal %2").arg(tool).arg(out.signal));
    case ChildProcessOutcome::Ending::exited:
    case ChildProcessOutcome::Ending::timedOut:
        break;
    }
    if (out.succeeded())
        return succeeded();
    // The tool's own words come first; if they are blank, exit code 4 from xdg-open reads
    // "xdg-open failed with exit code 4".
    const QString err = QString::fromUtf8(out.standardError).trimmed();
    return failed(err.isEmpty() ? QStringLiteral("%1 failed with exit code %2").arg(tool).arg(out.exitCode) : err);
}

} // namespace pm
