/*
 * Answers D-Bus calls in tests from a few tables. A call arrives in handleMessage(), which records
 * it as text, has answer() pick the reply and sends it. answer() looks for a forced error first,
 * then for a Get or Set of a property, then for a handler. key() joins path, interface and member
 * into one string, which is the index for handlers and properties alike. Give the fake its
 * handlers and properties before the code under test calls it.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace pm::test {

// One fake D-Bus service: methods answered by handlers, and properties that
// Get and Set read and write. It has a connection of its own, so the code
// under test reaches it through the bus daemon as it would a real service.
// Lives on the main thread; call the code under test from another one.
class FakeDBusService final : public QDBusVirtualObject {
public:
    using Handler = std::function<QDBusMessage(const QDBusMessage& call)>;

    // The connection is named after the service, and connectToBus() hands back the existing
    // connection for a name in use. Keep one fake per service name at a time; the destructor frees
    // the name for the next.
    FakeDBusService(const QString& address, const QString& serviceName)
        : m_connection(QDBusConnection::connectToBus(address, QStringLiteral("fake-") + serviceName))
        , m_name(serviceName)
    {
        // SubPath on / makes this one object receive calls for the paths below it, so handlers can
        // sit on paths that were not registered one by one.
        m_connection.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
        m_connection.registerService(serviceName);
    }
    ~FakeDBusService() override
    {
        m_connection.unregisterService(m_name);
        m_connection.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-") + m_name);
    }

    bool isRegistered() const { return m_connection.isConnected(); }

    void onMethod(const QString& path, const QString& interface, const QString& method, Handler handler)
    {
        m_methods[key(path, interface, method)] = std::move(handler);
    }
    void setProperty(const QString& path, const QString& interface, const QString& name, const QVariant& value)
    {
        QMutexLocker lock(&m_mutex);
        m_properties[key(path, interface, name)] = value;
    }
    // Gives an invalid QVariant when nothing was set under this key.
    QVariant property(const QString& path, const QString& interface, const QString& name) const
    {
        QMutexLocker lock(&m_mutex);
        return m_properties.value(key(path, interface, name));
    }
    // "path interface.member(arg, ...)" for every call received.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Calls of this member answer with this D-Bus error.
    void failMethod(const QString& member, const QString& errorName, const QString& text)
    {
        // Path and interface are not looked at, so failing Set fails the Set of any property on
        // this fake.
        m_failures[member] = {errorName, text};
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QStringList args;
        for (const QVariant& a : message.arguments()) {
            // A property Set carries its value inside a variant; it is unwrapped so that the
            // recorded text shows the value itself.
            const QVariant v
                = a.metaType() == QMetaType::fromType<QDBusVariant>() ? qvariant_cast<QDBusVariant>(a).variant() : a;
            args << (v.metaType() == QMetaType::fromType<QStringList>() ? v.toStringList().join(QLatin1Char('|'))
                                                                        : v.toString());
        }
        {
            // This scope ends before answer(), which locks the same mutex again for a Get or Set.
            // QMutex is not recursive, so holding it longer would block forever.
            QMutexLocker lock(&m_mutex);
            m_calls << QStringLiteral("%1 %2.%3(%4)")
                           .arg(message.path(), message.interface(), message.member(), args.join(QStringLiteral(", ")));
        }
        connection.send(answer(message));
        return true;
    }

private:
    static QString key(const QString& path, const QString& interface, const QString& member)
    {
        return path + QLatin1Char(' ') + interface + QLatin1Char('.') + member;
    }

    QDBusMessage answer(const QDBusMessage& m)
    {
        if (m_failures.contains(m.member()))
            return m.createErrorReply(m_failures[m.member()].first, m_failures[m.member()].second);
        const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
        if (m.interface() == properties && m.member() == QLatin1String("Get") && m.arguments().size() == 2) {
            const QString k = key(m.path(), m.arguments()[0].toString(), m.arguments()[1].toString());
            QMutexLocker lock(&m_mutex);
            if (!m_properties.contains(k))
                return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), k);
            return m.createReply(QVariant::fromValue(QDBusVariant(m_properties[k])));
        }
        if (m.interface() == properties && m.member() == QLatin1String("Set") && m.arguments().size() == 3) {
            const QString k = key(m.path(), m.arguments()[0].toString(), m.arguments()[1].toString());
            QMutexLocker lock(&m_mutex);
            // Set changes only a property that setProperty() has created, so a wrong path or name
            // comes back as an error.
            if (!m_properties.contains(k))
                return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), k);
            m_properties[k] = qvariant_cast<QDBusVariant>(m.arguments()[2]).variant();
            return m.createReply();
        }
        // No lock is held from here on, so a handler may call setProperty() or property() on this
        // same fake.
        const auto handler = m_methods.find(key(m.path(), m.interface(), m.member()));
        if (handler != m_methods.end())
            return (*handler)(m);
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), m.member());
    }

    QDBusConnection m_connection;
    QString m_name;
    mutable QMutex m_mutex;
    QMap<QString, Handler> m_methods;
    QMap<QString, QVariant> m_properties;
    QMap<QString, QPair<QString, QString>> m_failures;
    QStringList m_calls;
};

} // namespace pm::test
