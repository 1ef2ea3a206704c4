#pragma once

#include "platform/Screen.h"

#include <QDBusConnection>

#include <chrono>
#include <memory>

namespace pm::portal {

// A ScreenControl whose grab goes through the desktop's Screenshot portal
// (org.freedesktop.portal.Screenshot: GNOME's, KDE's and wlroots' portals),
// the one way a Wayland program may see the screen. Not interactive; the
// desktop may still ask the user, and a refusal fails naming it. The file
// the portal wrote for the grab is read and removed: the caller keeps the
// image as it likes. Display sleep goes to `others`, when given.
//
// The grab waits on the bus: call it off the GUI thread. `answerTimeout`
// bounds the wait for the portal's answer, the user's included.
std::unique_ptr<ScreenControl> makePortalScreenControl(std::unique_ptr<ScreenControl> others = nullptr,
    const QDBusConnection& bus = QDBusConnection::sessionBus(),
    std::chrono::milliseconds answerTimeout = std::chrono::minutes(1));

} // namespace pm::portal
