#include "design/Accessibility.h"
#include "design/AccessibleWalk.h"
#include "design/AnimationClock.h"
#include "design/PMInlineToggle.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "feedback/CraftedPng.h"
#include "feedback/FeedbackCategory.h"
#include "feedback/FeedbackPage.h"
#include "feedback/FeedbackWidgets.h"
#include "platform/DesktopServices.h"
#include "support/LoopbackServer.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace pm {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

// Called from a worker thread, as the real one may block.
struct FakeOpener final : DesktopOpener {
    // Guards the list of addresses, which the worker appends to while the test thread polls
    // count().
    QMutex mutex;
    QList<QUrl> opened;
    QString failure; // set: no program took the address
    Status openUrl(const QUrl& url) override
    {
        QMutexLocker lock(&mutex);
        // Recorded before the outcome is chosen, so a refused address is counted as well as an
        // accepted one.
        opened << url;
        return failure.isEmpty() ? succeeded() : failed(failure);
    }
    qsizetype count()
    {
        QMutexLocker lock(&mutex);
        return opened.size();
    }
    Status openPath(const QString&) override { return succeeded(); }
    Status reveal(const QString&) override { return succeeded(); }
};

// Runs the event loop in 10 ms slices, so that replies and results queued from workers are
// delivered while the test waits. The condition is evaluated once more at the end, so one that
// becomes true during the last slice still passes. It therefore runs at least twice and must have
// no side effects. On time-out the result is false and the caller's ASSERT_TRUE ends the test.
bool waitFor(const std::function<bool()>& done, int ms = 10'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// GoogleTest builds a new fixture for each test, so the server, the clock, the temporary directory
// and the page start fresh every time.
class FeedbackPageTest : public ::testing::Test {
protected:
    // The members with default initialisers are ready before this body runs, which make() needs
    // because the environment points at several of them.
    FeedbackPageTest() { make(); }

    FeedbackEnvironment environment()
    {
        FeedbackEnvironment env;
        // Reads the member at the time of the call, not when the page is built, so a test can
        // change serviceAddress afterwards and the next send sees it.
        env.serviceAddress = [this] { return serviceAddress; };
        env.supportAddress = [] { return QStringLiteral("support@example.org"); };
        env.network = &network;
        env.opener = &opener;
        // Honours the requested count but stops at three entries, stamped 14:05:00 to 14:05:02.
        // Three lines joined by newlines hold two newlines, the number the failed report test
        // looks for. The counter goes up even when no entry is asked for.
        env.logs = [this](int count, const QDateTime&) -> Result<QList<LogEntry>> {
            ++logReads;
            QList<LogEntry> entries;
            for (int i = 0; i < count && i < 3; ++i)
                entries << LogEntry{QStringLiteral("2025-03-01T14:05:0%1.000Z").arg(i), LogLevel::info,
                    QStringLiteral("parlomatic.matcher"), QStringLiteral("decision"), QStringLiteral("line %1").arg(i),
                    {}};
            return entries;
        };
        env.info = {QStringLiteral("0.1.0"), QStringLiteral("?"), QStringLiteral("Debian 12"), QStringLiteral("desk")};
        // Short enough for the test with the silent server to see a request time out within its
        // own limit of five seconds.
        env.timeout = 2s;
        return env;
    }
    // Can be called again for a second page. The assignment constructs the new page before it
    // destroys the old one, so a test that needs the old page gone first calls page.reset().
    void make()
    {
        page = std::make_unique<FeedbackPage>(environment());
        // Qt then treats the page as shown, so isVisible() and layout work as usual, but no window
        // appears on the screen.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(719, 680);
        page->show();
    }
    // Replaces the whole message in one edit, because the inserted text takes the place of the
    // selection. Key presses are simulated separately where they matter.
    void type(const QString& text)
    {
        page->messageEdit()->setFocus();
        page->messageEdit()->selectAll();
        page->messageEdit()->insertPlainText(text);
    }
    // Moves the page's animations on; frames run inside.
    void advance(std::chrono::milliseconds by)
    {
        // The manual clock stands still between calls, so a test can stop an animation at an exact
        // moment, however slow the machine is.
        animations.advance(by);
        QCoreApplication::processEvents();
    }
    // The whole form, as tall as it is, by default once its animations have ended.
    QImage renderAll(const QString& name, bool settled = true)
    {
        // Passing false leaves the clock alone, so that a half finished animation can be drawn as
        // it stands.
        if (settled)
            advance(1s);
        // Starts from a known size, because an earlier call may have left the page taller. The
        // content is then measured at the width it will be drawn at.
        page->resize(719, 680);
        QWidget* content = page->scrollArea()->widget();
        QCoreApplication::processEvents();
        // Forces a pending layout to be done now; otherwise the size hint could still describe the
        // state before the latest change.
        content->layout()->activate();
        const int tall = content->sizeHint().height() + 80;
        // Never below the normal height: a content hint of 500 gives 580 and stays at 680, while
        // 900 gives 980. The page keeps this size after the call, so widget positions have to be
        // mapped after rendering, not before.
        page->resize(719, std::max(680, tall));
        QCoreApplication::processEvents();
        return test::render(*page, name, PMTheme::windowBackground);
    }
    // QImage::save picks the format from the file extension, so a name ending in .jpg gives a JPEG
    // file in spite of the helper's name.
    QImage pngFile(const QString& name, QSize size, QColor color)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        image.save(dir.filePath(name));
        return image;
    }
    // The caller owns the result; the tests put it in a unique_ptr and can offer the same data to
    // the page more than once.
    static QMimeData* filesDrop(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }

    // Before the page, which takes it as the default clock, and after it goes.
    ManualAnimationClock animations;
    ScopedAnimationClock scopedAnimations{animations};
    QTemporaryDir dir;
    LoopbackServer server;
    // Needs the server to be declared above it, as members are initialised in order of
    // declaration.
    QString serviceAddress = server.address();
    QNetworkAccessManager network;
    FakeOpener opener;
    int logReads = 0;
    // Declared last so that it is destroyed first: its environment holds pointers to the network
    // manager and the opener, and lambdas that capture the fixture.
    std::unique_ptr<FeedbackPage> page;
};

