#pragma once

#include <QString>

namespace pm::buildInfo {

// The project's version, "0.1.0".
QString version();
// The number of the build: the count of commits it was built from, empty
// when the build could not tell.
QString buildNumber();

} // namespace pm::buildInfo
