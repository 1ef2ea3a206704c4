/*
 * Drives the poster against a small HTTP server on loopback and checks three things: the
 * PostFailure that comes back, the text errorText makes of it, and the requests the server
 * received. A test sets the server's fields first, then calls the fixture's post(), which runs the
 * event loop until the callback has stored the outcome; nullopt means delivered. The server keeps
 * its settings and its request list for the whole test, so loops set the fields anew and compare
 * request counts with one taken beforehand. Each test gets a fresh fixture, while one
 * QCoreApplication serves them all.
 */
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
        // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so
        // these are static and not locals that end with this function.
        static int argc = 1;
        static char name[] = "feedback_post_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so an existing one is kept. A new one is
        // not deleted here, because the tests that follow need it for their event loop.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // Posts and waits for the outcome; `posted` is false when none came.
    std::optional<PostFailure> post(const QUrl& url, std::chrono::milliseconds timeout = 10s, bool* posted = nullptr)
    {
        FeedbackPoster poster(network, timeout);
        bool done = false;
        std::optional<PostFailure> result;
        // The callback writes to done and result by reference. The context is declared after them
        // and so is destroyed first; an answer that comes after the wait was given up then finds
        // no context and does not touch dead locals.
        QObject context;
        poster.post(url, QByteArrayLiteral("{\"category\":\"bug\"}"), &context, [&](std::optional<PostFailure> f) {
            done = true;
            result = std::move(f);
        });
        QElapsedTimer clock;
        clock.start();
        // The outcome arrives through this thread's event loop, so a plain sleep would never see
        // it. The 20 s limit is twice the default time-out, which leaves a poster that times out
        // as set enough room to report.
        while (!done && clock.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (posted)
            *posted = done;
        // If nothing came, result is still nullopt, the same value as a delivery, so this check
        // tells the two apart. It is an EXPECT because ASSERT macros return without a value, which
        // this function cannot do.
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

// Qt reports an answer such as 404 or 500 as a network error too. The table pins that the status
// decides first: a row gives either a delivery or badStatus with that very number, not a transport
// kind.
TEST_F(FeedbackPost, EveryStatusIsReadBeforeTheTransport)
{
    const QByteArray html = "<!DOCTYPE html><html><body>Not Found</body></html>";
    // This page opens with a lower-case doctype. Its 404 row expects all 218 characters back as
    // the detail, where the upper-case page gives the deployment hint.
    const QByteArray lowerHtml = "<!doctype html><p>" + QByteArray(200, 'p');
    // The bytes FF and FE cannot occur in UTF-8, so this body is not text, and its row expects an
    // empty detail.
    const QByteArray invalidUtf8 = "bad \xff\xfe bytes";
    // Longer than the 160 characters that errorText shows in the flood test below. The detail
    // still holds all 170, so the shortening belongs to errorText and not to the poster.
    const QByteArray long200 = QByteArray(170, 'y');
    struct Case {
        int status;
        QByteArray body;
        std::optional<PostFailure> expected;
    };
    // 299 and 300 mark the edge of success: the first is delivered, the second already fails.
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
        // An HTML page of any other status tells nothing about deployment.
        {500, html, PostFailure{PostFailure::Kind::badStatus, 500, QString()}},
        {403, html, PostFailure{PostFailure::Kind::badStatus, 403, QString()}},
        {502, invalidUtf8, PostFailure{PostFailure::Kind::badStatus, 502, QString()}},
        {503, "", PostFailure{PostFailure::Kind::badStatus, 503, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.status = c.status;
        server.body = c.body;
        EXPECT_EQ(post(endpoint()), c.expected);
    }
    // The last row left 503 and an empty body behind, so both fields are set again before the text
    // is checked.
    server.status = 500;
    server.body = "oops";
    EXPECT_EQ(errorText(*post(endpoint()), QStringLiteral("127.0.0.1")),
        QStringLiteral("Server returned 500. Try again or use the email fallback below. Server said: oops"));
}

TEST_F(FeedbackPost, TransportFailuresHaveTheirOwnTexts)
{
    // A port that nothing listens on: taken, then given back.
    QTcpServer probe;
    // Without a port argument the system picks a free one. It has to be read before close(), since
    // serverPort() gives 0 once the socket no longer listens.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 freePort = probe.serverPort();
    probe.close();
    auto refused = post(QUrl(QStringLiteral("http://127.0.0.1:%1/api/feedback").arg(freePort)));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, PostFailure::Kind::cannotReach);
    EXPECT_EQ(errorText(*refused, QStringLiteral("parlomatic.example")),
        QStringLiteral("Can't reach parlomatic.example right now. Send by email instead — it goes to the same inbox."));

    // Names under .invalid are reserved never to resolve, so this post fails at the name lookup.
    // It must give the same kind as the refused connection above.
    const auto unresolvable = post(feedbackEndpoint(QStringLiteral("https://no-such-host.invalid")).value());
    ASSERT_TRUE(unresolvable);
    EXPECT_EQ(unresolvable->kind, PostFailure::Kind::cannotReach) << unresolvable->detail.toStdString();

    server.mode = LoopbackServer::Mode::close;
    const auto closed = post(endpoint());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, PostFailure::Kind::other) << "the server took the report and gave no HTTP answer";
    EXPECT_GE(server.requests().size(), 1) << "the server did read the request";

    server.mode = LoopbackServer::Mode::silent;
    QElapsedTimer waited;
    waited.start();
    // No answer comes in this mode, so the poster's own time-out has to end the wait; 300 ms keeps
    // the test short.
    const auto silent = post(endpoint(), 300ms);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->kind, PostFailure::Kind::timedOut);
    EXPECT_EQ(errorText(*silent, {}), QStringLiteral("Timed out. Try again, or send by email."));
    EXPECT_LT(waited.elapsed(), 10'000) << "the injected time-out, not the default";
}

// What a server sends back is read only as far as the page can show it, and
// shown only as text: a flood does not fill memory, an answer that is not HTTP
// is not taken for being offline, and control codes never reach the page.
TEST_F(FeedbackPost, TheServersAnswerIsCappedAndToldAsItIs)
{
    struct Case {
        const char* name;
        LoopbackServer::Mode mode;
        int status;
        QByteArray body;
        std::optional<PostFailure::Kind> kind; // none: delivered
        QString shown; // what errorText says, when it fails
    };
    // In the last row the escape characters, the bell and the right-to-left override (E2 80 AE)
    // vanish, while the printable rest of each escape sequence stays. The line break becomes one
    // space, which leaves "busy[2J[31m now later".
    const Case cases[] = {
        {"a gigabyte after 200", LoopbackServer::Mode::flood, 200, {}, std::nullopt, {}},
        {"a gigabyte after 500", LoopbackServer::Mode::flood, 500, {}, PostFailure::Kind::badStatus,
            QStringLiteral("Server returned 500. Try again or use the email fallback below. Server said: ")
                + QString(160, QLatin1Char('z'))},
        {"not HTTP", LoopbackServer::Mode::raw, 0, "SSH-2.0-OpenSSH_9.2\r\n", PostFailure::Kind::other,
            QStringLiteral("Couldn't send: the server's answer was not HTTP. Try again, or send by email.")},
        {"escapes and overrides", LoopbackServer::Mode::reply, 503, "busy\x1b[2J\x1b[31m now\r\n\xe2\x80\xae\x07later",
            PostFailure::Kind::badStatus,
            QStringLiteral("Server returned 503. Try again or use the email fallback below. Server said: busy[2J[31m "
                           "now later")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.mode = c.mode;
        server.status = c.status;
        server.body = c.body;
        server.floodBytes = qint64(1) << 30;
        QElapsedTimer took;
        took.start();
        const auto failure = post(endpoint());
        EXPECT_LT(took.elapsed(), 10'000) << "read to the end";
        // Asserted before anything is dereferenced: past this point failure and c.kind are either
        // both set or both empty, and the empty pair leaves at the continue.
        ASSERT_EQ(failure.has_value(), c.kind.has_value()) << (failure ? failure->detail.toStdString() : "");
        if (!failure)
            continue;
        EXPECT_EQ(failure->kind, *c.kind) << failure->detail.left(200).toStdString();
        EXPECT_EQ(errorText(*failure, {}), c.shown);
        // errorText shows 160 characters at most here, so the shown text alone would not prove
        // that the rest of the flood was dropped. This bounds what the failure itself holds.
        EXPECT_LE(failure->detail.size(), 4096);
    }
}

// A redirect keeps the report with the service it was sent to, or fails.
TEST_F(FeedbackPost, ARedirectIsFollowedOnlyToTheSameHostWithTheSameReport)
{
    LoopbackServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_NE(elsewhere.port(), 0) << "no second loopback address";
    const QByteArray report = "{\"category\":\"bug\"}";
    // Clients commonly turn a POST into a GET without its body on 301 and 302, while 307 and 308
    // forbid that. After each of the four, the same method, body and content type must arrive.
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        // Each pass adds three requests: a post and its followed copy make before + 2, and the
        // post whose redirect is turned down makes before + 3.
        const auto before = server.requests().size();

        server.status = status;
        server.location = "/api/moved";
        EXPECT_EQ(post(endpoint()), std::nullopt);
        ASSERT_EQ(server.requests().size(), before + 2);
        const auto& followed = server.requests().last();
        EXPECT_EQ(followed.method, "POST");
        EXPECT_EQ(followed.path, "/api/moved");
        EXPECT_EQ(followed.body, report);
        EXPECT_EQ(followed.headers.value("content-type"), "application/json");

        server.location = (elsewhere.address() + QStringLiteral("/api/elsewhere")).toUtf8();
        const auto away = post(endpoint());
        ASSERT_TRUE(away);
        // A redirect that is turned down is reported with its own status, not as a transport
        // failure.
        EXPECT_EQ(away->kind, PostFailure::Kind::badStatus);
        EXPECT_EQ(away->status, status);
        EXPECT_TRUE(errorText(*away, {}).startsWith(
            QStringLiteral("Server returned %1. Try again or use the email fallback below.").arg(status)));
        EXPECT_EQ(server.requests().size(), before + 3);
        EXPECT_EQ(elsewhere.requests().size(), 0) << "nothing reached the other host";
    }

    // Another port of the same host is another service.
    server.status = 307;
    server.location = (QStringLiteral("http://127.0.0.1:%1/api/elsewhere").arg(elsewhere.port())).toUtf8();
    const auto otherPort = post(endpoint());
    ASSERT_TRUE(otherPort);
    EXPECT_EQ(otherPort->status, 307);
    EXPECT_EQ(elsewhere.requests().size(), 0);
}

// A connection that drops before the reply is whole sends the report once,
// and is not told as being offline: the server was reached.
TEST_F(FeedbackPost, ADroppedConnectionSendsTheReportOnce)
{
    // An HTTP stack may resend a request by itself when the connection drops early, which would
    // file the report twice. Both modes must end with one request and the same text.
    for (const auto mode : {LoopbackServer::Mode::close, LoopbackServer::Mode::closeInHeaders}) {
        SCOPED_TRACE(static_cast<int>(mode));
        server.mode = mode;
        const auto before = server.requests().size();
        const auto lost = post(endpoint());
        ASSERT_TRUE(lost);
        // The server read the report: it is there, not the user offline.
        EXPECT_EQ(lost->kind, PostFailure::Kind::other) << lost->detail.toStdString();
        EXPECT_EQ(errorText(*lost, {}),
            QStringLiteral("Couldn't send: the server's answer was not HTTP. Try again, or send by email."));
        // Wait a moment for a late second copy.
        QElapsedTimer clock;
        clock.start();
        // That nothing more comes can be shown only by waiting the full time. Events have to run
        // meanwhile, or a resend could not happen and the count would prove nothing.
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(server.requests().size(), before + 1);
    }
}

// A reply that comes after its page is gone calls nothing.
TEST_F(FeedbackPost, AReplyAfterTheContextIsGoneIsDropped)
{
    server.mode = LoopbackServer::Mode::silent;
    // Made here and not through post(), because the context has to be destroyed while the request
    // is under way.
    FeedbackPoster poster(network, 500ms);
    bool called = false;
    auto context = std::make_unique<QObject>();
    poster.post(endpoint(), "{}", context.get(), [&called](std::optional<PostFailure>) { called = true; });
    QElapsedTimer clock;
    clock.start();
    // Waits until the server holds the request, so that the context goes away with a reply pending
    // and not before anything was sent.
    while (server.requests().isEmpty() && clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server.requests().size(), 1);
    context.reset();
    clock.restart(); // the time-out ends the reply
    // Three times the 500 ms time-out, so the reply has ended well within it. The poster and the
    // network manager are still alive, which leaves the lost context as the reason for the
    // silence.
    while (clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace pm
