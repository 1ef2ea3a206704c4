#pragma once

#include "base/Logger.h"
#include "base/Result.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace pm {

// Newest `count` entries of the log store written at or after `since` whose
// subsystem is one of `roots` or lies under one ("parlomatic" takes
// "parlomatic.speech", not "parlomaticx"), oldest first. Unlike
// LogStore::recent(), a file that exists but cannot be read, or a store
// with the file turned off, is a failure rather than an empty answer.
Result<QList<LogEntry>> recentLogEntriesUnder(int count, const QDateTime& since, const QStringList& roots);

} // namespace pm
