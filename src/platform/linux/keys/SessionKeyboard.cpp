/*
 * Turns what the running desktop offers into one key injector and logs how it was picked.
 * makeKeyInjector() fills a SessionProbes with facts found at once (the X server, the Wayland
 * compositor, the session type) and with callables that open a way only if keys::choose() calls
 * them. The Choice that comes back feeds the log lines, then gives up its injector to the caller.
 * The small helpers only word values for the log.
 */
#include "base/AppLog.h"
#include "platform/HostWords.h"
#include "platform/Keyboard.h"
#include "platform/linux/keys/KeyWays.h"
#include "platform/linux/portal/RemoteDesktopKeyboard.h"
#include "platform/linux/uinput/UInputKeyInjector.h"
#include "platform/linux/wayland/WaylandKeyboard.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11Session.h"

namespace pm {
namespace {

QString xServerName(keys::XServer x)
{
    switch (x) {
    case keys::XServer::none:
        return QStringLiteral("none");
    case keys::XServer::own:
        return QStringLiteral("X11");
    case keys::XServer::xwayland:
        return QStringLiteral("XWayland");
    }
    // Reached only with a value outside the enumerators; having no default case lets the compiler
    // warn when an enumerator is added.
    return {};
}

QString orUnset(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QStringLiteral("unset") : value;
}

} // namespace

std::unique_ptr<KeyInjector> makeKeyInjector()
{
    keys::SessionProbes probes;
    probes.xServer = x11::probeXServer();
    probes.waylandCompositor = wayland::compositorAnswers();
    // An unset variable compares unequal, so the session then counts as not a Wayland one.
    probes.waylandSession
        = qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    probes.xtest = &x11::openXTestKeyInjector;
    probes.uinput = [](QString& why) { return uinput::openKeyInjector(QStringLiteral("/dev/uinput"), why); };
    probes.virtualKeyboard = [](QString& why) { return wayland::openVirtualKeyboard(why); };
    probes.kwinFakeInput = [](QString& why) { return wayland::openKWinFakeInput(why); };
    probes.portal = [](QString& why) { return portal::openRemoteDesktopKeyboard(why); };
    probes.x11WindowFocused = x11::makeX11FocusProbe();
    keys::Choice choice = keys::choose(probes);

    const Logger& log = appLog::permissions();
    const QString session = desktopSessionName();
    log.info(QStringLiteral("Session: %1 (XDG_SESSION_TYPE=%2, XDG_CURRENT_DESKTOP=%3); Wayland compositor: %4; "
                            "X server: %5"),
        {pub(session.isEmpty() ? QStringLiteral("unknown") : session), pub(orUnset("XDG_SESSION_TYPE")),
            pub(orUnset("XDG_CURRENT_DESKTOP")), pub(probes.waylandCompositor ? "yes" : "no"),
            pub(xServerName(probes.xServer))});
    for (const QString& way : choice.notTaken)
        log.info(QStringLiteral("Keys: not through %1"), {pub(way)});
    // The injector is never null: when no way works it is one that cannot post, so its reason is
    // logged and it is returned all the same.
    if (choice.injector->canPostEvents())
        log.info(QStringLiteral("Keys go through %1"), {pub(choice.injector->way())});
    else
        log.error(QStringLiteral("Keys cannot be typed: %1"), {pub(choice.injector->unavailableReason())});
    // The injector is a member of a local, which a plain return would try to copy; a unique_ptr
    // has to be moved out explicitly.
    return std::move(choice.injector);
}

} // namespace pm
