#pragma once

#include "platform/Keyboard.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>

namespace pm::portal {

// Key events through the desktop's RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop, in GNOME's and KDE's portals): one
// session with the keyboard device, started when the first chord needs it
// (the desktop asks the user then) and kept for the injector's life. A
// refusal is kept until askAgain(); a session the desktop closed is started
// again by the next chord. Null when the bus has no such portal with a
// keyboard; `why` says which.
//
// Calls wait on the bus: use it off the GUI thread. `answerTimeout` bounds
// the wait for each of the portal's answers, the user's included.
std::unique_ptr<KeyInjector> openRemoteDesktopKeyboard(QString& why,
    const QDBusConnection& bus = QDBusConnection::sessionBus(),
    std::chrono::milliseconds answerTimeout = std::chrono::minutes(2));

} // namespace pm::portal
