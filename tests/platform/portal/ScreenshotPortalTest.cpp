/*
 * Drives the portal-backed screen control against a fake desktop portal on a private D-Bus bus.
 * The fixture writes a small PNG of known size and colour, and a test scripts the answer the fake
 * gives, which may point at that file. grab() then runs the capture on a worker thread while the
 * test thread keeps processing events, because the fake portal is served from there. The result is
 * either the decoded image, with the file gone, or an error text.
 */
#include "platform/desktop/PrivateBus.h"
#include "platform/linux/portal/PortalScreenshot.h"
#include "platform/portal/FakeDesktopPortal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace pm {
namespace {

using namespace std::chrono_literals;

// Runs `f` on a thread of its own while this one serves the fake portal, as
// the program takes screenshots off the GUI thread.
template <typename F>
auto offMainThread(F f)
{
    // An optional, so that the result type needs no default constructor. The worker fills it and
    // this thread reads it only after wait() has reported the worker finished, so no lock is
    // needed.
    std::optional<decltype(f())> result;
    QThread* worker = QThread::create([&] { result.emplace(f()); });
    worker->start();
    // wait() gives up after 5 ms while the worker is still running, and the loop then serves
    // pending D-Bus calls. One long wait here would leave the request unanswered until its
    // time-out.
    while (!worker->wait(QDeadlineTimer(5)))
        QCoreApplication::processEvents();
    delete worker;
    return std::move(*result);
}

class ScreenshotPortal : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.failure().toStdString();
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("screenshot-client")));
        ASSERT_TRUE(client->isConnected());
        // PNG is lossless, so the test can compare the size and a pixel exactly after the round
        // trip.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        shot = dir.filePath(QStringLiteral("Screenshot.png"));
        ASSERT_TRUE(image.save(shot));
    }
    void TearDown() override
    {
        // Our handle goes first, then the named connection is closed. Left open, the name would
        // hand the next test this connection, to a bus that is gone.
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("screenshot-client"));
    }

    Result<QImage> grab(std::chrono::milliseconds timeout = 5s)
    {
        auto screens = portal::makePortalScreenControl(nullptr, *client, timeout);
        return offMainThread([&] { return screens->grabFullScreen(); });
    }

    test::PrivateBus bus;
    std::unique_ptr<QDBusConnection> client;
    QTemporaryDir dir;
    QString shot;
};

TEST_F(ScreenshotPortal, AskedWithoutADialogItsFileBecomesTheImageAndGoes)
{
    test::FakeDesktopPortal portal(bus.address(), [&](const test::FakeDesktopPortal::Call&) {
        return std::optional<test::FakeDesktopPortal::Answer>(
            {0, {{QStringLiteral("uri"), QUrl::fromLocalFile(shot).toString()}}});
    });
    const auto image = grab();
    ASSERT_TRUE(image) << image.error().toStdString();
    EXPECT_EQ(image->size(), QSize(40, 30));
    EXPECT_EQ(image->pixelColor(5, 5), QColor(10, 200, 30));
    EXPECT_FALSE(QFile::exists(shot)) << "the portal's file is not left behind";

    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, QStringLiteral("Screenshot.Screenshot"));
    EXPECT_EQ(calls[0].args, QVariantList{QString()}) << "no parent window";
    EXPECT_EQ(calls[0].options.value(QStringLiteral("interactive")), QVariant(false));
    EXPECT_FALSE(calls[0].options.value(QStringLiteral("handle_token")).toString().isEmpty());
}

TEST_F(ScreenshotPortal, ARefusalNoAnswerAndNoPortalEachFailSayingSo)
{
    struct Case {
        const char* name;
        std::optional<test::FakeDesktopPortal::Answer> answer;
        bool portal;
        const char* error;
    };
    const Case cases[] = {
        {"refused", test::FakeDesktopPortal::Answer{1, {}}, true, "The desktop did not allow the screenshot"},
        {"unanswered", std::nullopt, true, "The desktop did not answer the screenshot request"},
        {"failed", test::FakeDesktopPortal::Answer{2, {}}, true, "The desktop's screenshot portal failed"},
        {"no file", test::FakeDesktopPortal::Answer{0, {}}, true, "The screenshot portal gave no file"},
        {"no portal", std::nullopt, false, "This desktop has no screenshot portal (the xdg-desktop-portal package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so each case meets a new fake or, when left empty, a bus
        // with no portal on it.
        std::optional<test::FakeDesktopPortal> portal;
        if (c.portal)
            portal.emplace(bus.address(), [&](const test::FakeDesktopPortal::Call&) { return c.answer; });
        // The unanswered case has to sit out the whole time-out, so it is kept short.
        const auto image = grab(300ms);
        ASSERT_FALSE(image);
        EXPECT_TRUE(image.error().startsWith(QString::fromUtf8(c.error))) << image.error().toStdString();
    }
    EXPECT_TRUE(QFile::exists(shot)) << "a failed grab removes nothing";
}

} // namespace
} // namespace pm
