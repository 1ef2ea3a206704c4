/*
 * Registers one global shortcut with KDE's kglobalaccel and emits pressed() when its keys are hit.
 * set() drops the old shortcut, registers the action, asks for the key, checks that it was granted
 * and then subscribes to the signal of the program's component. m_hotKey is filled last and marks
 * a complete registration: release() and onPressed() do nothing without it. Steps that fail after
 * the registration therefore undo it themselves.
 */
#include "platform/linux/desktop/KGlobalAccelShortcut.h"

#include "base/AppLog.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QKeySequence>

namespace pm {
namespace {

const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString path = QStringLiteral("/kglobalaccel");
const QString interface = QStringLiteral("org.kde.KGlobalAccel");
const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");

// Component and action: the unique names, then the ones System Settings shows.
const QStringList actionId{QStringLiteral("parlomatic"), QStringLiteral("globalPause"), QStringLiteral("Parlomatic"),
    QStringLiteral("Mute or unmute Parlomatic")};

// setShortcut's flags: the action is there now, and the keys are ours, not
// the ones kglobalaccel kept from an earlier run.
constexpr uint setPresent = 2;
// Both flags are uint, so that they travel as the unsigned number setShortcut expects. Together
// they are 2 | 4 = 6.
constexpr uint noAutoloading = 4;

QDBusMessage call(const QDBusConnection& bus, const QString& method, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, 5000);
}

} // namespace

KGlobalAccelShortcut::KGlobalAccelShortcut(
    shortcuts::EvdevForKey evdevForKey, const QDBusConnection& bus, QObject* parent)
    : HotKeyGrabber(parent)
    , m_evdevForKey(std::move(evdevForKey))
    , m_bus(bus)
{
    // QtDBus can send a QList<int> held in a QVariant when the type is registered; set() passes
    // the keys that way.
    qDBusRegisterMetaType<QList<int>>();
}

KGlobalAccelShortcut::~KGlobalAccelShortcut() { release(); }

bool KGlobalAccelShortcut::available(const QDBusConnection& bus)
{
    // interface() is null on a connection that is not connected, so it is tested before use. When
    // the question to the bus fails, value() gives false.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value();
}

Status KGlobalAccelShortcut::set(std::optional<HotKey> hotKey)
{
    // The old shortcut goes first, whatever follows. If a later step fails, none is held and
    // current() is empty, rather than naming the earlier combination.
    release();
    if (!hotKey)
        return succeeded();
    const std::optional<shortcuts::ShortcutText> text = shortcuts::shortcutText(*hotKey, m_evdevForKey);
    // 0 stands for no key, whether the keyboard has none for it or it has no Qt key code.
    const int code = text ? text->qtKeyCode() : 0;
    if (code == 0)
        return failed(QStringLiteral("This keyboard has no key for that shortcut"));

    const QDBusMessage registered = call(m_bus, QStringLiteral("doRegister"), {actionId});
    if (registered.type() != QDBusMessage::ReplyMessage)
        return failed(QStringLiteral("KDE's global shortcuts do not answer (%1)").arg(registered.errorMessage()));
    const QDBusMessage bound = call(m_bus, QStringLiteral("setShortcut"),
        {actionId, QVariant::fromValue(QList<int>{code}), setPresent | noAutoloading});
    // The reply lists the keys the action really got, which may be fewer than asked for. A normal
    // reply is thus not enough; the wanted code has to be in it.
    const QList<int> keys
        = bound.arguments().isEmpty() ? QList<int>{} : qdbus_cast<QList<int>>(bound.arguments().constFirst());
    const QString trigger = QKeySequence(code).toString(QKeySequence::NativeText);
    if (bound.type() != QDBusMessage::ReplyMessage || !keys.contains(code)) {
        // Another program's shortcut holds the keys: kglobalaccel gives none.
        call(m_bus, QStringLiteral("unRegister"), {actionId});
        return failed(QStringLiteral("%1 is already another global shortcut on this desktop").arg(trigger));
    }
    // The press signal comes from the component's own object, whose path kglobalaccel tells. The
    // path is kept because release() needs the same one to disconnect.
    const QDBusMessage component = call(m_bus, QStringLiteral("getComponent"), {actionId.first()});
    m_componentPath = component.arguments().isEmpty()
        ? QString()
        : qvariant_cast<QDBusObjectPath>(component.arguments().constFirst()).path();
    if (m_componentPath.isEmpty()
        || !m_bus.connect(service, m_componentPath, componentInterface, QStringLiteral("globalShortcutPressed"), this,
            SLOT(onPressed(QString, QString, qlonglong)))) {
        // release() would skip this, as m_hotKey is still empty, so the action is unregistered
        // here.
        call(m_bus, QStringLiteral("unRegister"), {actionId});
        m_componentPath.clear();
        return failed(QStringLiteral("KDE's global shortcuts did not let Parlomatic hear the shortcut"));
    }
    m_hotKey = hotKey;
    m_trigger = trigger;
    appLog::coordinator().info(QStringLiteral("KDE's global shortcuts hold the pause shortcut %1"), {pub(trigger)});
    return succeeded();
}

QString KGlobalAccelShortcut::registration() const
{
    if (!m_hotKey)
        return {};
    return QStringLiteral("Registered with KDE's global shortcuts as %1.").arg(m_trigger);
}

void KGlobalAccelShortcut::onPressed(const QString& component, const QString& action, qlonglong)
{
    // The component's signal covers its other actions too, so both unique names are compared.
    if (m_hotKey && component == actionId[0] && action == actionId[1])
        emit pressed();
}

void KGlobalAccelShortcut::release()
{
    if (!m_hotKey)
        return;
    // Disconnecting takes the same service, path, interface, signal and slot as the connect in
    // set(), so the path is cleared only afterwards.
    m_bus.disconnect(service, m_componentPath, componentInterface, QStringLiteral("globalShortcutPressed"), this,
        SLOT(onPressed(QString, QString, qlonglong)));
    call(m_bus, QStringLiteral("unRegister"), {actionId});
    m_hotKey.reset();
    m_componentPath.clear();
    m_trigger.clear();
}

} // namespace pm
