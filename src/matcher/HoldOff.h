#pragma once

#include "base/PreferenceKey.h"

namespace pm {

// The hold-off in seconds, read through its typed key as the Advanced tab
// reads it: the stored milliseconds, or the key's default while nothing of
// its type is stored (absent, a text, a flag), capped at 2 s, negative
// meaning none.
double prefixHoldOffSeconds(const Preferences& preferences, const Pref<int>& key);

} // namespace pm
