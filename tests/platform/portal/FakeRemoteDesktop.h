/*
 * Plays the desktop's side of a remote keyboard session on a test bus, so that a test can decide
 * the user's answer, end a session and read back what the client sent. Messages at or below the
 * root path arrive in handleMessage, which keeps the created sessions and the one started.
 * Property reads, closes and keys get a direct reply, while CreateSession, SelectDevices and Start
 * get a request path first and their outcome in a later signal. The mutex covers the list of calls
 * alone, so the start answer and the sessions should be changed on the thread that handles the
 * messages.
 */
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <optional>

namespace pm::test {

// The desktop's portal as far as RemoteDesktop's keyboard goes, answering as
// xdg-desktop-portal does: each request answers through a Request object
// whose path is made of the caller's name and its handle_token, and keys
// are taken only on a started session. Lives on the main thread.
class FakeRemoteDesktop final : public QDBusVirtualObject {
public:
    static constexpr auto root = "/org/freedesktop/portal/desktop";

    FakeRemoteDesktop(const QString& address, uint deviceTypes)
        : m_connection(QDBusConnection::connectToBus(address, QStringLiteral("fake-portal")))
        , m_deviceTypes(deviceTypes)
    {
        // SubPath brings in the paths below the root as well; without it, Close calls on session
        // and request objects would not arrive. The object is registered before the service name,
        // so a client that sees the name finds something behind it.
        m_connection.registerVirtualObject(QLatin1String(root), this, QDBusConnection::SubPath);
        m_connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakeRemoteDesktop() override
    {
        // The name goes first, so that clients see the portal leave before its object does.
        // Dropping the named connection matters for the next fake: connectToBus would otherwise
        // hand back the old connection for the same name.
        m_connection.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_connection.unregisterObject(QLatin1String(root), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    // The user's answer to Start: 0 allows, 1 refuses, nullopt never answers.
    void setStartAnswer(std::optional<uint> answer) { m_startAnswer = answer; }

    // The desktop ends the session, telling the client (Session.Closed) or
    // not (it only forgets it).
    void endSession(bool signal)
    {
        // Copied before it is cleared, because the signal is sent from the session's path. Either
        // way the session is forgotten, so the client's next key is refused with "Invalid
        // session".
        const QString session = m_started;
        m_started.clear();
        m_sessions.remove(session);
        if (signal && !session.isEmpty())
            m_connection.send(
                QDBusMessage::createSignal(session, QStringLiteral("org.freedesktop.portal.Session"), "Closed"));
    }

    // "Method arg, ..." for every call, in order; keys as "key <code> <state>".
    QStringList calls() const
    {
        // The lock lets a test read a copy of the list while a call is being recorded.
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    QStringList keys() const { return calls().filter(QRegularExpression(QStringLiteral("^key "))); }
    // Matches the whole first word of a record: "Start" counts "Start session ..." but not a
    // longer name that begins the same way. The method goes into the pattern unescaped.
    int count(const QString& method) const { return calls().filter(QRegularExpression("^" + method + "( |$)")).size(); }

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt that the message was dealt with here. Each branch therefore sends a
    // reply of its own, errors included, or the caller would wait until its timeout.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override
    {
        // Turns a bus name into a path element: ":1.42" becomes "1_42". A client can work out the
        // same path and listen on it before it makes the request.
        const QString sender = m.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QVariantList args = m.arguments();
        const QString member = m.member();
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            if (args.value(0).toString() != QLatin1String("org.freedesktop.portal.RemoteDesktop")
                || args.value(1).toString() != QLatin1String("AvailableDeviceTypes"))
                return reply(connection, m.createErrorReply(QDBusError::UnknownProperty, "no such property"));
            // Properties.Get returns a variant, so the number is wrapped; a bare uint would go out
            // with another signature.
            return reply(connection, m.createReply(QVariant::fromValue(QDBusVariant(m_deviceTypes))));
        }
        if (m.interface() == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            record(QStringLiteral("Session.Close %1").arg(m.path()));
            m_sessions.remove(m.path());
            // Closing some other session leaves the started one able to take keys.
            if (m_started == m.path())
                m_started.clear();
            return reply(connection, m.createReply());
        }
        if (m.interface() == QLatin1String("org.freedesktop.portal.Request") && member == QLatin1String("Close")) {
            // Just recorded. A Start that is waiting for its answer stays unanswered.
            record(QStringLiteral("Request.Close %1").arg(m.path()));
            return reply(connection, m.createReply());
        }
        if (m.interface() != QLatin1String("org.freedesktop.portal.RemoteDesktop") || m.path() != QLatin1String(root))
            return reply(connection, m.createErrorReply(QDBusError::UnknownMethod, member));

        if (member == QLatin1String("NotifyKeyboardKeycode")) {
            const QString session = path(args.value(0));
            // The empty check is needed because m_started is empty while nothing is started, and
            // an argument that is no object path also gives an empty path; the two would compare
            // equal. Refused keys are not recorded, so keys() lists accepted ones.
            if (session.isEmpty() || session != m_started)
                return reply(connection,
                    m.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"), "Invalid session"));
            // The arguments are session, options, keycode and state, so pressing key 20 is
            // recorded as "key 20 1".
            record(QStringLiteral("key %1 %2").arg(args.value(2).toInt()).arg(args.value(3).toUInt()));
            return reply(connection, m.createReply());
        }
        // The options come last in the three request methods, however many arguments precede them.
        // With no arguments at all, value(-1) yields an empty variant and the call ends in the
        // error below.
        const QVariantMap options = qdbus_cast<QVariantMap>(args.value(args.size() - 1));
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        if (token.isEmpty())
            return reply(connection, m.createErrorReply(QDBusError::InvalidArgs, "no handle_token"));
        const QString request = QStringLiteral("%1/request/%2/%3").arg(QLatin1String(root), sender, token);
        // Requests succeed unless Start puts the user's answer here; nullopt means that no
        // Response is sent.
        std::optional<uint> response = 0;
        QVariantMap results;
        if (member == QLatin1String("CreateSession")) {
            const QString sessionToken = options.value(QStringLiteral("session_handle_token")).toString();
            record(QStringLiteral("CreateSession session_handle_token=%1").arg(sessionToken));
            const QString session = QStringLiteral("%1/session/%2/%3").arg(QLatin1String(root), sender, sessionToken);
            m_sessions.insert(session);
            // Passed as a plain string, not as an object path.
            results.insert(QStringLiteral("session_handle"), session);
        } else if (member == QLatin1String("SelectDevices")) {
            const QVariant types = options.value(QStringLiteral("types"));
            // Records the type's name with the value, as in "types=1(uint)", so a test notices a
            // number sent with the wrong D-Bus type. The session's path varies with caller and
            // token, so known() replaces it with a fixed word.
            record(QStringLiteral("SelectDevices %1 types=%2(%3)")
                       .arg(known(args.value(0)), types.toString(), QLatin1String(types.typeName())));
        } else if (member == QLatin1String("Start")) {
            record(QStringLiteral("Start %1 parent=\"%2\"").arg(known(args.value(0)), args.value(1).toString()));
            response = m_startAnswer;
            // An empty optional does not equal 0, so both a refusal and a missing answer leave
            // m_started as it was, and keys stay refused.
            if (response == 0u) {
                m_started = path(args.value(0));
                results.insert(QStringLiteral("devices"), QVariant::fromValue(m_deviceTypes));
            }
        } else {
            return reply(connection, m.createErrorReply(QDBusError::UnknownMethod, member));
        }
        // The reply has to go before the signal: it tells the client which request object the
        // Response will come from.
        reply(connection, m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (response) {
            QDBusMessage answer
                = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), "Response");
            answer << *response << results;
            connection.send(answer);
        }
        return true;
    }

private:
    // Gives an empty string when the argument is not an object path.
    static QString path(const QVariant& v) { return qvariant_cast<QDBusObjectPath>(v).path(); }
    QString known(const QVariant& session) const
    {
        return m_sessions.contains(path(session)) ? QStringLiteral("session") : QStringLiteral("unknown-session");
    }
    // Returns true so that handleMessage can answer and leave in one statement.
    static bool reply(const QDBusConnection& c, const QDBusMessage& m)
    {
        c.send(m);
        return true;
    }
    void record(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }

    QDBusConnection m_connection;
    // Given out unchanged, both as AvailableDeviceTypes and as the devices granted by Start.
    uint m_deviceTypes;
    std::optional<uint> m_startAnswer = 0;
    // Paths created and not yet closed or ended.
    QSet<QString> m_sessions;
    // The one session that may send keys, or empty; a later successful Start replaces it.
    QString m_started;
    mutable QMutex m_mutex;
    QStringList m_calls;
};

} // namespace pm::test
