#pragma once

#include "core/EngineTypes.h"
#include "platform/ChildProcess.h"

#include <QString>

#include <chrono>

namespace pm {

// The child process of a script action: the host's script language, POSIX
// sh, given the source as its command string. Running what the user wrote
// is the point; the source is one argument, never pasted into a command.
ChildProcessRequest scriptRequest(const QString& source, std::chrono::milliseconds timeout);
// success when sh exits 0; else its error output, or the way it ended.
ActionResult scriptResult(const ChildProcessOutcome& outcome, std::chrono::milliseconds timeout);

// The `shortcuts` command with "run" and the name as one argument, looked up
// on searchPath (empty: PATH).
ChildProcessRequest shortcutRequest(const QString& name, std::chrono::milliseconds timeout, const QString& searchPath);
ActionResult shortcutResult(const ChildProcessOutcome& outcome, const QString& name);

} // namespace pm
