#pragma once

#include <QVariant>

namespace pm {

// The hold-off in seconds from the stored "prefixHoldOffMs" value: a number
// of milliseconds capped at 2 s, negative meaning none; anything that is not
// a number (absent, a text) gives 0.25 s.
double prefixHoldOffSeconds(const QVariant& stored);

} // namespace pm
