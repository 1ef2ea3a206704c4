#pragma once

#include "base/Result.h"
#include "platform/ChildProcess.h"

#include <QString>

namespace pm {

// What a desktop tool's run (xdg-open, xdg-email) means for its caller: a
// tool still running in the foreground has handed the job on; otherwise its
// exit decides, with its error output or exit code naming why it failed.
Status desktopToolStatus(const ChildProcessOutcome& out, const QString& tool);

} // namespace pm