TEST_F(FeedbackPageTest, TheCounterAndSendFollowTheLengthRules)
{
    struct Case {
        QString text;
        QString counter;
        bool enabled;
        bool red;
    };
    // Both limits are inclusive: 10 and 2000 can be sent, 9 and 2001 cannot, and only the excess
    // turns the counter red. Characters are counted as the user sees them, not as UTF-16 units.
    // Ten times "e" with a combining accent is 20 units but counts 10, and nine emoji are 18 units
    // but count 9, so Send stays off. Spaces count like other characters.
    const Case cases[] = {
        {QString(9, u'a'), "9 / 2000", false, false},
        {QString(10, u'a'), "10 / 2000", true, false},
        {QString(2000, u'a'), "2000 / 2000", true, false},
        {QString(2001, u'a'), "2001 / 2000", false, true},
        {QString(10, u' '), "10 / 2000", true, false},
        {QStringLiteral("e\u0301").repeated(10), "10 / 2000", true, false},
        {QStringLiteral("\U0001F41E").repeated(9), "9 / 2000", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter.toStdString());
        type(c.text);
        EXPECT_EQ(page->counter()->text(), c.counter);
        EXPECT_EQ(page->sendButton()->isEnabled(), c.enabled);
        EXPECT_EQ(page->sendButton()->disabledLook(), !c.enabled);
        EXPECT_EQ(page->counter()->color(), c.red ? PMTheme::red : PMTheme::textTertiary);
    }
    // Typed through the keyboard, character by character.
    page->messageEdit()->clear();
    // Nine letters, one short of the minimum, so the single "!" that follows is what enables Send.
    QTest::keyClicks(page->messageEdit(), QStringLiteral("Ninechars"));
    EXPECT_EQ(page->counter()->text(), QStringLiteral("9 / 2000"));
    EXPECT_FALSE(page->sendButton()->isEnabled());
    // isHidden() asks about the placeholder's own flag and does not depend on whether its parents
    // are shown.
    EXPECT_TRUE(page->messageEditor()->placeholder()->isHidden());
    QTest::keyClicks(page->messageEdit(), QStringLiteral("!"));
    EXPECT_TRUE(page->sendButton()->isEnabled());
    page->messageEdit()->clear();
    EXPECT_FALSE(page->messageEditor()->placeholder()->isHidden()) << "the placeholder is back when emptied";
}

TEST_F(FeedbackPageTest, CategoriesChangeTheMessageSectionAndDiagnostics)
{
    ASSERT_EQ(page->categoryTiles().size(), 4U);
    EXPECT_TRUE(page->categoryTiles()[0]->isChecked());
    EXPECT_TRUE(page->diagnosticsSection()->isVisible());
    // Done while the bug category is selected, because the section with this switch is hidden for
    // a question. The click turns the switch off, so it starts on; the last check of the test
    // needs this changed value to prove that it was kept.
    QTest::mouseClick(page->logsToggle(), Qt::LeftButton);
    EXPECT_FALSE(page->form().includeLogs);
    QTest::mouseClick(page->categoryTiles()[2], Qt::LeftButton);
    EXPECT_EQ(page->form().category, FeedbackCategory::question);
    EXPECT_TRUE(page->categoryTiles()[2]->isChecked());
    EXPECT_FALSE(page->categoryTiles()[0]->isChecked());
    EXPECT_FALSE(page->diagnosticsSection()->isVisible());
    EXPECT_EQ(page->messageTitleView()->text(), QStringLiteral("WHAT'S THE QUESTION?"));
    EXPECT_EQ(
        page->messageEditor()->placeholder()->text(), QStringLiteral("Ask anything — setup, behavior, edge cases."));
    QTest::mouseClick(page->categoryTiles()[0], Qt::LeftButton);
    EXPECT_TRUE(page->diagnosticsSection()->isVisible());
    EXPECT_FALSE(page->logsToggle()->isChecked()) << "the switch keeps its value across categories";
}

