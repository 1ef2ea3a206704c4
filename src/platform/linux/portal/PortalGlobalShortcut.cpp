/*
 * Binds the pause combination through the desktop's GlobalShortcuts portal and emits pressed()
 * when the desktop reports it. set() drops any old session and calls bind(), which makes a
 * session, binds the one shortcut in it and records the trigger the desktop chose. m_session is
 * the link between the parts: activations are matched against it, and it is empty when there is no
 * session. When the desktop closes the session, onClosed() binds the remembered combination again.
 */
#include "platform/linux/portal/PortalGlobalShortcut.h"

#include "base/AppLog.h"
#include "platform/linux/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace pm::portal {
namespace {

const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// Sent when binding and compared in the portal's answer and in its signals, so the three uses must
// stay the same.
const QString shortcutId = QStringLiteral("globalPause");

const Logger& shortcutLog() { return appLog::coordinator(); }

// The trigger the desktop bound ours to (empty when it did not say);
// nullopt when ours is not among those it bound.
std::optional<QString> boundTrigger(const QVariantMap& results)
{
    // A missing "shortcuts" entry gives an empty list, and so nullopt.
    const auto list = qdbus_cast<QList<PortalShortcut>>(results.value(QStringLiteral("shortcuts")));
    for (const PortalShortcut& s : list)
        if (s.id == shortcutId)
            return s.properties.value(QStringLiteral("trigger_description")).toString();
    return std::nullopt;
}

} // namespace

// The order of the fields is the wire format, (sa{sv}): the id, then the properties. The reading
// operator below must keep the same order.
QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s)
{
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s)
{
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

void registerPortalShortcutTypes()
{
    // A static local's initialiser runs once, even with several threads, so later calls cost
    // nothing.
    static const bool once = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    (void)once;
}

PortalGlobalShortcut::PortalGlobalShortcut(shortcuts::EvdevForKey evdevForKey, const QDBusConnection& bus,
    std::chrono::milliseconds answerTimeout, QObject* parent)
    : HotKeyGrabber(parent)
    , m_evdevForKey(std::move(evdevForKey))
    , m_bus(bus)
    , m_timeout(answerTimeout)
{
    // Needed before bind() puts the shortcut list into a message or reads one back, as QtDBus can
    // only marshal registered types.
    registerPortalShortcutTypes();
    // Connected once for the object's whole life, not per session; onActivated() sorts out which
    // session a signal is for.
    m_bus.connect(
        service, desktopPath, globalShortcuts, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
}

PortalGlobalShortcut::~PortalGlobalShortcut()
{
    m_bus.disconnect(
        service, desktopPath, globalShortcuts, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    closeSession();
}

// Tests for the interface by reading its version property. The number itself is not looked at: a
// reply with a value is enough. Blocks for at most five seconds.
bool PortalGlobalShortcut::available(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, desktopPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << globalShortcuts << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

Status PortalGlobalShortcut::set(std::optional<HotKey> hotKey)
{
    // Nothing to do when the same combination still has its session, or when none is wanted and
    // none is set. The same combination without a session goes on to be bound anew.
    if (hotKey == m_hotKey && (!hotKey || !m_session.isEmpty()))
        return succeeded();
    // A session binds once: another combination is another session.
    closeSession();
    // Forgotten before binding, so that after a failure current() is empty and setting the same
    // combination again makes a new attempt.
    m_hotKey.reset();
    if (!hotKey)
        return succeeded();
    if (Status s = bind(*hotKey); !s)
        return s;
    m_hotKey = hotKey;
    return succeeded();
}

// Makes two portal requests in turn, each waiting in a local event loop, so other events are
// handled meanwhile. It leaves m_hotKey to its callers, and a failed or empty binding closes the
// session again.
Status PortalGlobalShortcut::bind(const HotKey& hotKey)
{
    const std::optional<shortcuts::ShortcutText> text = shortcuts::shortcutText(hotKey, m_evdevForKey);
    if (!text)
        return failed(QStringLiteral("This keyboard has no key for that shortcut"));
    // One counter numbers sessions and requests, so no token is used twice by this object: a first
    // bind takes parlomatic_keys1, parlomatic_req2 and parlomatic_req3, and the next starts at
    // parlomatic_keys4.
    const QString sessionToken = QStringLiteral("parlomatic_keys%1").arg(++m_tokens);
    const Reply created = request(m_bus, globalShortcuts, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), sessionToken}}, QStringLiteral("parlomatic_req%1").arg(++m_tokens),
        m_timeout);
    if (created.answer != Answer::granted)
        return failed(QStringLiteral("Your desktop's shortcut portal made no session (%1)").arg(created.error));
    const QString session = pathOf(created.results.value(QStringLiteral("session_handle")));
    if (session.isEmpty())
        return failed(QStringLiteral("Your desktop's shortcut portal made no session"));
    // Stored before the shortcut is bound, because the request below names it and closeSession()
    // needs it if that request fails.
    m_session = session;
    m_bus.connect(service, m_session, sessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));

    const QList<PortalShortcut> wanted{{shortcutId,
        {{QStringLiteral("description"), QStringLiteral("Mute or unmute Parlomatic")},
            {QStringLiteral("preferred_trigger"), text->portalTrigger()}}}};
    const Reply bound = request(m_bus, globalShortcuts, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(wanted), QString()}, {},
        QStringLiteral("parlomatic_req%1").arg(++m_tokens), m_timeout);
    // A refusal by the user and a failure of the portal get different messages; both give the
    // session up.
    if (bound.answer != Answer::granted) {
        closeSession();
        if (bound.answer == Answer::refused)
            return failed(QStringLiteral("Your desktop did not allow the shortcut"));
        return failed(QStringLiteral("Your desktop's shortcut portal failed: %1").arg(bound.error));
    }
    // Plasma 5.27's portal answers yes and binds nothing.
    const std::optional<QString> trigger = boundTrigger(bound.results);
    // A granted answer is not proof of a binding: without our id in the list, the shortcut would
    // never fire, so this counts as a failure.
    if (!trigger) {
        closeSession();
        return failed(QStringLiteral("Your desktop's shortcut portal bound no shortcut; assign one in its shortcut "
                                     "settings"));
    }
    // When the desktop names no trigger, the one asked for stands in, so registration() has
    // something to show.
    m_trigger = trigger->isEmpty() ? text->portalTrigger() : *trigger;
    shortcutLog().info(
        QStringLiteral("The desktop's shortcut portal bound the pause shortcut to %1"), {pub(m_trigger)});
    return succeeded();
}

