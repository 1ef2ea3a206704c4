#pragma once

#include "base/Result.h"
#include "platform/WindowSystem.h"

#include <chrono>

namespace pm {

// Asks the window manager to activate the window and waits until it reports
// it active (_NET_ACTIVE_WINDOW), so keys posted next reach that window.
// Blocks for at most `patience`.
Status activateAndConfirm(WindowSystem& windows, WindowId window, std::chrono::milliseconds patience);

} // namespace pm
