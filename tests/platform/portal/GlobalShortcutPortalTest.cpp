/*
 * Tests the pause shortcut against a fake portal on a private bus. The portal runs on its own
 * thread, because set() blocks the test's thread while it waits for answers. The function from
 * desktop() scripts those answers; the tests then read the recorded calls and send Activated or
 * Closed signals to see which ones press the shortcut. The bus and the client connection must be
 * up before a portal is served, and the portal is declared before the shortcut so that it is still
 * there when the shortcut goes away.
 */
#include "platform/desktop/PrivateBus.h"
#include "platform/linux/portal/PortalGlobalShortcut.h"
#include "platform/portal/FakeDesktopPortal.h"

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm {
namespace {

using namespace std::chrono_literals;
using Portal = test::FakeDesktopPortal;

const HotKey ctrlAltP{35, HotKey::controlFlag | HotKey::optionFlag};

// Any key but the one in ctrlAltP has no code here.
std::optional<int> evdevFor(std::uint16_t key) { return key == 35 ? std::optional<int>(KEY_P) : std::nullopt; }

// The fake portal on a thread of its own, so that it answers while the
// shortcut waits on the GUI thread, as the program's does.
class PortalThread {
public:
    PortalThread(const QString& address, Portal::Answering answering)
    {
        m_thread.start();
        m_home.moveToThread(&m_thread);
        // The portal must be created on the thread that is to handle its messages. The blocking
        // call also means that its service name has been requested when the constructor returns,
        // and that the captured references are still valid while the lambda runs.
        QMetaObject::invokeMethod(
            &m_home, [&] { portal = std::make_unique<Portal>(address, answering); }, Qt::BlockingQueuedConnection);
    }
    ~PortalThread()
    {
        // Destroyed on its own thread, and before quit(), since the lambda needs that thread's
        // event loop; after quit() this call would wait forever.
        QMetaObject::invokeMethod(
            &m_home, [&] { portal.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        // A QThread must not be destroyed while it is still running.
        m_thread.wait();
    }
    std::unique_ptr<Portal> portal;

private:
    QThread m_thread;
    QObject m_home;
};

class GlobalShortcutPortal : public testing::Test {
protected:
    void SetUp() override
    {
        // The shortcut list is a type of its own, and Qt has to know how to marshal it before a
        // message can carry one.
        portal::registerPortalShortcutTypes();
        ASSERT_TRUE(bus.isRunning()) << bus.failure().toStdString();
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("shortcut-client")));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override
    {
        // The connection is dropped by name as well. Each test has a bus of its own, and
        // connectToBus would return the old connection if the name were still in use.
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("shortcut-client"));
    }

    // The desktop as KDE's portal answers: sessions made on request, the
    // shortcut bound to the trigger `bindsAs` (or refused with `bindAnswer`;
    // with `bindsNothing`, granted with no shortcut bound, as Plasma 5.27's).
    Portal::Answering desktop(
        QString bindsAs = QStringLiteral("Ctrl+Alt+P"), uint bindAnswer = 0, bool bindsNothing = false)
    {
        return [this, bindsAs, bindAnswer, bindsNothing](const Portal::Call& call) -> std::optional<Portal::Answer> {
            if (call.method == QLatin1String("GlobalShortcuts.CreateSession")) {
                // Built from the client's own bus name, since a recorded call does not carry its
                // sender: ":1.5" with token "abc" ends in "/session/1_5/abc".
                const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                            .arg(client->baseService().mid(1).replace('.', '_'),
                                                call.options.value(QStringLiteral("session_handle_token")).toString());
                return Portal::Answer{0, {{QStringLiteral("session_handle"), session}}};
            }
            if (call.method == QLatin1String("GlobalShortcuts.BindShortcuts")) {
                QList<portal::PortalShortcut> bound{
                    {QStringLiteral("globalPause"), {{QStringLiteral("trigger_description"), bindsAs}}}};
                if (bindsNothing)
                    bound.clear();
                // The list is sent with a refusal too, so the client has to go by the answer's
                // code and not by the presence of a shortcut.
                return Portal::Answer{bindAnswer, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}}};
            }
            // This call has no handle_token, so the fake sends the empty map as the direct reply
            // and no Response signal follows.
            if (call.method == QLatin1String("Properties.Get"))
                return Portal::Answer{0, {}};
            return Portal::Answer{0, {}}; // Session.Close
        };
    }

    QList<Portal::Call> callsOf(const Portal& p, const char* method)
    {
        QList<Portal::Call> out;
        // calls() returns a copy made under the portal's lock, so the loop is not disturbed by
        // calls that arrive meanwhile.
        for (const Portal::Call& c : p.calls())
            if (c.method == QLatin1String(method))
                out << c;
        return out;
    }

    void activate(Portal& portal, const QString& session, const QString& id)
    {
        // The arguments are the session, the shortcut's id, a timestamp and options. The timestamp
        // must be 64 bits wide to give the signal its proper signature.
        portal.emitSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"),
            {QVariant::fromValue(QDBusObjectPath(session)), id, QVariant::fromValue(quint64(1)), QVariantMap()});
    }

    // Declared before the client so that the bus outlives the connection to it.
    test::PrivateBus bus;
    std::unique_ptr<QDBusConnection> client;
};