TEST_F(FeedbackPageTest, ASuccessfulReportShowsThanksAndSendAnotherKeepsTheRightFields)
{
    // An empty 204 reply counts as a success, just as the 200 in other tests does.
    server.status = 204;
    QTest::mouseClick(page->categoryTiles()[1], Qt::LeftButton);
    // The outer spaces are deliberate: they are trimmed in the request, while the email field
    // itself still holds them after the reset.
    page->subjectField()->setText(QStringLiteral("  Dark mode "));
    page->emailField()->setText(QStringLiteral(" me@example.org "));
    type(QStringLiteral("Please add a dark mode toggle."));
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    // The state changes within the click. The reply can only be handled once the event loop runs
    // in waitFor, so these checks see the page while it is still sending.
    EXPECT_EQ(page->form().sendState, SendState::sending);
    EXPECT_TRUE(page->sendButton()->isSending());
    EXPECT_FALSE(page->sendButton()->isEnabled()) << "no second submission while one is in flight";
    // The editor still accepts text during a send. The request was put together at the click, so
    // the body checked below must hold the earlier message.
    type(QStringLiteral("Edited after Send: not in the request."));
    ASSERT_TRUE(waitFor([&] { return page->form().sendState == SendState::sent; }));
    EXPECT_TRUE(page->thankYouView()->isVisible());
    EXPECT_FALSE(page->formView()->isVisible());

    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(server.requests()[0].body).object();
    EXPECT_EQ(body.value("category").toString(), QStringLiteral("feature"));
    EXPECT_EQ(body.value("subject").toString(), QStringLiteral("Dark mode"));
    EXPECT_EQ(body.value("email").toString(), QStringLiteral("me@example.org"));
    EXPECT_EQ(body.value("message").toString(), QStringLiteral("Please add a dark mode toggle."))
        << "the snapshot at Send";
    EXPECT_FALSE(body.contains("logs"));
    // A feature request does not just leave the logs out of the body: the log source is not even
    // called.
    EXPECT_EQ(logReads, 0);
    renderAll(QStringLiteral("feedback-sent"));

    // Category and email survive the reset, the latter exactly as typed, while subject and message
    // are cleared.
    page->resetForm();
    EXPECT_TRUE(page->formView()->isVisible());
    EXPECT_EQ(page->form().category, FeedbackCategory::feature);
    EXPECT_EQ(page->emailField()->text(), QStringLiteral(" me@example.org "));
    EXPECT_TRUE(page->subjectField()->text().isEmpty());
    EXPECT_TRUE(page->messageEdit()->toPlainText().isEmpty());
    // The empty box says what to write, as a fresh form does.
    EXPECT_TRUE(page->messageEditor()->placeholder()->isVisibleTo(page.get()));
    EXPECT_EQ(page->messageEditor()->placeholder()->text(), messagePlaceholder(FeedbackCategory::feature));
    type(QStringLiteral("x"));
    EXPECT_FALSE(page->messageEditor()->placeholder()->isVisibleTo(page.get()));
}

