/*
 * Reads and switches dark mode and Do Not Disturb. Dark mode lives in GSettings, with the desktop
 * portal as a second source for reading. Do Not Disturb takes one of two ways, chosen anew on each
 * call from XDG_CURRENT_DESKTOP: the show-banners key on GNOME and Unity, or an inhibition at the
 * notification service elsewhere. The inhibition is known by a cookie, which is kept under a mutex
 * from the call that takes it to the call that gives it back.
 */
#include "DBusCall.h"
#include "GSettingsTool.h"
#include "platform/DesktopServices.h"

#include <QDBusVariant>
#include <QVariantMap>

#include <mutex>
#include <optional>

namespace pm {
namespace {

const QString interfaceSchema = QStringLiteral("org.gnome.desktop.interface");
const QString notificationSchema = QStringLiteral("org.gnome.desktop.notifications");

const dbus::Service portal{dbus::Service::Bus::session, QStringLiteral("org.freedesktop.portal.Desktop"),
    QStringLiteral("The desktop portal")};
const dbus::Service notifications{dbus::Service::Bus::session, QStringLiteral("org.freedesktop.Notifications"),
    QStringLiteral("The notification service")};
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// XDG_CURRENT_DESKTOP names the desktop and what it derives from ("ubuntu:GNOME").
bool desktopIsGnomeLike()
{
    // "ubuntu:GNOME" gives two names, and the second one matches. Names are compared whole, so a
    // longer name that merely contains GNOME does not count. An unset variable gives one empty
    // name and so false.
    const QStringList names = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    for (const QString& n : names) {
        if (n.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0
            || n.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// freedesktop.org's appearance setting: 0 no preference, 1 dark, 2 light.
Result<bool> portalPrefersDark()
{
    const auto reply = dbus::call(portal, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"),
        {QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")});
    if (!reply)
        return Result<bool>::failure(reply.error());
    if (reply->isEmpty())
        return Result<bool>::failure(QStringLiteral("the desktop portal sent no color scheme"));
    // Read's answer can arrive as a variant inside a variant, hence unwrap(). Light (2) and no
    // preference (0) both come out as false.
    return dbus::unwrap(reply->first()).toUInt() == 1;
}

class GnomeDesktopSettings final : public DesktopSettings {
public:
    // Read from where it is written: GSettings, so a toggle always flips what
    // the next toggle reads; the portal answers where GSettings cannot.
    Result<bool> darkMode() override
    {
        const auto scheme = gsettings::get(interfaceSchema, QStringLiteral("color-scheme"));
        // "default" and "prefer-light" both mean not dark here. A readable key settles the matter,
        // and the portal is not asked.
        if (scheme)
            return *scheme == QLatin1String("prefer-dark");
        auto viaPortal = portalPrefersDark();
        if (viaPortal)
            return viaPortal;
        return Result<bool>::failure(
            QStringLiteral("no color-scheme setting: %1; %2").arg(scheme.error(), viaPortal.error()));
    }

    Status setDarkMode(bool dark) override
    {
        // Read back after writing, since the tool can report success although no backend stored
        // the value. Switching off writes "default", which states no preference, rather than
        // asking for light.
        return gsettings::setAndVerify(interfaceSchema, QStringLiteral("color-scheme"),
            dark ? QStringLiteral("prefer-dark") : QStringLiteral("default"));
    }

    Result<bool> doNotDisturb() override
    {
        if (desktopIsGnomeLike()) {
            const auto banners = gsettings::get(notificationSchema, QStringLiteral("show-banners"));
            if (!banners)
                return Result<bool>::failure(banners.error());
            // The key says the opposite of the question: banners shown "false" means that Do Not
            // Disturb is on.
            return *banners == QLatin1String("false");
        }
        // Asked first, so a server without inhibitions is reported as such, rather than with an
        // error about an unknown property.
        if (const Status s = checkInhibitions(); !s)
            return Result<bool>::failure(s.error());
        const auto inhibited
            = dbus::getProperty(notifications, notificationsPath, notificationsInterface, QStringLiteral("Inhibited"));
        if (!inhibited)
            return Result<bool>::failure(inhibited.error());
        // This is the server's overall state. It can be true because of another program's
        // inhibition while m_cookie is empty.
        return inhibited->toBool();
    }

    Status setDoNotDisturb(bool on) override
    {
        // The key holds the opposite of the switch, so turning Do Not Disturb on writes "false".
        // This way uses no cookie, and the setting outlives the program.
        if (desktopIsGnomeLike())
            return gsettings::setAndVerify(notificationSchema, QStringLiteral("show-banners"),
                on ? QStringLiteral("false") : QStringLiteral("true"));
        if (Status s = checkInhibitions(); !s)
            return s;
        return on ? inhibit() : uninhibit();
    }

private:
    // Notification servers that can hold banners back say "inhibitions".
    Status checkInhibitions()
    {
        const auto caps
            = dbus::call(notifications, notificationsPath, notificationsInterface, QStringLiteral("GetCapabilities"));
        if (!caps)
            return failed(QStringLiteral("no notification setting on this desktop (%1)").arg(caps.error()));
        // An empty reply is tested first because first() needs an element.
        if (caps->isEmpty() || !caps->first().toStringList().contains(QLatin1String("inhibitions")))
            return failed(QStringLiteral("the notification service cannot hold notifications back"));
        return succeeded();
    }

    // The inhibition lasts while this program's bus connection does.
    Status inhibit()
    {
        // Held across the D-Bus call. Otherwise two threads could both find no cookie and take two
        // inhibitions, of which one cookie would be overwritten and could not be given back.
        std::lock_guard lock(m_mutex);
        // Turning it on twice keeps the first inhibition, so a single uninhibit() ends it.
        if (m_cookie)
            return succeeded();
        const auto reply
            = dbus::call(notifications, notificationsPath, notificationsInterface, QStringLiteral("Inhibit"),
                {QStringLiteral("parlomatic"), QStringLiteral("Do Not Disturb"), QVariant::fromValue(QVariantMap())});
        if (!reply)
            return failed(reply.error());
        if (reply->isEmpty())
            return failed(QStringLiteral("the notification service sent no inhibition"));
        m_cookie = reply->first().toUInt();
        return succeeded();
    }

    Status uninhibit()
    {
        std::lock_guard lock(m_mutex);
        // An inhibition is given back by its cookie, so without one there is nothing this program
        // can release.
        if (!m_cookie)
            return failed(QStringLiteral("notifications are held back by another application"));
        const auto reply = dbus::call(notifications, notificationsPath, notificationsInterface,
            QStringLiteral("UnInhibit"), {QVariant::fromValue(*m_cookie)});
        // The cookie is kept on failure, so that a later call can try again with it.
        if (!reply)
            return failed(reply.error());
        m_cookie.reset();
        return succeeded();
    }

    std::mutex m_mutex;
    // Empty means that this program holds no inhibition. The optional keeps that apart from
    // whatever number the server hands out.
    std::optional<uint> m_cookie;
};

} // namespace

std::unique_ptr<DesktopSettings> makeDesktopSettings() { return std::make_unique<GnomeDesktopSettings>(); }

} // namespace pm
