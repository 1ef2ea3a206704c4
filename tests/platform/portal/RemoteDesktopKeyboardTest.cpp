#include "actions/RealCGEventPoster.h"
#include "platform/desktop/PrivateBus.h"
#include "platform/linux/portal/RemoteDesktopKeyboard.h"
#include "platform/portal/FakeRemoteDesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm {
namespace {

constexpr uint keyboard = 1, pointer = 2;

QString errorText(const ActionResult& r)
{
    const auto* unknown = r.error ? r.error->as<action_errors::Unknown>() : nullptr;
    return unknown ? unknown->message : QString();
}

// Runs `f` on a thread of its own while this one serves the fake portal,
// as the program posts keys off the GUI thread.
template <typename F>
auto offMainThread(F f)
{
    decltype(f()) result{};
    QThread* worker = QThread::create([&] { result = f(); });
    worker->start();
    while (!worker->wait(QDeadlineTimer(5)))
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    delete worker;
    return result;
}

void serveFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

const QStringList ctrlZ{QStringLiteral("key %1 1").arg(KEY_LEFTCTRL), QStringLiteral("key %1 1").arg(KEY_Z),
    QStringLiteral("key %1 0").arg(KEY_Z), QStringLiteral("key %1 0").arg(KEY_LEFTCTRL)};

class PortalKeys : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.isRunning()) << m_bus.failure().toStdString();
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("portal-client")));
        ASSERT_TRUE(m_connection->isConnected());
    }
    void TearDown() override
    {
        m_poster.reset();
        m_connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
    }

    // The poster over the portal's keyboard, made as the chooser makes it.
    bool open(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        QString why;
        std::unique_ptr<KeyInjector> injector
            = offMainThread([&] { return portal::openRemoteDesktopKeyboard(why, *m_connection, timeout); });
        m_why = why;
        if (!injector)
            return false;
        m_injector = injector.get();
        m_poster = std::make_unique<RealCGEventPoster>(std::move(injector));
        return true;
    }

    ActionResult ctrlZChord()
    {
        return offMainThread([&] { return m_poster->post(6 /* Z */, ModifierSet::control()); });
    }

    test::PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_connection;
    std::unique_ptr<RealCGEventPoster> m_poster;
    KeyInjector* m_injector = nullptr;
    QString m_why;
};

// The calls and their arguments as xdg-desktop-portal takes them: the
// session is made, given the keyboard and started once, then every key is
// an evdev code pressed and released on it.
TEST_F(PortalKeys, OneSessionIsStartedWithTheKeyboardAndKeysGoAsEvdevCodes)
{
    test::FakeRemoteDesktop portal(m_bus.address(), keyboard | pointer);
    ASSERT_TRUE(open()) << m_why.toStdString();
    EXPECT_TRUE(m_poster->isTrusted());
    EXPECT_TRUE(m_injector->way().contains(QLatin1String("portal")));
    EXPECT_TRUE(portal.calls().isEmpty()) << "nothing is asked before a chord needs it";

    const ActionResult first = ctrlZChord();
    ASSERT_TRUE(first.isSuccess()) << errorText(first).toStdString();
    const QStringList calls = portal.calls();
    ASSERT_GE(calls.size(), 3);
    EXPECT_TRUE(calls[0].startsWith(QLatin1String("CreateSession session_handle_token=parlomatic")))
        << calls[0].toStdString();
    EXPECT_EQ(calls[1], QLatin1String("SelectDevices session types=1(uint)"));
    EXPECT_EQ(calls[2], QLatin1String("Start session parent=\"\""));
    EXPECT_EQ(portal.keys(), ctrlZ);

    // The session is kept: the next chord asks nothing.
    ASSERT_TRUE(ctrlZChord().isSuccess());
    EXPECT_EQ(portal.count(QStringLiteral("CreateSession")), 1);
    EXPECT_EQ(portal.keys(), ctrlZ + ctrlZ);
    m_poster.reset();
    serveFor(200);
    EXPECT_EQ(portal.count(QStringLiteral("Session.Close")), 1) << "the session ends with the program";
}