TEST_F(FeedbackPageTest, AFailedReportShowsTheErrorAndTheMailFallback)
{
    server.status = 500;
    server.body = "oops";
    type(QStringLiteral("It crashed when I said open the news."));
    EXPECT_FALSE(page->errorBox()->isVisible());
    page->send();
    // Idle is the state before a send as well as after a failed one, so this wait relies on the
    // state having left idle before send() returned.
    ASSERT_TRUE(waitFor([&] { return page->form().sendState == SendState::idle; }));
    ASSERT_TRUE(page->errorBox()->isVisible());
    EXPECT_EQ(page->errorBox()->textView()->text(),
        QStringLiteral("Server returned 500. Try again or use the email fallback below. Server said: oops"));
    EXPECT_EQ(page->messageEdit()->toPlainText(), QStringLiteral("It crashed when I said open the news."));
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(server.requests()[0].body).object();
    EXPECT_EQ(body.value("logs").toString().count(u'\n'), 2) << "a bug with the switch on carries the excerpt";
    renderAll(QStringLiteral("feedback-error"));

    QTest::mouseClick(page->errorBox()->mailButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return opener.count() == 1; }));
    const QUrl mail = opener.opened[0];
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("support@example.org"));
    // Fully decoded, so that spaces, brackets and line breaks can be compared as plain text
    // instead of percent escapes.
    const QString query = mail.query(QUrl::FullyDecoded);
    EXPECT_TRUE(query.contains(QStringLiteral("[Parlomatic Bug] It crashed when I said open the news.")));
    // The log entry's time was 14:05:00.000Z; the mail drops the milliseconds and joins the next
    // two text fields with a slash inside brackets.
    EXPECT_TRUE(
        query.contains(QStringLiteral("Recent log lines:\n2025-03-01T14:05:00Z [parlomatic.matcher/decision] line 0")));

    EXPECT_FALSE(page->errorBox()->copyButton()->isVisibleTo(page.get())) << "the mail program took it";

    // No mail program: the user is told, and can copy the message instead.
    opener.failure = QStringLiteral("No mail program is installed");
    QTest::mouseClick(page->errorBox()->mailButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return page->errorBox()->copyButton()->isVisibleTo(page.get()); }));
    // The note is built from the opener's own failure text followed by the support address, so a
    // different failure would read differently here.
    EXPECT_EQ(page->errorBox()->copyNote()->text(),
        QStringLiteral("No mail program is installed, so the message was not opened. Copy it and send it to "
                       "support@example.org yourself."));
    renderAll(QStringLiteral("feedback-no-mail-program"));
    QTest::mouseClick(page->errorBox()->copyButton(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    // The copy carries its own recipient and subject lines, so it holds what a mail needs without
    // the mailto address.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("To: support@example.org\nSubject: [Parlomatic Bug] It crashed")))
        << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("It crashed when I said open the news.")));
    EXPECT_EQ(page->errorBox()->copyNote()->text(), QStringLiteral("Copied. Paste it into a new mail."));
    opener.failure.clear();

    // Send while it cannot leaves the box; a new submission clears it.
    type(QStringLiteral("short"));
    // Five characters are below the minimum of ten, so send() does not start and the old error
    // stays.
    page->send();
    EXPECT_TRUE(page->errorBox()->isVisible());
    server.status = 200;
    type(QStringLiteral("Long enough this time."));
    page->send();
    // Checked straight after send(): the box goes when the submission starts, not when its reply
    // arrives.
    EXPECT_FALSE(page->errorBox()->isVisible());
    renderAll(QStringLiteral("feedback-sending"));
    ASSERT_TRUE(waitFor([&] { return page->form().sendState == SendState::sent; }));
}

// At the settings page's size the error sits below the fold: it is
// scrolled into view, whole, with its button and the send row.
TEST_F(FeedbackPageTest, AFailedSendIsScrolledIntoViewWithItsWayOut)
{
    server.status = 503;
    server.body = "busy";
    type(QStringLiteral("It crashed when I said open the news."));
    QScrollArea* scroll = page->scrollArea();
    // A precondition: the scroll position must start at the top, or the later check that it is
    // above zero would prove nothing.
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
    page->send();
    ASSERT_TRUE(waitFor([&] { return page->form().sendState == SendState::idle; }));
    // Lets movement that runs on the manual clock come to its end before positions are measured.
    advance(1s);
    QWidget* viewport = scroll->viewport();
    // Maps the widget into viewport coordinates and asks for its whole rectangle. In a viewport
    // 680 high, a widget 100 high that starts at 600 ends at 700 and does not count as shown.
    const auto shown
        = [&](QWidget* w) { return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint()), w->size())); };
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the page scrolled";
    EXPECT_TRUE(shown(page->errorBox())) << "the whole error, its text and Send by email instead";
    EXPECT_TRUE(shown(page->errorBox()->mailButton()));
    EXPECT_TRUE(shown(page->sendButton()));
    // Rendered directly at the window's size; renderAll would make the page tall enough for the
    // whole form, with nothing left to scroll.
    test::render(*page, QStringLiteral("feedback-error-in-window"), PMTheme::windowBackground);
}

