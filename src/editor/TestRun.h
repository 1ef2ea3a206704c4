#pragma once

#include "core/Action.h"
#include "core/EngineTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace pm {

class ActionRunner;

// The line a finished test run leaves: "✓ Test ran successfully.", or
// "✗ Test failed: " followed by the error's plain text form (describe() of
// actions/ActionErrorText.h, whose quoting shows every invisible or
// layout-changing character as an escape). The line is plain text, one line,
// meant for a label with Qt::PlainText.
QString testResultText(const ActionResult& result);

// Runs the action as the Test button does. `done` gets the result line on the
// runner's thread when the run ends, unless `receiver` (not null) is gone by
// then, so a page thrown away meanwhile is not touched. Nothing here cancels
// a run (one the runner cancels is reported as a failure); each call is a run
// of its own, and the one that ends last writes last.
void startTestRun(ActionRunner& runner, const Action& action, std::int64_t postLaunchDelayMs, QObject* receiver,
    std::function<void(const QString&)> done);

} // namespace pm
