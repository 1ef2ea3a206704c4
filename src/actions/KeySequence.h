#pragma once

#include "core/EngineTypes.h"

#include <vector>

namespace pm {

class KeyInjector;

// Presses `modifiers` in order, then `key`, waits 3 ms, and releases all in
// reverse. Every code must have been checked before. Whatever fails, every
// key pressed so far gets its release before the failure is returned: a
// release that fails is tried again, and after any fault the keys the
// server still holds down are released again.
ActionResult pressKeySequence(KeyInjector& injector, const std::vector<int>& modifiers, int key);

} // namespace pm
