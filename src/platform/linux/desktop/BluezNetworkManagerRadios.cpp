/*
 * Reads and switches Bluetooth through BlueZ and Wi-Fi through NetworkManager, both over the D-Bus
 * system bus. No state is kept between calls: the adapters are listed afresh for each Bluetooth
 * request, so one plugged in meanwhile is included. A failed bus call is handed to the caller as a
 * failure with its error text.
 */
#include "DBusCall.h"
#include "platform/DesktopServices.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <algorithm>

namespace pm {
namespace {

const dbus::Service bluez{dbus::Service::Bus::system, QStringLiteral("org.bluez"), QStringLiteral("BlueZ")};
const dbus::Service networkManager{
    dbus::Service::Bus::system, QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("NetworkManager")};
const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString nmPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString nmInterface = QStringLiteral("org.freedesktop.NetworkManager");

// The object paths of BlueZ's adapters, in path order (hci0 first).
Result<QStringList> bluetoothAdapters()
{
    const auto reply = dbus::call(bluez, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    if (!reply)
        return Result<QStringList>::failure(reply.error());
    QStringList adapters;
    // Qt delivers a nested map like this one as a QDBusArgument that still has to be unpacked, so
    // the type is checked before the value is taken.
    if (reply->isEmpty() || !reply->first().canConvert<QDBusArgument>())
        return Result<QStringList>::failure(QStringLiteral("BlueZ sent an unexpected object list"));
    // a{oa{sa{sv}}}: object path -> interface -> properties
    const QDBusArgument objects = reply->first().value<QDBusArgument>();
    // The begin and end calls must nest exactly as the signature does. Reading moves forward only,
    // so the properties of each interface are extracted even though they are not used; skipping
    // them would leave the position wrong for the next entry.
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            // Objects without this interface, such as paired devices, add nothing.
            if (interface == adapterInterface)
                adapters << path.path();
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    // No adapter is a failure, so on success the list has at least one item, which
    // bluetoothPowered() relies on when it takes the first.
    if (adapters.isEmpty())
        return Result<QStringList>::failure(QStringLiteral("BlueZ has no Bluetooth adapter"));
    // The paths are compared as text, so hci10 comes before hci2.
    std::sort(adapters.begin(), adapters.end());
    return adapters;
}

class BluezNetworkManagerRadios final : public Radios {
public:
    Result<bool> bluetoothPowered() override
    {
        const auto adapters = bluetoothAdapters();
        if (!adapters)
            return Result<bool>::failure(adapters.error());
        // The first adapter answers for all: with hci0 off and hci1 on, the result is false.
        const auto powered = dbus::getProperty(bluez, adapters->first(), adapterInterface, QStringLiteral("Powered"));
        if (!powered)
            return Result<bool>::failure(powered.error());
        return powered->toBool();
    }

    // Every adapter follows, so a second dongle does not keep the radio on.
    Status setBluetoothPowered(bool on) override
    {
        const auto adapters = bluetoothAdapters();
        if (!adapters)
            return failed(adapters.error());
        for (const QString& path : *adapters) {
            // The first failure ends the loop; adapters already switched keep their new state.
            Status s = dbus::setProperty(bluez, path, adapterInterface, QStringLiteral("Powered"), on);
            if (!s)
                return s;
        }
        return succeeded();
    }

    Result<bool> wifiEnabled() override
    {
        const auto enabled = dbus::getProperty(networkManager, nmPath, nmInterface, QStringLiteral("WirelessEnabled"));
        if (!enabled)
            return Result<bool>::failure(enabled.error());
        return enabled->toBool();
    }

    Status setWifiEnabled(bool on) override
    {
        // NetworkManager's hardware flag is looked at only when switching on. If the flag cannot
        // be read, the request is still sent and its own status is returned.
        if (on) {
            const auto hardware
                = dbus::getProperty(networkManager, nmPath, nmInterface, QStringLiteral("WirelessHardwareEnabled"));
            if (hardware && !hardware->toBool())
                return failed(QStringLiteral("Wi-Fi is switched off by its hardware switch"));
        }
        return dbus::setProperty(networkManager, nmPath, nmInterface, QStringLiteral("WirelessEnabled"), on);
    }
};

} // namespace

std::unique_ptr<Radios> makeRadios() { return std::make_unique<BluezNetworkManagerRadios>(); }

} // namespace pm
