#pragma once

#include "platform/Logger.h"

namespace pm::appLog {

// The application's own loggers, one per category, all under the product's
// identifier; each is made on first use.
inline constexpr auto subsystem = "com.tallowmere.parlomatic";

const Logger& coordinator();
const Logger& speech();
const Logger& matcher();
const Logger& hud();
const Logger& permissions();

} // namespace pm::appLog
