#pragma once

#include "base/Result.h"

#include <QString>

namespace pm::sphinx {

// Converts an ARPA n-gram model to PocketSphinx's binary form at `path`,
// through a temporary file beside it and a rename: a failure leaves an
// existing file untouched.
Status writeBinaryModel(const QString& arpa, const QString& path);

// Whether the binary model at `path` loads.
Status checkBinaryModel(const QString& path);

} // namespace pm::sphinx
