#pragma once

#include "core/Commands.h"
#include "core/EngineTypes.h"

#include <QFuture>

namespace pm {

// Carries out the window and desktop commands through the window manager
// (EWMH). Hiding an application iconifies its windows and remembers them, so
// that showAll restores only what was hidden. A command that has no
// equivalent on the running desktop fails with a text naming it, such as
// "Overview is not available on this desktop".
//
// Threads: perform() may be called from any thread and never blocks; the
// commands run one at a time, in the order asked, on the object's own worker
// with its own display connection, and the future finishes there.
class WindowCommands {
public:
    virtual ~WindowCommands() = default;
    virtual QFuture<ActionResult> perform(WindowAction action) = 0;
};

} // namespace pm
