#pragma once

#include <QStringList>

namespace pm {

// Common English words (from manual pages shipped in Debian), most common
// first, every one in the en-us dictionary.
const QStringList& commonEnglishWords();

} // namespace pm
