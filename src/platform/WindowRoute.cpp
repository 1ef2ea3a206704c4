/*
 * Picks the one way window commands can take from the session name and a few environment
 * variables, then words that choice for the log and for the user. Nothing is stored, so a caller
 * passes the route on to the two text functions itself. Their switches have no default: the return
 * after each one serves none.
 */
#include "platform/WindowRoute.h"

#include "platform/HostWords.h"

namespace pm {

WindowRoute sessionWindowRoute()
{
    if (desktopSessionName() != QLatin1String("Wayland"))
        return WindowRoute::x11;
    // Tested before the desktop's name, so a set SWAYSOCK decides whatever XDG_CURRENT_DESKTOP
    // holds.
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK"))
        return WindowRoute::sway;
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // The variable may be a list such as "ubuntu:GNOME", so a substring match is used, not
    // equality.
    if (desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return WindowRoute::kwin;
    if (desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return WindowRoute::gnomeChords;
    return WindowRoute::none;
}

QString windowRouteName(WindowRoute route)
{
    switch (route) {
    case WindowRoute::x11:
        return QStringLiteral("the X11 window manager (EWMH)");
    case WindowRoute::sway:
        return QStringLiteral("sway's IPC");
    case WindowRoute::kwin:
        return QStringLiteral("KWin's scripting over D-Bus");
    case WindowRoute::gnomeChords:
        return QStringLiteral("GNOME's own shortcuts, where it has one");
    case WindowRoute::none:
        break;
    }
    return QStringLiteral("none: this Wayland desktop offers no way to them");
}

QString windowsUnreachable(WindowRoute route)
{
    switch (route) {
    case WindowRoute::x11:
    case WindowRoute::sway:
    case WindowRoute::kwin:
        return {};
    case WindowRoute::gnomeChords:
        return QStringLiteral("not available on GNOME Wayland");
    case WindowRoute::none:
        break;
    }
    return QStringLiteral("not available on this Wayland desktop");
}

} // namespace pm
