#pragma once

#include "base/Result.h"

#include <QString>

namespace pm::gsettings {

// GSettings through the `gsettings` tool on PATH, one child process a call,
// so the desktop's own backend (dconf) is used. Values are GVariant text:
// "true", "'prefer-dark'" (get answers strings with their quotes off).
Result<QString> get(const QString& schema, const QString& key);
Status set(const QString& schema, const QString& key, const QString& value);
// Sets, then reads back in a new process: a backend that keeps nothing
// (GSettings' memory backend when dconf is missing) is a failure, not success.
Status setAndVerify(const QString& schema, const QString& key, const QString& value);

} // namespace pm::gsettings
