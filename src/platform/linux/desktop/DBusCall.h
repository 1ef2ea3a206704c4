#pragma once

#include "base/Result.h"

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace pm::dbus {

// One D-Bus service as the calls below name it in their failure texts.
struct Service {
    enum class Bus { system, session };
    Bus bus;
    QString name; // e.g. "org.bluez"
    QString label; // e.g. "BlueZ", used in failure texts

    QDBusConnection connection() const;
};

// Blocks until the reply or the time-out. Failure texts name the service:
// "BlueZ is not running", "logind is not reachable: no system bus".
Result<QVariantList> call(const Service& service, const QString& path, const QString& interface, const QString& method,
    const QVariantList& args = {}, int timeoutMs = 10'000);
Result<QVariant> getProperty(
    const Service& service, const QString& path, const QString& interface, const QString& property);
Status setProperty(const Service& service, const QString& path, const QString& interface, const QString& property,
    const QVariant& value);

// A variant with every D-Bus "v" wrapper taken off.
QVariant unwrap(QVariant value);

} // namespace pm::dbus
