#pragma once

#include "base/Result.h"

#include <QString>

#include <functional>
#include <memory>

namespace pm {

// An exclusive lock on a file, held while this object lives and released by
// the host when the process ends; programs the process starts never inherit it.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// Takes the lock on the file at `path` (created when missing) without
// waiting: the lock; nullptr when another process holds it; or a failure
// naming what went wrong.
using FileLocker = std::function<Result<std::shared_ptr<FileLock>>(const QString& path)>;

// The host's locker.
Result<std::shared_ptr<FileLock>> tryLockFile(const QString& path);

// A folder private to this user for the lock and socket files, for when the
// session names no runtime folder: created owner-only when missing; refused,
// with the reason, when it is a link or someone else could use it.
Result<QString> privateTempFolder();

} // namespace pm