TEST_F(FeedbackPageTest, AnAddressThatIsNotHttpsIsAnErrorAndNothingIsSent)
{
    serviceAddress = QStringLiteral("http://feedback.example.org");
    type(QStringLiteral("A message of some length."));
    page->send();
    // No wait is needed: the address is refused inside send(), which leaves the state idle and the
    // error already showing.
    EXPECT_EQ(page->form().sendState, SendState::idle);
    ASSERT_TRUE(page->errorBox()->isVisible());
    EXPECT_TRUE(page->errorBox()->textView()->text().contains(QStringLiteral("not a secure (https) address")))
        << page->errorBox()->textView()->text().toStdString();
    QTest::qWait(100);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(FeedbackPageTest, AReplyAfterThePageIsGoneTouchesNothing)
{
    server.mode = LoopbackServer::Mode::silent;
    type(QStringLiteral("Sent, then the tab is left."));
    page->send();
    // The request must have reached the server before the page is destroyed, so that a reply is
    // really pending at that moment.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    // The spy watches the network manager, which belongs to the fixture and outlives the page, so
    // it still hears the end of the old request.
    QSignalSpy finished(&network, &QNetworkAccessManager::finished);
    // Destroyed before the new page is built, so the two never exist side by side.
    page.reset();
    make(); // the tab opened again
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 5000)) << "the old reply ends by its time-out";
    QApplication::processEvents();
    // Its outcome is lost with its page; the new page shows none of it.
    EXPECT_EQ(page->form().sendState, SendState::idle);
    EXPECT_FALSE(page->errorBox()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->errorBox()->textView()->text().isEmpty());
    // Still the one request from the old page: the new page has not sent it again.
    EXPECT_EQ(server.requests().size(), 1U);
}

TEST_F(FeedbackPageTest, DropsAreLimitedToThreeEvenWhenTheyRace)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << dir.filePath(QStringLiteral("shot%1.png").arg(i));
        pngFile(QStringLiteral("shot%1.png").arg(i), {1600, 1000}, QColor::fromHsv(i * 50, 200, 220));
    }
    std::unique_ptr<QMimeData> first(filesDrop(paths.mid(0, 3)));
    std::unique_ptr<QMimeData> second(filesDrop(paths.mid(3, 3)));
    // Loading goes on after handleDrop returns. No event loop runs between the two calls, so both
    // drops are accepted and the limit of three has to be enforced again as the loads finish.
    EXPECT_TRUE(page->handleDrop(*first));
    EXPECT_TRUE(page->handleDrop(*second)) << "both see three free slots before either load ends";
    ASSERT_TRUE(waitFor([&] { return page->pendingLoads() == 0; }, 30'000));
    EXPECT_EQ(page->form().attachments.size(), 3U);
    EXPECT_FALSE(page->addButton()->isVisible()) << "the add button is gone at three";
    // The same data was accepted above; only the number of attachments has changed since.
    EXPECT_FALSE(page->handleDrop(*first)) << "a full row refuses drops";
    EXPECT_EQ(page->thumbnails().size(), 3U);
    // The longer side is brought down to 1280 with the proportions kept: 1600 x 1000 times 0.8 is
    // 1280 x 800.
    for (const Attachment& a : page->form().attachments)
        EXPECT_EQ(QImage::fromData(a.jpegData).size(), QSize(1280, 800));
    renderAll(QStringLiteral("feedback-three-screenshots"));

    // Removing one screenshot frees a slot, and the add button comes back with it.
    QTest::mouseClick(page->thumbnails()[1]->removeButton(), Qt::LeftButton);
    EXPECT_EQ(page->form().attachments.size(), 2U);
    EXPECT_TRUE(page->addButton()->isVisible());
}

TEST_F(FeedbackPageTest, ADroppedLinkToARemoteImageIsNeverFetched)
{
    server.contentType = "image/png";
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl(server.address() + QStringLiteral("/shot.png"))});
    // With nothing but a remote address, the drop is refused outright.
    EXPECT_FALSE(page->handleDrop(*data));
    pngFile(QStringLiteral("a.gif"), {10, 10}, Qt::red);
    data->setUrls({QUrl(server.address() + QStringLiteral("/shot.png")), QUrl::fromLocalFile(dir.filePath("a.gif"))});
    EXPECT_TRUE(page->handleDrop(*data)) << "the local file is taken, then its extension stops it";
    ASSERT_TRUE(waitFor([&] { return page->pendingLoads() == 0; }));
    // Gives a stray fetch time to arrive. The remote link points at the loopback server itself, so
    // the connection count would reveal it.
    QTest::qWait(100);
    EXPECT_TRUE(page->form().attachments.empty());
    EXPECT_EQ(server.connections(), 0);
}

