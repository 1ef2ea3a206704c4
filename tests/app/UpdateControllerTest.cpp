/*
 * Exercises the update check from feed address to outcome, with a manual clock for the schedule
 * and a loopback server for the feed. The tests store the server's address in the preferences,
 * trigger a check by hand or by moving the clock, and wait for checkFinished before they read the
 * result. Network replies arrive in real time even though the clock is manual, so a test has to
 * wait on the signal as well. A counting network shows when no request was made at all.
 */
#include "app/PreferenceCatalog.h"
#include "app/UpdateController.h"
#include "base/Preferences.h"
#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pm {
namespace {

// Counts every request the controller makes.
class CountingNetwork final : public QNetworkAccessManager {
public:
    int requests = 0;

protected:
    // QNetworkAccessManager sends get, post and the rest through this one virtual, so counting
    // here catches them whatever call is used.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

class UpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps a reference to argc and the argv pointer, so both must live
            // as long as it does; the object itself is left alive for later tests.
            static int argc = 1;
            static char name[] = "app_update_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        catalog::registerDefaults(m_prefs);
    }

    // The spy is set up before the check starts, since a check without a feed can finish inside
    // the call. Then the count is already 1, and waiting would run the full ten seconds for a
    // second signal.
    UpdateCheck checkNow()
    {
        QSignalSpy done(&m_controller, &UpdateController::checkFinished);
        m_controller.checkForUpdates();
        EXPECT_TRUE(done.count() == 1 || done.wait(10'000));
        return m_controller.lastCheck();
    }

    // The order of these members matters: the controller comes last, so it is built after the
    // preferences, clock and network it is given and destroyed before them.
    QTemporaryDir m_dir;
    Preferences m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    ManualClock m_clock;
    CountingNetwork m_network;
    UpdateController m_controller{m_prefs, QVersionNumber(0, 1, 0), m_clock, &m_network};
};

TEST_F(UpdateControllerTest, NoFeedMeansNoRequestAtAll)
{
    m_controller.start();
    QSignalSpy done(&m_controller, &UpdateController::checkFinished);
    // The first check plus three intervals makes the four finished checks expected below.
    m_clock.advance(UpdateController::firstCheckDelay + UpdateController::checkInterval * 3);
    EXPECT_EQ(done.count(), 4);
    EXPECT_EQ(checkNow().outcome, UpdateCheck::Outcome::notConfigured);
    EXPECT_EQ(m_network.requests, 0);
}

TEST_F(UpdateControllerTest, TellsANewerVersionFromTheSameOrOlder)
{
    test::LoopbackServer feed;
    feed.contentType = "application/json";
    m_prefs.setValue(catalog::updateFeedURL.name(), QString(feed.address() + QStringLiteral("/feed.json")));
    struct Case {
        QByteArray body;
        UpdateCheck::Outcome outcome;
    };
    for (const Case& c : {Case{R"({"version":"0.2.0","url":"https://example.org/r/0.2.0","notes":"Faster"})",
                              UpdateCheck::Outcome::available},
             Case{R"({"version":"0.1.0"})", UpdateCheck::Outcome::upToDate},
             Case{R"({"version":"0.0.9"})", UpdateCheck::Outcome::upToDate},
             Case{R"({"version":"0.1.0.1"})", UpdateCheck::Outcome::available}}) {
        feed.body = c.body;
        const UpdateCheck check = checkNow();
        EXPECT_EQ(check.outcome, c.outcome) << c.body.toStdString() << " " << check.error.toStdString();
    }
    // The loop ended on another body, so the feed with a page and notes is set again.
    feed.body = R"({"version":"0.2.0","url":"https://example.org/r/0.2.0","notes":"Faster"})";
    const UpdateCheck check = checkNow();
    EXPECT_EQ(check.latestVersion, QStringLiteral("0.2.0"));
    EXPECT_EQ(check.releasePage, QUrl(QStringLiteral("https://example.org/r/0.2.0")));
    EXPECT_EQ(check.notes, QStringLiteral("Faster"));
}

TEST_F(UpdateControllerTest, BrokenFeedsAndServersAreFailuresThatSayWhat)
{
    test::LoopbackServer feed;
    feed.contentType = "application/json";
    m_prefs.setValue(catalog::updateFeedURL.name(), QString(feed.address() + QStringLiteral("/feed.json")));
    feed.body = "<html>not json</html>";
    EXPECT_EQ(checkNow().outcome, UpdateCheck::Outcome::failed);
    feed.body = R"({"version":""})";
    EXPECT_EQ(checkNow().outcome, UpdateCheck::Outcome::failed);
    feed.status = 404;
    feed.body = "{}";
    const UpdateCheck notFound = checkNow();
    EXPECT_EQ(notFound.outcome, UpdateCheck::Outcome::failed);
    EXPECT_FALSE(notFound.error.isEmpty());

    // Plain http across the network is refused before any request.
    const int before = m_network.requests;
    // The loopback feeds above are plain http too and are accepted; what differs here is the
    // remote host.
    m_prefs.setValue(catalog::updateFeedURL.name(), QStringLiteral("http://updates.example.org/feed.json"));
    EXPECT_EQ(checkNow().outcome, UpdateCheck::Outcome::failed);
    EXPECT_EQ(m_network.requests, before);
}

TEST_F(UpdateControllerTest, ChecksALittleAfterLaunchThenDaily)
{
    test::LoopbackServer feed;
    feed.contentType = "application/json";
    feed.body = R"({"version":"0.1.0"})";
    m_prefs.setValue(catalog::updateFeedURL.name(), QString(feed.address() + QStringLiteral("/feed.json")));
    QSignalSpy done(&m_controller, &UpdateController::checkFinished);
    m_controller.start();
    m_controller.start(); // once only
    // Stops one millisecond short of the delay to pin the exact moment of the first check.
    m_clock.advance(UpdateController::firstCheckDelay - 1ms);
    EXPECT_EQ(m_network.requests, 0);
    m_clock.advance(1ms);
    ASSERT_TRUE(done.wait(10'000));
    EXPECT_TRUE(done.at(0).at(1).toBool()); // automatic
    // Moved only after the first check has finished, so the two checks cannot overlap.
    m_clock.advance(UpdateController::checkInterval);
    ASSERT_TRUE(done.count() == 2 || done.wait(10'000));
    // A second start() with a schedule of its own would have doubled this number.
    EXPECT_EQ(m_network.requests, 2);
}

// The settings window finds the one controller the program built; a later one
// (or none left) never answers in its place.
TEST_F(UpdateControllerTest, TheFirstControllerIsTheProcesssOwn)
{
    EXPECT_EQ(UpdateController::updaterController(), &m_controller);
    {
        // Lives only inside this block: neither its construction nor its destruction may disturb
        // the pointer to the first one.
        UpdateController second(m_prefs, QVersionNumber(0, 1, 0), m_clock, &m_network);
        EXPECT_EQ(UpdateController::updaterController(), &m_controller);
    }
    EXPECT_EQ(UpdateController::updaterController(), &m_controller);
}

} // namespace
} // namespace pm
