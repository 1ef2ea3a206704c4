#include "feedback/FeedbackEndpoint.h"
#include "feedback/FeedbackPoster.h"
#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

class FeedbackPost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "feedback_post_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // Posts and waits for the outcome; `posted` is false when none came.
    std::optional<PostFailure> post(const QUrl& url, std::chrono::milliseconds timeout = 10s, bool* posted = nullptr)
    {
        FeedbackPoster poster(network, timeout);
        bool done = false;
        std::optional<PostFailure> result;
        QObject context;
        poster.post(url, QByteArrayLiteral("{\"category\":\"bug\"}"), &context, [&](std::optional<PostFailure> f) {
            done = true;
            result = std::move(f);
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (posted)
            *posted = done;
        EXPECT_TRUE(done) << "no outcome within 20 s";
        return result;
    }

    QUrl endpoint() const { return feedbackEndpoint(server.address()).value(); }

    QNetworkAccessManager network;
    LoopbackServer server;
};

TEST_F(FeedbackPost, TheRequestIsOnePostOfJsonToTheFeedbackPath)
{
    server.status = 201;
    EXPECT_EQ(post(endpoint()), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/feedback");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(r.body).object().value("category").toString(), QStringLiteral("bug"));
}

TEST_F(FeedbackPost, EveryStatusIsReadBeforeTheTransport)
{
    const QByteArray html = "<!DOCTYPE html><html><body>Not Found</body></html>";
    const QByteArray lowerHtml = "<!doctype html><p>" + QByteArray(200, 'p');
    const QByteArray invalidUtf8 = "bad \xff\xfe bytes";
    const QByteArray long200 = QByteArray(170, 'y');
    struct Case {
        int status;
        QByteArray body;
        std::optional<PostFailure> expected;
    };
    const Case cases[] = {
        {200, "ok", std::nullopt},
        {201, "", std::nullopt},
        {204, "", std::nullopt},
        {299, "", std::nullopt},
        {300, "multiple", PostFailure{PostFailure::Kind::badStatus, 300, QStringLiteral("multiple")}},
        {400, "bad request", PostFailure{PostFailure::Kind::badStatus, 400, QStringLiteral("bad request")}},
        {404, html,
            PostFailure{PostFailure::Kind::badStatus, 404,
                QStringLiteral("edge returned HTML (likely 404 — deployment issue)")}},
        {404, lowerHtml, PostFailure{PostFailure::Kind::badStatus, 404, QString::fromLatin1(lowerHtml)}},
        {413, long200, PostFailure{PostFailure::Kind::badStatus, 413, QString::fromLatin1(long200)}},
        {500, "oops", PostFailure{PostFailure::Kind::badStatus, 500, QStringLiteral("oops")}},
        {502, invalidUtf8, PostFailure{PostFailure::Kind::badStatus, 502, QString()}},
        {503, "", PostFailure{PostFailure::Kind::badStatus, 503, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.status = c.status;
        server.body = c.body;
        EXPECT_EQ(post(endpoint()), c.expected);
    }
    server.status = 500;
    server.body = "oops";
    EXPECT_EQ(errorText(*post(endpoint()), QStringLiteral("127.0.0.1")),
        QStringLiteral("Server returned 500. Try again or use the email fallback below. Server said: oops"));
}

TEST_F(FeedbackPost, TransportFailuresHaveTheirOwnTexts)
{
    // A port that nothing listens on: taken, then given back.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 freePort = probe.serverPort();
    probe.close();
    auto refused = post(QUrl(QStringLiteral("http://127.0.0.1:%1/api/feedback").arg(freePort)));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, PostFailure::Kind::cannotReach);
    EXPECT_EQ(errorText(*refused, QStringLiteral("parlomatic.example")),
        QStringLiteral("Can't reach parlomatic.example right now. Send by email instead — it goes to the same inbox."));

    const auto unresolvable = post(feedbackEndpoint(QStringLiteral("https://no-such-host.invalid")).value());
    ASSERT_TRUE(unresolvable);
    EXPECT_EQ(unresolvable->kind, PostFailure::Kind::cannotReach) << unresolvable->detail.toStdString();

    server.mode = LoopbackServer::Mode::close;
    const auto closed = post(endpoint());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, PostFailure::Kind::offline) << "the connection was lost";
    EXPECT_GE(server.requests().size(), 1) << "the server did read the request";

    server.mode = LoopbackServer::Mode::silent;
    QElapsedTimer waited;
    waited.start();
    const auto silent = post(endpoint(), 300ms);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->kind, PostFailure::Kind::timedOut);
    EXPECT_EQ(errorText(*silent, {}), QStringLiteral("Timed out. Try again, or send by email."));
    EXPECT_LT(waited.elapsed(), 10'000) << "the injected time-out, not the default";
}

// A reply that comes after its page is gone calls nothing.
TEST_F(FeedbackPost, AReplyAfterTheContextIsGoneIsDropped)
{
    server.mode = LoopbackServer::Mode::silent;
    FeedbackPoster poster(network, 500ms);
    bool called = false;
    auto context = std::make_unique<QObject>();
    poster.post(endpoint(), "{}", context.get(), [&called](std::optional<PostFailure>) { called = true; });
    QElapsedTimer clock;
    clock.start();
    while (server.requests().isEmpty() && clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server.requests().size(), 1);
    context.reset();
    clock.restart(); // the time-out ends the reply
    while (clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace pm