TEST_F(GlobalShortcutPortal, BindsThePauseShortcutAndPressesOnlyItsOwnActivation)
{
    PortalThread served(bus.address(), desktop());
    Portal& portal = *served.portal;
    EXPECT_TRUE(portal::PortalGlobalShortcut::available(*client));
    portal::PortalGlobalShortcut shortcut(&evdevFor, *client, 5s);
    QSignalSpy presses(&shortcut, &HotKeyGrabber::pressed);
    ASSERT_TRUE(shortcut.set(ctrlAltP));
    EXPECT_EQ(shortcut.current(), ctrlAltP);
    EXPECT_EQ(shortcut.registration(),
        QStringLiteral("Registered with your desktop's GlobalShortcuts portal as "
                       "Ctrl+Alt+P; your desktop's shortcut settings can change it."));

    const auto binds = callsOf(portal, "GlobalShortcuts.BindShortcuts");
    ASSERT_EQ(binds.size(), 1);
    // The session is taken from the bind call, and its last part is compared with the token sent
    // to CreateSession, which shows that the shortcut was bound in the session it had created.
    const QString session = qvariant_cast<QDBusObjectPath>(binds[0].args.value(0)).path();
    EXPECT_TRUE(session.endsWith(
        callsOf(portal, "GlobalShortcuts.CreateSession")[0].options.value("session_handle_token").toString()));
    // The fake records this argument still marshalled, so it has to be cast before it can be read.
    const auto wanted = qdbus_cast<QList<portal::PortalShortcut>>(binds[0].args.value(1));
    ASSERT_EQ(wanted.size(), 1);
    EXPECT_EQ(wanted[0].id, QStringLiteral("globalPause"));
    EXPECT_EQ(wanted[0].properties.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("CTRL+ALT+p"));
    EXPECT_FALSE(wanted[0].properties.value(QStringLiteral("description")).toString().isEmpty());

    activate(portal, session, QStringLiteral("globalPause"));
    ASSERT_TRUE(presses.wait(5000));
    // First the right session with a foreign id, then the right id with a foreign session; either
    // match alone must not count as a press.
    activate(portal, session, QStringLiteral("someoneElse"));
    activate(portal, QStringLiteral("/org/freedesktop/portal/desktop/session/x/other"), QStringLiteral("globalPause"));
    // A press that should not come gives nothing to wait for, so the test allows a fixed time for
    // it to show up.
    QTest::qWait(200);
    EXPECT_EQ(presses.count(), 1) << "another shortcut or session presses nothing";

    // Cleared: the session ends and nothing presses any more.
    ASSERT_TRUE(shortcut.set(std::nullopt));
    // The close is recorded on the portal's thread, possibly after set() has returned, so it is
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !callsOf(portal, "Session.Close").isEmpty(); }, 5000));
    EXPECT_TRUE(shortcut.registration().isEmpty());
}

