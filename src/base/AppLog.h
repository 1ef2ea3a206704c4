#pragma once

#include "base/Logger.h"

namespace pm::appLog {

// The application's own loggers, one per category, all under the product's
// identifier; each is made on first use.
inline constexpr auto subsystem = "com.tallowmere.parlomatic";
// The modules' loggers sit under this root ("parlomatic.matcher",
// "parlomatic.speech", ...).
inline constexpr auto moduleRoot = "parlomatic";

// Both roots: what the program itself writes, and nothing of other programs.
QStringList programRoots();

const Logger& coordinator();
const Logger& speech();
const Logger& matcher();
const Logger& hud();
const Logger& permissions();

} // namespace pm::appLog