// A picture dragged from a web page: its address and its pixels. The pixels
// are what the user sees and means; the address is not fetched.
TEST_F(FeedbackPageTest, ADroppedImageWithItsLinkTakesTheImage)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl(server.address() + QStringLiteral("/shot.png"))});
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 90));
    data->setImageData(picture);
    EXPECT_TRUE(page->handleDrop(*data));
    ASSERT_TRUE(waitFor([&] { return page->pendingLoads() == 0 && !page->form().attachments.empty(); }));
    ASSERT_EQ(page->form().attachments.size(), 1U);
    // Samples the centre of the 400 x 300 picture with a tolerance of 8, because the attachment is
    // stored as JPEG, which is lossy.
    EXPECT_COLOR_NEAR(
        QImage::fromData(page->form().attachments[0].jpegData).pixelColor(200, 150), QColor(30, 160, 90), 8);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(FeedbackPageTest, WithTwoAttachmentsOnlyTheFirstOfThreeDroppedFilesCounts)
{
    // An empty selection is accepted and adds nothing; the count of two further down confirms it.
    page->addPickedFiles({});
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        pngFile(QStringLiteral("p%1.jpg").arg(i), {800, 600}, Qt::darkCyan);
    }
    // Files from the picker are attached before the call returns, so unlike a drop they need no
    // waiting.
    page->addPickedFiles(paths.mid(0, 2));
    ASSERT_EQ(page->form().attachments.size(), 2U);
    const QString notAnImage = dir.filePath(QStringLiteral("notes.txt"));
    // Real JPEG bytes under a .txt name, so the content gives no reason to refuse the file and its
    // extension has to.
    QFile(paths[0]).copy(notAnImage);
    // One slot is free, so only the first file is considered. When it fails, the next one does not
    // move up to take its place.
    std::unique_ptr<QMimeData> drop(filesDrop({notAnImage, paths[1], paths[2]}));
    EXPECT_TRUE(page->handleDrop(*drop));
    ASSERT_TRUE(waitFor([&] { return page->pendingLoads() == 0; }));
    EXPECT_EQ(page->form().attachments.size(), 2U) << "the first file is not an image; the others are ignored";

    // The picker takes as many as there are free slots, in its order.
    page->addPickedFiles(paths);
    EXPECT_EQ(page->form().attachments.size(), 3U);
}

TEST_F(FeedbackPageTest, ThePickerAsksForPngAndJpegFiles)
{
    // Returns while the dialog is still open, which is why the dialog can be fetched and examined
    // on the next line.
    page->pickScreenshots();
    QFileDialog* dialog = page->fileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select screenshots to attach"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains(QStringLiteral("*.jpeg")));
    // Qt draws this dialog itself: in the dark look, like the page.
    dialog->resize(640, 420);
    const QImage shown = test::render(*dialog, QStringLiteral("feedback-file-dialog"), PMTheme::windowBackground);
    for (const QAbstractItemView* list : dialog->findChildren<QAbstractItemView*>()) {
        // A point near the lower left corner of the list, 4 pixels in from both edges, where the
        // background is likelier to show than an entry.
        const QPoint inside = list->viewport()->mapTo(dialog, QPoint(4, list->viewport()->height() - 4));
        EXPECT_LT(qGray(shown.pixel(inside)), 60) << "Qt's light default";
    }
    // A QPointer turns null when its object is destroyed, so it can tell that the page took the
    // dialog with it without touching freed memory.
    QPointer<QFileDialog> alive = dialog;
    page.reset();
    EXPECT_FALSE(alive) << "the dialog goes with the page";
}

TEST_F(FeedbackPageTest, ReturnSendsFromOutsideTheMessage)
{
    server.status = 200;
    type(QStringLiteral("A message long enough to send."));
    // The key goes to the line edit inside the subject field, not to the message editor, where
    // Return belongs to the text.
    QTest::keyClick(page->subjectField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(page->form().sendState, SendState::sending);
    ASSERT_TRUE(waitFor([&] { return page->form().sendState == SendState::sent; }));
}

TEST_F(FeedbackPageTest, ASelectionMovesFromTileToTileOverAFifteenthOfASecond)
{
    advance(1s);
    CategoryTile* bug = page->categoryTiles()[0];
    CategoryTile* feature = page->categoryTiles()[1];
    EXPECT_EQ(bug->selectedLook(), 1.0) << "the first selection is drawn as it is, not animated in";
    EXPECT_EQ(feature->selectedLook(), 0.0);
    QTest::mouseClick(feature, Qt::LeftButton);
    EXPECT_EQ(page->form().category, FeedbackCategory::feature) << "the state changes at once, the look follows";
    EXPECT_TRUE(feature->isChecked());

    // Points 3 pixels inside the left edge at half height, on the tile's fill. They are mapped
    // once and used for several renders, so the page must keep its size; that is why this test
    // calls test::render and not renderAll.
    const QPoint featureEdge = feature->mapTo(page.get(), QPoint(3, feature->height() / 2));
    const QPoint bugEdge = bug->mapTo(page.get(), QPoint(3, bug->height() / 2));
    struct Step {
        int atMs;
        double low;
        double high;
    };
    // Eased in and out: slow at both ends, half way at half time.
    const Step steps[] = {{0, 0.0, 0.0}, {15, 0.0, 0.06}, {75, 0.45, 0.55}, {149, 0.99, 1.0}, {150, 1.0, 1.0}};
    int at = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atMs);
        // The table holds times since the click, while advance takes a difference: the steps are
        // 0, 15, 60, 74 and 1 ms.
        advance(std::chrono::milliseconds(step.atMs - at));
        at = step.atMs;
        EXPECT_GE(feature->selectedLook(), step.low);
        EXPECT_LE(feature->selectedLook(), step.high);
        // The two looks add up to one at each sampled moment, so when one tile is at 0.3 the other
        // is at 0.7.
        EXPECT_DOUBLE_EQ(bug->selectedLook(), 1 - feature->selectedLook()) << "the two looks cross over together";
        if (step.atMs != 75)
            continue;
        // Half way: neither tile is on the field colour nor on the gradient.
        const QImage middle = test::render(*page, QStringLiteral("feedback-tiles-half-way"), PMTheme::windowBackground);
        for (const QPoint edge : {featureEdge, bugEdge}) {
            const int red = middle.pixelColor(edge).red();
            // The lower bound rules out the plain field colour and the upper one the gradient's
            // end, which is above 150 once settled.
            EXPECT_GT(red, PMTheme::field.red() + 40);
            EXPECT_LT(red, 150);
        }
    }
    const QImage settled = test::render(*page, QStringLiteral("feedback-tiles-settled"), PMTheme::windowBackground);
    EXPECT_GT(settled.pixelColor(featureEdge).red(), 150) << "the gradient's pink end";
    EXPECT_COLOR_NEAR(settled.pixelColor(bugEdge), PMTheme::field, 3);
}