QString PortalGlobalShortcut::registration() const
{
    if (!m_hotKey)
        return {};
    return QStringLiteral("Registered with your desktop's GlobalShortcuts portal as %1; your desktop's shortcut "
                          "settings can change it.")
        .arg(m_trigger);
}

void PortalGlobalShortcut::onActivated(const QDBusMessage& signal)
{
    const QVariantList args = signal.arguments();
    // The session's path and the shortcut's id come first; later arguments are not needed. Without
    // a session there is nothing a signal could match.
    if (args.size() < 2 || m_session.isEmpty())
        return;
    // Comparing the path drops a late signal from a session that has since been replaced.
    if (pathOf(args.at(0)) == m_session && args.at(1).toString() == shortcutId)
        emit pressed();
}

// The session is already gone on the desktop's side, so it is only forgotten here, with no Close
// call. m_hotKey survives for the new binding and is cleared if that fails, so that current() does
// not claim a shortcut that no longer works.
void PortalGlobalShortcut::onClosed()
{
    shortcutLog().notice(QStringLiteral("The desktop closed the pause shortcut's session; binding it again"));
    m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_session.clear();
    if (const std::optional<HotKey> hotKey = m_hotKey; hotKey) {
        if (Status s = bind(*hotKey); !s) {
            m_hotKey.reset();
            shortcutLog().error(QStringLiteral("The pause shortcut could not be bound again: %1"), {pub(s.error())});
        }
    }
}

void PortalGlobalShortcut::closeSession()
{
    if (m_session.isEmpty())
        return;
    // Disconnected before Close is sent, so that an ending we asked for does not reach onClosed()
    // and bind the shortcut again.
    m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    // Sent without waiting for a reply, so neither set() nor the destructor is held up here.
    m_bus.call(
        QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")), QDBus::NoBlock);
    m_session.clear();
    m_trigger.clear();
}

} // namespace pm::portal
