/*
 * Locks the screen or starts the screen saver, trying a second way when the first one fails. Both
 * begin with the screen saver service on the session bus; locking then falls back to logind on the
 * system bus, and the screen saver to the xset command. When both ways fail, the two reasons are
 * joined into one text.
 */
#include "DBusCall.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopServices.h"

using namespace std::chrono_literals;

namespace pm {
namespace {

const dbus::Service screenSaver{dbus::Service::Bus::session, QStringLiteral("org.freedesktop.ScreenSaver"),
    QStringLiteral("The screen saver service")};
const dbus::Service logind{
    dbus::Service::Bus::system, QStringLiteral("org.freedesktop.login1"), QStringLiteral("logind")};
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// The X server's own screen saver, for sessions without a screen saver service.
Status activateXScreenSaver()
{
    // True for an unset variable as well as an empty one. Without a display xset has nothing to
    // talk to, so no process is started.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return failed(QStringLiteral("no X display"));
    const QString xset = findExecutable(QStringLiteral("xset"));
    if (xset.isEmpty())
        return failed(QStringLiteral("the xset command was not found on PATH"));
    ChildProcessRequest r;
    r.program = xset;
    r.arguments = {QStringLiteral("s"), QStringLiteral("activate")};
    r.timeout = 5s;
    const auto out = runChildProcess(r);
    if (out.succeeded())
        return succeeded();
    const QString err = QString::fromUtf8(out.standardError).trimmed();
    return failed(err.isEmpty() ? QStringLiteral("xset failed") : QStringLiteral("xset: %1").arg(err));
}

class FreedesktopScreenLocker final : public ScreenLocker {
public:
    // The desktop's own locker first; logind's Lock asks whatever locker
    // listens to the session, so it comes second.
    Status lockScreen() override
    {
        const auto viaSaver = dbus::call(screenSaver, screenSaverPath, screenSaverInterface, QStringLiteral("Lock"));
        if (viaSaver)
            return succeeded();
        // The path ending in "auto" is logind's name for the caller's own session, so no session
        // id has to be looked up. Success means that logind took the request, not that a locker
        // has acted on it.
        const auto viaLogind = dbus::call(logind, QStringLiteral("/org/freedesktop/login1/session/auto"),
            QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
        if (viaLogind)
            return succeeded();
        return failed(QStringLiteral("%1; %2").arg(viaSaver.error(), viaLogind.error()));
    }

    Status startScreenSaver() override
    {
        const auto reply = dbus::call(screenSaver, screenSaverPath, screenSaverInterface, QStringLiteral("SetActive"),
            {QVariant::fromValue(true)});
        if (reply) {
            // SetActive answers with a boolean. A false is a failure at once, without a try at
            // xset; a reply with no value counts as success.
            if (!reply->isEmpty() && !dbus::unwrap(reply->first()).toBool())
                return failed(QStringLiteral("the screen saver service did not start the screen saver"));
            return succeeded();
        }
        // Reached only when the D-Bus call itself failed.
        const Status x = activateXScreenSaver();
        return x ? x : failed(QStringLiteral("%1; %2").arg(reply.error(), x.error()));
    }
};

} // namespace

std::unique_ptr<ScreenLocker> makeScreenLocker() { return std::make_unique<FreedesktopScreenLocker>(); }

} // namespace pm
