/*
 * Turns an activation request into a blocking call by asking for the active window every 5 ms
 * until it matches.
 */
#include "actions/WindowActivation.h"

#include <thread>

namespace pm {

Status activateAndConfirm(WindowSystem& windows, WindowId window, std::chrono::milliseconds patience)
{
    if (Status s = windows.activate(window); !s)
        return s;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto active = windows.activeWindow();
        if (!active)
            return failed(active.error());
        if (*active == window)
            return succeeded();
        // Tested after the comparison, so even with zero patience the active window is looked at
        // once.
        if (std::chrono::steady_clock::now() >= deadline)
            return failed(QStringLiteral("The window manager did not activate the window"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace pm
