#pragma once

#include "base/Logger.h"
#include "base/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace pm {

// Where the excerpt's lines come from: the newest `count` entries written at
// or after `since`, oldest first.
using LogSource = std::function<Result<QList<LogEntry>>(int count, const QDateTime& since)>;

// The program's own log store: every logger under its roots, nothing of
// other programs. Private values are already "<private>" there.
LogSource programLogSource();

// The last `count` lines of the hour before `now`, one per entry, joined by
// line feeds: "2025-03-01T14:05:09Z [parlomatic.matcher/decision] message".
// A store that cannot be read gives "(failed to read logs: …)" instead.
QString recentLogs(int count, const LogSource& source, const QDateTime& now = QDateTime::currentDateTimeUtc());

// One excerpt line of an entry.
QString excerptLine(const LogEntry& entry);

} // namespace pm
