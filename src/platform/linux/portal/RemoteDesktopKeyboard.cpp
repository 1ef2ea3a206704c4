/*
 * Types key chords through a RemoteDesktop portal session. openRemoteDesktopKeyboard() only probes
 * the bus; the session is made later, by checkCode() or askAgain(), through ensureSession(), which
 * runs CreateSession, SelectDevices and Start in that order. press() and release() then send one
 * blocking call per key, so checkCode() has to come before a chord's first key. Two pieces of
 * state steer this: the session path, empty when there is none, and the refusal. The Closed signal
 * only sets a flag, which ensureSession() and notify() pick up.
 */
#include "platform/linux/portal/RemoteDesktopKeyboard.h"

#include "base/AppLog.h"
#include "platform/linux/portal/PortalRequest.h"
#include "platform/linux/portal/PortalSignals.h"
#include "platform/linux/uinput/UInputKeyInjector.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace pm::portal {
namespace {

const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
// Tested as a bit in the portal's device masks: a mask of 3 passes, a mask of 2 does not. It is
// uint because the `types` option travels over D-Bus with its C++ type.
constexpr uint keyboardDevice = 1;
// Also bounds each key event, not just the probe: neither puts a question to the user, unlike the
// requests under m_timeout.
constexpr int probeTimeoutMs = 5000;

class PortalKeyboard final : public KeyInjector {
public:
    PortalKeyboard(const QDBusConnection& bus, std::chrono::milliseconds timeout) : m_bus(bus), m_timeout(timeout)
    {
        // The watch lives on a thread with a running loop, so a Closed signal
        // is seen while no chord is being typed.
        if (QCoreApplication* app = QCoreApplication::instance())
            m_watch.moveToThread(app->thread());
    }

    ~PortalKeyboard() override
    {
        if (!m_session.isEmpty())
            m_bus.call(QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")),
                QDBus::NoBlock);
    }

    bool canPostEvents() override { return !m_refused; }

    QString unavailableReason() override
    {
        if (!m_refused)
            return {};
        return QStringLiteral("Your desktop did not allow Parlomatic to control the keyboard%1. Press Grant under "
                              "Accessibility in Settings → Permissions and allow it when your desktop asks, or give "
                              "your user /dev/uinput (see the README).")
            .arg(m_refusal.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_refusal));
    }

    QString unavailableBrief() override
    {
        return m_refused ? QStringLiteral("Desktop refused keyboard control") : QString();
    }

    QString way() override
    {
        return QStringLiteral("your desktop's RemoteDesktop portal (it asks you once each time Parlomatic starts)");
    }

    bool askAgain() override
    {
        // ensureSession() gives up early while m_refused is set, so the refusal goes first. With a
        // session still open it succeeds without asking.
        m_refused = false;
        m_refusal.clear();
        return static_cast<bool>(ensureSession());
    }

    Result<int> codeForKeysym(const QString& name) override { return uinput::evdevCodeForKeysym(name); }

    // Before the first key of a chord: the desktop asks the user here, and a
    // refusal leaves every key of the chord unpressed.
    Status checkCode(int evdevCode) override
    {
        // Codes 1 to 767 pass. The check comes before ensureSession(), so a bad code does not make
        // the desktop ask the user.
        if (evdevCode <= 0 || evdevCode > 0x2ff)
            return failed(QStringLiteral("Key %1 is outside the key range").arg(evdevCode));
        return ensureSession();
    }

