#include "base/Logger.h"
#include "base/Paths.h"
#include "feedback/FeedbackPage.h"
#include "platform/DesktopServices.h"
#include "speech/SpeechEngine.h"
#include "support/LoopbackServer.h"
#include "support/ProductionPartsFixture.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

struct NoOpener final : DesktopOpener {
    Status openUrl(const QUrl&) override { return succeeded(); }
    Status openPath(const QString&) override { return succeeded(); }
    Status reveal(const QString&) override { return succeeded(); }
};

// What was said stays on the machine: the program's real parts hear a
// sentence through the private sound server, with every log line written
// (debug included), and a bug report with its logs goes to a server on
// loopback. Nothing of the sentence is in the request.
class FeedbackPrivacy : public ProductionPartsFixture {
protected:
    void SetUp() override
    {
        ProductionPartsFixture::SetUp();
        if (HasFatalFailure())
            return;
        LogStore::setFilePath(Paths::logFile());
        LogStore::setStderrEnabled(false);
        LogStore::setMinimumLevel(LogLevel::debug);
    }
    void TearDown() override { LogStore::useDefaultLevels(); }
};

TEST_F(FeedbackPrivacy, ABugReportCarriesNothingOfWhatWasSaid)
{
    grantConsent();
    preferences.setValue(catalog::debugLiveCaptions.name(), true); // the captions are logged too
    build();
    ASSERT_TRUE(eventually([&] { return coordinator->isListening(); }, 30'000));

    QStringList heard;
    QObject::connect(&coordinator->speechEngine(), &SpeechEngine::textRecognized, [&heard](const RecognizedText& t) {
        if (!t.text.trimmed().isEmpty())
            heard << t.text;
    });
    Speaker speaker;
    const QString said = QStringLiteral("purple elephants dance under the yellow moon");
    speaker.play(speaker.say(QStringLiteral("good morning"), QStringLiteral("warm-up")));
    ASSERT_TRUE(eventually([&] { return !heard.isEmpty(); }, 30'000)) << "the warm-up was not heard";
    speaker.play(speaker.say(said, QStringLiteral("sentence")));
    const qsizetype before = heard.size();
    ASSERT_TRUE(eventually([&] { return heard.size() > before; }, 30'000)) << "the sentence was not heard";
    QTest::qWait(2000); // the rest of the sentence and its final result
    coordinator->stopListening();

    // The words to look for: what was said and what the recogniser made of
    // it, the short ones left out (they occur in any text).
    QSet<QString> words;
    QStringList texts = heard;
    texts << said;
    for (const QString& text : texts)
        for (const QString& w : text.toLower().split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts))
            if (w.size() >= 5)
                words.insert(w);
    ASSERT_FALSE(words.isEmpty());

    LoopbackServer server;
    QNetworkAccessManager network;
    NoOpener opener;
    FeedbackEnvironment fe;
    fe.serviceAddress = [&server] { return server.address(); };
    fe.supportAddress = [] { return QStringLiteral("support@example.org"); };
    fe.network = &network;
    fe.opener = &opener;
    fe.logs = programLogSource();
    fe.info = ReportInfo::current();
    FeedbackPage page(fe);
    ASSERT_EQ(page.form().category, FeedbackCategory::bug);
    ASSERT_TRUE(page.form().includeLogs);
    page.messageEdit()->setPlainText(QStringLiteral("It heard me but nothing happened."));
    page.send();
    ASSERT_TRUE(eventually([&] { return page.form().sendState == SendState::sent; }, 20'000));
    ASSERT_EQ(server.requests().size(), 1);

    const QByteArray raw = server.requests()[0].body;
    const QString logs = QJsonDocument::fromJson(raw).object().value("logs").toString();
    EXPECT_TRUE(logs.contains(QStringLiteral("<private>"))) << "the speech lines are in the excerpt:\n"
                                                            << logs.toStdString();
    const QString request = QString::fromUtf8(raw).toLower();
    for (const QString& w : words)
        EXPECT_FALSE(request.contains(w)) << "'" << w.toStdString() << "' left the machine";
}

} // namespace
} // namespace pm::test
