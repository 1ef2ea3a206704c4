#pragma once

#include "platform/Keyboard.h"

#include <memory>

namespace pm::x11 {

// Key events through XTest on an own display connection.
std::unique_ptr<KeyInjector> makeXTestKeyInjector();

} // namespace pm::x11