    Status press(int evdevCode) override { return notify(evdevCode, 1); }
    Status release(int evdevCode) override { return notify(evdevCode, 0); }
    // Every key was a call the portal answered.
    Status flush() override { return m_session.isEmpty() ? failed(sessionEnded()) : succeeded(); }

private:
    Status ensureSession()
    {
        if (m_watch.closed.exchange(false))
            forgetSession(QStringLiteral("the desktop closed it"));
        if (!m_session.isEmpty())
            return succeeded();
        if (m_refused)
            return failed(unavailableReason());
        appLog::permissions().info(
            QStringLiteral("Asking the desktop for keyboard control through its portal; it asks the user once"));
        // CreateSession uses up two tokens: on the first run 1 names the session and 2 the request
        // itself, then SelectDevices gets 3 and Start 4.
        Reply created
            = request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token()}});
        if (created.answer != Answer::granted)
            return refusedOrFailed(created, QStringLiteral("CreateSession"));
        const QString session = pathOf(created.results.value(QStringLiteral("session_handle")));
        if (session.isEmpty())
            return failed(QStringLiteral("The desktop's portal made no keyboard session"));
        m_bus.connect(service, session, sessionInterface, QStringLiteral("Closed"), &m_watch, SLOT(onClosed()));
        // Set before the user has agreed, so that endSession() can close the session if a later
        // step fails. Each failure from here on goes through endSession(), so a path that outlives
        // this method belongs to a started session.
        m_session = session;
        Reply selected = request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(session))},
            {{QStringLiteral("types"), QVariant::fromValue(keyboardDevice)}});
        if (selected.answer != Answer::granted)
            return endSession(refusedOrFailed(selected, QStringLiteral("SelectDevices")));
        Reply started
            = request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session)), QString()}, {});
        if (started.answer != Answer::granted)
            return endSession(refusedOrFailed(started, QStringLiteral("Start")));
        // A missing `devices` reads as 0 and counts as no keyboard.
        const uint devices = started.results.value(QStringLiteral("devices")).toUInt();
        if (!(devices & keyboardDevice)) {
            // Handled as a refusal, not a failure, so the next chord does not ask the user again.
            Reply noKeyboard{Answer::refused, {}, QStringLiteral("the keyboard was not among what you allowed")};
            return endSession(refusedOrFailed(noKeyboard, QStringLiteral("Start")));
        }
        appLog::permissions().info(QStringLiteral("The desktop allowed keyboard control"));
        return succeeded();
    }

    // Only a refusal is remembered, and an unanswered request counts as one; after a failure the
    // next chord tries again. Both fields are set before unavailableReason(), which builds its
    // text from them.
    Status refusedOrFailed(const Reply& reply, const QString& step)
    {
        if (reply.answer == Answer::refused) {
            m_refused = true;
            m_refusal = reply.error;
            appLog::permissions().info(QStringLiteral("The desktop refused keyboard control"));
            return failed(unavailableReason());
        }
        appLog::permissions().error(
            QStringLiteral("The keyboard portal failed at %1: %2"), {pub(step), pub(reply.error)});
        return failed(
            QStringLiteral("Your desktop's portal could not give Parlomatic the keyboard: %1").arg(reply.error));
    }

    // Close is sent first because forgetSession() clears the path it needs; `why` is handed back
    // unchanged for the caller to return.
    Status endSession(Status why)
    {
        if (!m_session.isEmpty())
            m_bus.call(QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")),
                QDBus::NoBlock);
        forgetSession({});
        return why;
    }

    void forgetSession(const QString& why)
    {
        if (m_session.isEmpty())
            return;
        // Needs the same path as the connect(), so it runs before the clear. Left connected, a
        // late Closed for the old session could mark the next one as closed.
        m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), &m_watch, SLOT(onClosed()));
        if (!why.isEmpty())
            appLog::permissions().info(QStringLiteral("The keyboard portal session ended: %1"), {pub(why)});
        m_session.clear();
    }

    Status notify(int evdevCode, uint state)
    {
        if (m_watch.closed.exchange(false))
            forgetSession(QStringLiteral("the desktop closed it"));
        // Only checkCode() starts a session: one started in the middle of a
        // chord would ask the user there, and hold none of its keys.
        if (m_session.isEmpty())
            return failed(sessionEnded());
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, desktopPath, remoteDesktop, QStringLiteral("NotifyKeyboardKeycode"));
        // The C++ types decide the D-Bus signature: the code goes as a signed and the state as an
        // unsigned 32-bit integer, so changing either type changes the call.
        call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << evdevCode << state;
        // Waiting for each answer keeps the keys in order and reports a failure at the key it hit;
        // flush() has nothing left to send.
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, probeTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // The usual cause: the session was closed, its Closed signal
            // still on its way.
            forgetSession(reply.errorMessage());
            return failed(sessionEnded());
        }
        return succeeded();
    }

    static QString sessionEnded()
    {
        return QStringLiteral("Your desktop ended Parlomatic's keyboard session, so the shortcut was not typed; the "
                              "next one asks again.");
    }

    QString token() { return QStringLiteral("parlomatic%1").arg(++m_tokens); }

    Reply request(const QString& method, QVariantList args, QVariantMap options)
    {
        return portal::request(m_bus, remoteDesktop, method, std::move(args), std::move(options), token(), m_timeout);
    }

    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
    SessionWatch m_watch;
    QString m_session;
    bool m_refused = false;
    QString m_refusal;
    int m_tokens = 0;
};

} // namespace

std::unique_ptr<KeyInjector> openRemoteDesktopKeyboard(
    QString& why, const QDBusConnection& bus, std::chrono::milliseconds answerTimeout)
{
    if (!bus.isConnected()) {
        why = QStringLiteral("there is no session bus");
        return nullptr;
    }
    // Reading a property starts no session, so the user is not asked here.
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, desktopPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << remoteDesktop << QStringLiteral("AvailableDeviceTypes");
    const QDBusMessage reply = bus.call(get, QDBus::Block, probeTimeoutMs);
    // A time-out is an error reply as well. The empty check guards constFirst(), which needs at
    // least one argument.
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) {
        why = QStringLiteral("the desktop has no RemoteDesktop portal");
        return nullptr;
    }
    // Get wraps the value in a variant, hence the two steps out; a value that is no number reads
    // as 0 and ends as no keyboard.
    const uint types = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toUInt();
    if (!(types & keyboardDevice)) {
        why = QStringLiteral("the desktop's RemoteDesktop portal offers no keyboard");
        return nullptr;
    }
    return std::make_unique<PortalKeyboard>(bus, answerTimeout);
}

} // namespace pm::portal
