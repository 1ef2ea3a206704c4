#pragma once

#include "core/EngineTypes.h"

#include <QString>

namespace pm {

// The error in its plain text form, the case name with its values in
// parentheses: `unknown("text")`, `appNotInstalled(bundleID: "org.x")`,
// `postEventDenied`. Used in log lines and test messages.
QString describe(const ActionError& error);
QString describe(const ActionResult& result);

// The usual wording: a failure that carries only a text.
inline ActionResult failureText(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

} // namespace pm