TEST_F(GlobalShortcutPortal, ARefusalOrNoAnswerHoldsNothingAndSaysSo)
{
    {
        // Answer 1 refuses the binding, while the session itself has been granted and is left to
        // be closed. Each block ends its portal before the next begins, since they share a
        // connection name and a service name.
        PortalThread served(bus.address(), desktop(QString(), 1));
        portal::PortalGlobalShortcut shortcut(&evdevFor, *client, 5s);
        const Status s = shortcut.set(ctrlAltP);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), QStringLiteral("Your desktop did not allow the shortcut"));
        EXPECT_FALSE(shortcut.current());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !callsOf(*served.portal, "Session.Close").isEmpty(); }, 5000))
            << "the session of a refused shortcut is closed";
    }
    {
        // Granted, but nothing bound (Plasma 5.27): not reported as registered.
        PortalThread served(bus.address(), desktop(QString(), 0, /*bindsNothing=*/true));
        portal::PortalGlobalShortcut shortcut(&evdevFor, *client, 5s);
        const Status s = shortcut.set(ctrlAltP);
        ASSERT_FALSE(s);
        EXPECT_TRUE(s.error().contains(QLatin1String("bound no shortcut"))) << s.error().toStdString();
        EXPECT_FALSE(shortcut.current());
        EXPECT_TRUE(shortcut.registration().isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !callsOf(*served.portal, "Session.Close").isEmpty(); }, 5000));
    }
    {
        // Requests get their path but no Response, so set() has to give up by itself; the short
        // limit keeps the test quick.
        PortalThread served(bus.address(), [](const Portal::Call&) { return std::nullopt; });
        portal::PortalGlobalShortcut shortcut(&evdevFor, *client, 300ms);
        EXPECT_FALSE(shortcut.set(ctrlAltP));
        EXPECT_FALSE(shortcut.current());
    }
    EXPECT_FALSE(portal::PortalGlobalShortcut::available(*client)) << "no portal on the bus now";
}

// The desktop closes the session (its portal restarted, say): the shortcut
// is bound again in a new one, and presses go on.
TEST_F(GlobalShortcutPortal, AClosedSessionIsBoundAgain)
{
    PortalThread served(bus.address(), desktop());
    Portal& portal = *served.portal;
    portal::PortalGlobalShortcut shortcut(&evdevFor, *client, 5s);
    QSignalSpy presses(&shortcut, &HotKeyGrabber::pressed);
    ASSERT_TRUE(shortcut.set(ctrlAltP));
    const QString first
        = qvariant_cast<QDBusObjectPath>(callsOf(portal, "GlobalShortcuts.BindShortcuts")[0].args.value(0)).path();
    // Sent from the session's own path, which is how the client can tell which session was closed.
    portal.emitSignal(
        first, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"), {QVariantMap()});
    // The rebinding starts from the signal and not from a call by the test, so its second bind has
    // to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsOf(portal, "GlobalShortcuts.BindShortcuts").size() == 2; }, 5000));
    const QString second
        = qvariant_cast<QDBusObjectPath>(callsOf(portal, "GlobalShortcuts.BindShortcuts")[1].args.value(0)).path();
    EXPECT_NE(second, first);
    EXPECT_EQ(shortcut.current(), ctrlAltP);
    // The closed session is activated first. Signals from one sender arrive in order, so once the
    // live session's press is seen, a wrong one would have been counted already.
    activate(portal, first, QStringLiteral("globalPause"));
    activate(portal, second, QStringLiteral("globalPause"));
    ASSERT_TRUE(presses.wait(5000));
    QTest::qWait(100);
    EXPECT_EQ(presses.count(), 1) << "only the live session presses";
}

} // namespace
} // namespace pm
