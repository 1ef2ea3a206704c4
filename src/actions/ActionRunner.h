#pragma once

#include "core/Action.h"
#include "core/EngineTypes.h"

#include <QFuture>

#include <cstdint>

namespace pm {

// Carries out one action and reports how it went. Failures are values:
// the future always finishes with a result, never with an exception.
class ActionRunner {
public:
    virtual ~ActionRunner() = default;

    // Call on the thread that owns the runner (the main thread); the future
    // finishes there, and the call itself never waits for the work. The
    // milliseconds are the pause after launching an application for
    // openAppThenShortcut, and are passed on to the steps of a macro.
    virtual QFuture<ActionResult> run(const Action& action, std::int64_t postLaunchDelayMs) = 0;
};

} // namespace pm
