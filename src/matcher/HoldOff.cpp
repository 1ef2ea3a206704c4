/*
 * Converts the stored milliseconds to fractional seconds: 250 gives 0.25, 5000 gives 2.0.
 */
#include "matcher/HoldOff.h"

#include <algorithm>

namespace pm {

double prefixHoldOffSeconds(const Preferences& preferences, const Pref<int>& key)
{
    constexpr int capMs = 2000;
    return std::clamp(key.read(preferences), 0, capMs) / 1000.0;
}

} // namespace pm
