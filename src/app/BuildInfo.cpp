/*
 * Returns the version and build number the build defines as macros.
 */
#include "app/BuildInfo.h"

namespace pm::buildInfo {

QString version() { return QStringLiteral(PARLOMATIC_VERSION); }

QString buildNumber() { return QStringLiteral(PARLOMATIC_BUILD_NUMBER); }

} // namespace pm::buildInfo
