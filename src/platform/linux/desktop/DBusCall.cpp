/*
 * Sends blocking D-Bus method calls and turns the outcome into a Result or Status with a readable
 * error. call() does the work: it takes the bus from the Service, sends the message and sorts the
 * reply into arguments or a failure text. getProperty() and setProperty() are calls to the
 * standard Properties interface built on it, so they share its default time-out and its texts.
 */
#include "DBusCall.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>

namespace pm::dbus {
namespace {

QString failureText(const Service& service, const QDBusError& error)
{
    // NameHasNoOwner has no ErrorType of its own.
    if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral("%1 is not running (no %2 on the bus)").arg(service.label, service.name);
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        return QStringLiteral("%1 is not running (no %2 on the bus)").arg(service.label, service.name);
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return QStringLiteral("%1 did not answer").arg(service.label);
    default:
        // Some errors carry no message; the error's name then stands in, so that something follows
        // the label.
        return QStringLiteral("%1: %2").arg(service.label, error.message().isEmpty() ? error.name() : error.message());
    }
}

} // namespace

QDBusConnection Service::connection() const
{
    return bus == Bus::system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

Result<QVariantList> call(const Service& service, const QString& path, const QString& interface, const QString& method,
    const QVariantList& args, int timeoutMs)
{
    QDBusConnection bus = service.connection();
    // Checked before sending, so that a missing bus is told apart from a service missing on a
    // working bus.
    if (!bus.isConnected()) {
        const QString which
            = service.bus == Service::Bus::system ? QStringLiteral("system") : QStringLiteral("session");
        return Result<QVariantList>::failure(
            QStringLiteral("%1 is not reachable: no %2 bus").arg(service.label, which));
    }
    QDBusMessage message = QDBusMessage::createMethodCall(service.name, path, interface, method);
    message.setArguments(args);
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Result<QVariantList>::failure(failureText(service, QDBusError(reply)));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Result<QVariantList>::failure(QStringLiteral("%1 did not answer").arg(service.label));
    // A method that returns nothing gives an empty list here, which is still success, so callers
    // check for that before they take first().
    return reply.arguments();
}

Result<QVariant> getProperty(
    const Service& service, const QString& path, const QString& interface, const QString& property)
{
    const auto reply = call(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, property});
    if (!reply)
        return Result<QVariant>::failure(reply.error());
    if (reply->isEmpty())
        return Result<QVariant>::failure(QStringLiteral("%1 sent no value for %2").arg(service.label, property));
    return unwrap(reply->first());
}

Status setProperty(const Service& service, const QString& path, const QString& interface, const QString& property,
    const QVariant& value)
{
    // Set expects a D-Bus variant. A bare QVariant goes out as the type it holds, true as a plain
    // boolean, and would not fit that signature; QDBusVariant keeps the wrapper.
    const auto reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {interface, property, QVariant::fromValue(QDBusVariant(value))});
    return reply ? succeeded() : failed(reply.error());
}

QVariant unwrap(QVariant value)
{
    // Wrappers can be nested: a variant in a variant holding 1 takes two passes and gives 1. A
    // value without a wrapper comes back unchanged.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace pm::dbus
