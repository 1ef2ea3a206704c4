#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <optional>

namespace pm::test {

// The desktop's portal, answering as xdg-desktop-portal does: a method with
// a handle_token answers at once with the path of a Request object (made of
// the caller's name and the token), and later through that object's Response
// signal. What each method answers is the test's `answer` function; nullopt
// never answers. Calls are recorded as "Interface.Method", with their
// options. Lives on the main thread.
class FakeDesktopPortal final : public QDBusVirtualObject {
public:
    static constexpr auto root = "/org/freedesktop/portal/desktop";

    struct Call {
        QString method; // "Screenshot.Screenshot"
        QVariantList args; // the arguments before the options
        QVariantMap options;
    };
    struct Answer {
        uint response = 0;
        QVariantMap results;
    };
    using Answering = std::function<std::optional<Answer>(const Call&)>;

    FakeDesktopPortal(const QString& address, Answering answer)
        : m_connection(QDBusConnection::connectToBus(address, QStringLiteral("fake-desktop-portal")))
        , m_answer(std::move(answer))
    {
        m_connection.registerVirtualObject(QLatin1String(root), this, QDBusConnection::SubPath);
        m_connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakeDesktopPortal() override
    {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_connection.unregisterObject(QLatin1String(root), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop-portal"));
    }

    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    // Sends a signal of the portal's, as the desktop does.
    void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& args)
    {
        QDBusMessage s = QDBusMessage::createSignal(path, interface, name);
        s.setArguments(args);
        m_connection.send(s);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override
    {
        QVariantList args = m.arguments();
        const QString interface = m.interface().section(QLatin1Char('.'), -1);
        Call call{interface + QLatin1Char('.') + m.member(), {}, {}};
        if (!args.isEmpty() && args.constLast().userType() == qMetaTypeId<QDBusArgument>())
            call.options = qdbus_cast<QVariantMap>(args.takeLast());
        call.args = args;
        {
            QMutexLocker lock(&m_mutex);
            m_calls << call;
        }
        const QString token = call.options.value(QStringLiteral("handle_token")).toString();
        if (token.isEmpty()) {
            // A plain call: an empty answer, or the test's results as the reply.
            const std::optional<Answer> a = m_answer(call);
            connection.send(a ? m.createReply(QVariant::fromValue(a->results))
                              : m.createErrorReply(QDBusError::UnknownMethod, m.member()));
            return true;
        }
        const QString sender = m.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("%1/request/%2/%3").arg(QLatin1String(root), sender, token);
        connection.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (const std::optional<Answer> a = m_answer(call)) {
            QDBusMessage response
                = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), "Response");
            response << a->response << a->results;
            connection.send(response);
        }
        return true;
    }

private:
    QDBusConnection m_connection;
    Answering m_answer;
    mutable QMutex m_mutex;
    QList<Call> m_calls;
};

} // namespace pm::test