TEST_F(FeedbackPageTest, TheDropZoneEasesIntoTheDropLookAndBack)
{
    advance(1s);
    DropZone* zone = page->addButton();
    const QColor addFill = PMTheme::field;
    // The drop fill is translucent, so the expected colour is the accent at 10 % laid over the
    // card, as the render shows it.
    const QColor dropFill = test::composite(palette::withAlpha(PMTheme::accent, 0.1), PMTheme::card);
    // Renders without settling, so taking a picture does not move the animation that is being
    // measured.
    auto fillAt = [&](const QString& name) {
        return renderAll(name, false).pixelColor(zone->mapTo(page.get(), QPoint(38, 68)));
    };
    EXPECT_COLOR_NEAR(fillAt(QStringLiteral("feedback-drop-zone-add")), addFill, 3);

    auto drag = std::make_unique<QMimeData>();
    // No such file is written to the directory: the drop look depends on the address that is
    // dragged, not on a readable image.
    drag->setUrls({QUrl::fromLocalFile(dir.filePath("x.png"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    // The event goes to the row, which receives the drag, while the look appears on the add button
    // inside it.
    QCoreApplication::sendEvent(page->screenshotsRow(), &enter);
    EXPECT_TRUE(zone->isTargeted());
    EXPECT_EQ(zone->label(), QStringLiteral("Drop"));
    // The flag and the label switch at once, but the look stays at zero until the clock moves.
    EXPECT_EQ(zone->targetedLook(), 0.0);
    advance(75ms);
    EXPECT_NEAR(zone->targetedLook(), 0.5, 0.05);
    const QColor middle = fillAt(QStringLiteral("feedback-drop-zone-half-way"));
    // The middle colour must differ from both ends, so a fill that jumped at the start or waited
    // until the end would fail here.
    EXPECT_GT(test::colorDistance(middle, addFill), 4);
    EXPECT_GT(test::colorDistance(middle, dropFill), 4);
    advance(75ms);
    EXPECT_EQ(zone->targetedLook(), 1.0);
    EXPECT_COLOR_NEAR(fillAt(QStringLiteral("feedback-drop-zone-drop")), dropFill, 12);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(page->screenshotsRow(), &leave);
    EXPECT_EQ(zone->label(), QStringLiteral("Add"));
    advance(75ms);
    EXPECT_NEAR(zone->targetedLook(), 0.5, 0.05) << "back the same way";
    advance(75ms);
    EXPECT_EQ(zone->targetedLook(), 0.0);
    EXPECT_COLOR_NEAR(fillAt(QStringLiteral("feedback-drop-zone-add-again")), addFill, 3);
}

TEST_F(FeedbackPageTest, AFileThatClaimsAHugeSizeAddsNothing)
{
    // 60000 x 60000 pixels claimed by a file of a few kilobytes.
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::pngClaiming({60000, 60000}, 2));
    // Closed before the drop, so that the bytes are written out before the page reads the file.
    file.close();
    std::unique_ptr<QMimeData> drop(filesDrop({path}));
    EXPECT_TRUE(page->handleDrop(*drop)) << "taken, then its decoding refuses it";
    ASSERT_TRUE(waitFor([&] { return page->pendingLoads() == 0; }));
    EXPECT_TRUE(page->form().attachments.empty());
    EXPECT_TRUE(page->addButton()->isVisible());
    page->addPickedFiles({path});
    EXPECT_TRUE(page->form().attachments.empty()) << "nor through the picker";
}

// ---- renders ----

TEST_F(FeedbackPageTest, RendersOfTheEmptyBugForm)
{
    const QImage image = renderAll(QStringLiteral("feedback-empty"));
    // No title bar of its own (the settings window's page frame draws it):
    // the window background from top to bottom.
    EXPECT_COLOR_NEAR(image.pixelColor(700, 5), PMTheme::windowBackground, 2);
    EXPECT_COLOR_NEAR(image.pixelColor(700, image.height() - 5), PMTheme::windowBackground, 2);
    // The selected tile is on the accent gradient, the others on the field colour.
    const QWidget* bug = page->categoryTiles()[0];
    const QPoint bugCorner = bug->mapTo(page.get(), QPoint(3, bug->height() / 2));
    // The same bound of 150 for the red channel as in the settled picture of the tile animation.
    EXPECT_GT(image.pixelColor(bugCorner).red(), 150) << "pink end of the gradient";
    const QWidget* other = page->categoryTiles()[3];
    const QPoint otherInside = other->mapTo(page.get(), QPoint(3, other->height() / 2));
    EXPECT_COLOR_NEAR(image.pixelColor(otherInside), PMTheme::field, 3);
    // The send button is in its disabled look: the accent at 35 %.
    EXPECT_FALSE(page->sendButton()->isEnabled());
    EXPECT_LE(page->formView()->width(), 719);
    EXPECT_LE(page->formView()->findChild<QWidget*>()->width(), 720);
}

TEST_F(FeedbackPageTest, RendersOfTheStates)
{
    type(QString(2001, u'x'));
    renderAll(QStringLiteral("feedback-too-long"));
    type(QStringLiteral("Describe the feature in a few words."));
    page->selectCategory(FeedbackCategory::feature);
    renderAll(QStringLiteral("feedback-feature"));

    auto drag = std::make_unique<QMimeData>();
    drag->setUrls({QUrl::fromLocalFile(dir.filePath("x.png"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->screenshotsRow(), &enter);
    EXPECT_TRUE(page->addButton()->isTargeted());
    EXPECT_EQ(page->addButton()->label(), QStringLiteral("Drop"));
    // Settled by default, so the drop look has reached its full strength before the colour is
    // compared.
    const QImage targeted = renderAll(QStringLiteral("feedback-drag-over"));
    // Mapped after the render, which may have changed the page's height. With the 30 added below,
    // this is the point (38, 68) that the drop zone test samples too.
    const QPoint zone = page->addButton()->mapTo(page.get(), QPoint(38, 38));
    EXPECT_COLOR_NEAR(targeted.pixelColor(zone + QPoint(0, 30)),
        test::composite(palette::withAlpha(PMTheme::accent, 0.1), PMTheme::card), 12);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(page->screenshotsRow(), &leave);
    EXPECT_FALSE(page->addButton()->isTargeted());
    EXPECT_EQ(page->addButton()->label(), QStringLiteral("Add"));
}

// The page as a screen reader meets it in each category and after a failed
// send, which is announced as it appears.
TEST_F(FeedbackPageTest, EveryStateNamesItsControlsSaysItsTextAndAnnouncesAFailedSend)
{
    QStringList alerts;
    // The context object of the connection. It is declared after the list and so destroyed before
    // it, which ends the connection while the list the lambda writes to still exists.
    QObject receiver;
    QObject::connect(&a11y::announcements(), &a11y::Announcements::announced, &receiver,
        [&](QWidget*, const QString& text) { alerts << text; });
    for (std::size_t i = 0; i < page->categoryTiles().size(); ++i) {
        SCOPED_TRACE(i);
        page->categoryTiles()[i]->click();
        // Ends the transition to the new category first, so the accessibility walk meets a settled
        // page.
        advance(1s);
        const QStringList faults = test::accessibilityFaults(page.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // A tile may report itself as checked or as selected, depending on its role; either tells
        // a screen reader that it is the chosen one.
        const auto tile = QAccessible::queryAccessibleInterface(page->categoryTiles()[i]);
        EXPECT_TRUE(tile->state().checked || tile->state().selected) << "the chosen category says so";
    }

    server.status = 500;
    server.body = "oops";
    // The loop ended on the last tile, so the bug category has to be chosen again before the
    // failing send.
    page->categoryTiles().front()->click();
    type(QStringLiteral("It crashed when I said open the news."));
    page->send();
    ASSERT_TRUE(waitFor([&] { return page->form().sendState == SendState::idle; }));
    advance(1s);
    ASSERT_FALSE(alerts.isEmpty()) << "the failure is announced";
    // The last announcement is compared, so earlier ones from the category changes would not
    // disturb the check.
    EXPECT_TRUE(alerts.back().startsWith(QStringLiteral("Server returned 500."))) << alerts.back().toStdString();
    const QStringList faults = test::accessibilityFaults(page.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace pm