TEST_F(PortalKeys, ARefusalTypesNothingAndIsNotAskedAgainUntilTheUserAsks)
{
    test::FakeRemoteDesktop portal(m_bus.address(), keyboard);
    portal.setStartAnswer(1);
    ASSERT_TRUE(open());
    const ActionResult refused = ctrlZChord();
    EXPECT_FALSE(refused.isSuccess());
    EXPECT_TRUE(errorText(refused).contains(QStringLiteral("Settings → Permissions")))
        << errorText(refused).toStdString();
    EXPECT_TRUE(portal.keys().isEmpty());
    EXPECT_FALSE(m_poster->isTrusted());
    EXPECT_TRUE(m_injector->unavailableReason().contains(QLatin1String("did not allow")));
    EXPECT_EQ(m_poster->deniedReason(), QLatin1String("Desktop refused keyboard control")) << "what the display says";

    EXPECT_FALSE(ctrlZChord().isSuccess());
    EXPECT_EQ(portal.count(QStringLiteral("CreateSession")), 1) << "a refusal is not asked again by each chord";

    // Grant in Settings asks again; this time the user allows it.
    portal.setStartAnswer(0);
    EXPECT_TRUE(offMainThread([&] { return m_injector->askAgain(); }));
    EXPECT_EQ(portal.count(QStringLiteral("CreateSession")), 2);
    EXPECT_TRUE(m_poster->isTrusted());
    EXPECT_TRUE(m_poster->deniedReason().isEmpty());
    ASSERT_TRUE(ctrlZChord().isSuccess());
    EXPECT_EQ(portal.keys(), ctrlZ);
}

TEST_F(PortalKeys, AQuestionNobodyAnswersTypesNothing)
{
    test::FakeRemoteDesktop portal(m_bus.address(), keyboard);
    portal.setStartAnswer(std::nullopt);
    ASSERT_TRUE(open(std::chrono::milliseconds(300)));
    EXPECT_FALSE(ctrlZChord().isSuccess());
    EXPECT_TRUE(portal.keys().isEmpty());
    // The question is withdrawn without waiting for an answer: serve until
    // the withdrawal arrives.
    QDeadlineTimer deadline(5000);
    while (portal.calls().filter(QStringLiteral("Request.Close")).isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(portal.calls().filter(QStringLiteral("Request.Close")).size(), 1) << "the open question is withdrawn";
    EXPECT_FALSE(m_poster->isTrusted());
}

TEST_F(PortalKeys, AClosedSessionIsStartedAgainByTheNextChord)
{
    test::FakeRemoteDesktop portal(m_bus.address(), keyboard);
    ASSERT_TRUE(open());
    ASSERT_TRUE(ctrlZChord().isSuccess());

    // Told: the next chord starts a session again and is typed.
    portal.endSession(true);
    serveFor(200);
    ASSERT_TRUE(ctrlZChord().isSuccess());
    EXPECT_EQ(portal.count(QStringLiteral("CreateSession")), 2);
    EXPECT_EQ(portal.keys(), ctrlZ + ctrlZ);

    // Not told: the chord that finds the session gone is not called typed,
    // and the one after it starts a session again.
    portal.endSession(false);
    const ActionResult lost = ctrlZChord();
    EXPECT_FALSE(lost.isSuccess());
    EXPECT_TRUE(errorText(lost).contains(QLatin1String("ended"))) << errorText(lost).toStdString();
    EXPECT_EQ(portal.keys(), ctrlZ + ctrlZ);
    ASSERT_TRUE(ctrlZChord().isSuccess());
    EXPECT_EQ(portal.count(QStringLiteral("CreateSession")), 3);
    EXPECT_EQ(portal.keys(), ctrlZ + ctrlZ + ctrlZ);
}

TEST_F(PortalKeys, APortalWithoutAKeyboardOrNoPortalIsPassedOver)
{
    EXPECT_FALSE(open());
    EXPECT_TRUE(m_why.contains(QLatin1String("no RemoteDesktop portal"))) << m_why.toStdString();
    test::FakeRemoteDesktop portal(m_bus.address(), pointer);
    EXPECT_FALSE(open());
    EXPECT_TRUE(m_why.contains(QLatin1String("offers no keyboard"))) << m_why.toStdString();
}

} // namespace
} // namespace pm
