#pragma once

#include "platform/Keyboard.h"

#include <memory>

namespace pm::x11 {

// Key events through XTest on an own display connection. The first one made
// in a process releases every key that XTest's keyboard device still holds
// from a run of the program that died in the middle of a shortcut; keys held
// on any other device (the user's keyboard) are left as they are.
std::unique_ptr<KeyInjector> makeXTestKeyInjector();

// The same, or null with `why` when XTest cannot post on $DISPLAY.
std::unique_ptr<KeyInjector> openXTestKeyInjector(QString& why);

// Releases the keys that the XTest injectors of this process hold down, over
// a connection kept for this alone. Async-signal-safe, for the crash
// handlers; does nothing before the first injector was made.
void releaseHeldKeysOnCrash();

} // namespace pm::x11
