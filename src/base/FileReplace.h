#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace pm {

// Replaces a whole file without ever leaving it half written: the bytes go to
// a copy beside it, "<file><infix>AbCdEf", which is synced and renamed over
// the file. A copy of ours left by a killed write is removed by the next
// one; the infix is the caller's own, so that no file the user keeps beside
// it can be taken for one. The file may be a link: where it leads is
// replaced, so that it stays linked. Fails with the reason and what the user
// can do, in words ready to show after "Could not write <file>: ".
Status replaceFile(const QString& path, const QByteArray& bytes, const QString& infix);

// The file a write of `path` replaces: the file, or where its links lead.
QString replacedFile(const QString& path);

// Why a write failed, for an errno, with what the user can do. A file over
// the process's size limit (EFBIG) is told like a full disk: either way the
// bytes do not fit.
QString writeFailureReason(int error, const QString& folder);

} // namespace pm
