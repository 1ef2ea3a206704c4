/*
 * Checks the feedback feature from the filled-in form to the two ways a report can leave: a JSON
 * payload for the service, or a mailto address as the fallback. Both are built from the same form
 * and ReportInfo, and both carry log lines only for a bug report. Further tests cover which
 * service addresses are accepted, the wording of failures and how log entries become text. Logs
 * are passed in as functions or strings, so most tests run on fixed data; one writes to the
 * program's real log store in a temporary folder.
 */
#include "feedback/FeedbackEndpoint.h"
#include "feedback/FeedbackForm.h"
#include "feedback/FeedbackPayload.h"
#include "feedback/FeedbackPoster.h"
#include "feedback/LogExcerpt.h"
#include "feedback/MailDraft.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {
namespace {

const QString combiningE = QStringLiteral("e\u0301"); // e and a combining acute: one character
const QString emoji = QStringLiteral("\U0001F41E"); // outside the BMP: two UTF-16 units

TEST(FeedbackForm, MessageLengthRulesCountUserPerceivedCharacters)
{
    struct Case {
        QString message;
        int count;
        bool canSend;
        bool tooLong;
    };
    // Sending is allowed from 10 to 2000 characters, both ends included. The unit matters: nine
    // emoji are 18 UTF-16 units but still too short, and 2000 of them are 4000 units but not too
    // long. Blanks count as well, so ten spaces pass.
    const Case cases[] = {
        {QString(9, u'a'), 9, false, false},
        {QString(10, u'a'), 10, true, false},
        {QString(2000, u'a'), 2000, true, false},
        {QString(2001, u'a'), 2001, false, true},
        {QString(10, u' '), 10, true, false},
        {combiningE.repeated(10), 10, true, false},
        {emoji.repeated(9), 9, false, false},
        {emoji.repeated(2000), 2000, true, false},
        {QString(), 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.left(12).toStdString() + " x" + std::to_string(c.message.size()));
        FeedbackForm form;
        form.message = c.message;
        EXPECT_EQ(form.messageCount(), c.count);
        EXPECT_EQ(form.canSend(), c.canSend);
        EXPECT_EQ(form.messageTooLong(), c.tooLong);
        // Set after the checks above, so a message that was just accepted is now refused because
        // of the state alone.
        form.sendState = SendState::sending;
        EXPECT_FALSE(form.canSend()) << "never a second submission while one is in flight";
    }
}

TEST(FeedbackForm, SendAnotherKeepsCategoryReplyAddressAndSwitch)
{
    FeedbackForm form;
    form.category = FeedbackCategory::question;
    form.subject = QStringLiteral("s");
    form.message = QStringLiteral("a long enough message");
    form.email = QStringLiteral("me@example.org");
    form.includeLogs = false;
    // Asserted because the later check for an empty attachment list would prove nothing if this
    // picture had not been added.
    ASSERT_TRUE(form.appendAttachment(QImage(2, 2, QImage::Format_RGB32), "jpeg"));
    // Every field that reset has to clear, and each that it has to keep, holds a value other than
    // its default where that is possible, so that a forgotten field shows up.
    form.sendState = SendState::sent;
    form.errorMessage = QStringLiteral("old");
    form.reset();
    EXPECT_EQ(form.category, FeedbackCategory::question);
    EXPECT_EQ(form.email, QStringLiteral("me@example.org"));
    EXPECT_FALSE(form.includeLogs);
    EXPECT_TRUE(form.subject.isEmpty());
    EXPECT_TRUE(form.message.isEmpty());
    EXPECT_TRUE(form.attachments.empty());
    EXPECT_EQ(form.sendState, SendState::idle);
    EXPECT_FALSE(form.errorMessage);
}

TEST(FeedbackForm, TheLimitOfThreeHoldsAtAppendAndRemovalKeepsOrder)
{
    FeedbackForm form;
    // The bytes "0", "1" and "2" only mark the order. Null images are accepted, so the limit
    // depends on the number of attachments and not on their content.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(form.appendAttachment(QImage(), QByteArray::number(i)));
    EXPECT_FALSE(form.appendAttachment(QImage(), "late")) << "a fourth is dropped";
    ASSERT_EQ(form.attachments.size(), 3U);
    // Copied before the removal, since taking out the middle element moves the last one into its
    // place.
    const QUuid middle = form.attachments[1].id;
    form.removeAttachment(middle);
    ASSERT_EQ(form.attachments.size(), 2U);
    EXPECT_EQ(form.attachments[0].jpegData, "0");
    EXPECT_EQ(form.attachments[1].jpegData, "2");
    EXPECT_EQ(form.freeSlots(), 1);
}

TEST(FeedbackCategory, RawValuesAndTexts)
{
    EXPECT_EQ(feedbackCategoryFromRaw(QStringLiteral("feature")), FeedbackCategory::feature);
    EXPECT_EQ(feedbackCategoryFromRaw(QStringLiteral("Bug")), std::nullopt) << "exact case only";
    EXPECT_EQ(feedbackCategoryFromRaw(QString()), std::nullopt);
    // A round trip through the raw value, so a category whose text is written one way and read
    // another fails here.
    for (const FeedbackCategory c : allFeedbackCategories)
        EXPECT_EQ(feedbackCategoryFromRaw(rawValue(c)), c);
    EXPECT_EQ(messageSectionTitle(FeedbackCategory::question), QStringLiteral("What's the question?"));
    EXPECT_EQ(tileSymbol(FeedbackCategory::bug), QStringLiteral("ladybug.fill"));
}

ReportInfo info()
{
    // Fixed values, so that the payload and mail tests can compare whole texts without depending
    // on the machine they run on.
    return {QStringLiteral("0.1.0"), QStringLiteral("?"), QStringLiteral("Debian 12"), QStringLiteral("desk")};
}

TEST(FeedbackPayload, FieldByField)
{
    FeedbackForm form;
    form.subject = QStringLiteral("  crash on start \n");
    form.message = QStringLiteral("\n  It crashed when I said a phrase.  \t");
    form.email = QStringLiteral("  me@example.org ");
    int asked = 0;
    // Counts its calls, because the payload must not merely leave out unwanted logs but must not
    // read them in the first place.
    const auto logs = [&asked] {
        ++asked;
        return QStringLiteral("line one\nline two");
    };

    // Neither the category nor the log switch was set, so this also pins the defaults: a bug
    // report with logs included.
    QJsonObject p = buildPayload(form, info(), logs);
    EXPECT_EQ(p.value("category").toString(), QStringLiteral("bug"));
    EXPECT_EQ(p.value("subject").toString(), QStringLiteral("crash on start"));
    EXPECT_EQ(p.value("message").toString(), QStringLiteral("It crashed when I said a phrase."));
    EXPECT_EQ(p.value("email").toString(), QStringLiteral("me@example.org"));
    EXPECT_EQ(p.value("app_version").toString(), QStringLiteral("0.1.0"));
    EXPECT_EQ(p.value("build_number").toString(), QStringLiteral("?"));
    EXPECT_EQ(p.value("os_version").toString(), QStringLiteral("Debian 12"));
    EXPECT_EQ(p.value("machine_name").toString(), QStringLiteral("desk"));
    EXPECT_EQ(p.value("logs").toString(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(p.contains("attachments")) << "absent, not an empty array";
    // The total catches a field that was added without a check: category, subject, message, email,
    // four about the program and machine, and logs make nine.
    EXPECT_EQ(p.size(), 9);

    form.includeLogs = false;
    EXPECT_FALSE(buildPayload(form, info(), logs).contains("logs"));
    form.includeLogs = true;
    form.category = FeedbackCategory::question;
    EXPECT_FALSE(buildPayload(form, info(), logs).contains("logs")) << "only a bug carries logs";
    EXPECT_EQ(asked, 1) << "the store is not read for a report without logs";

    // The counter works on the text as typed and the payload on the trimmed text, which is why a
    // message that can be sent may arrive empty.
    form.message = QString(10, u' ');
    form.email.clear();
    ASSERT_TRUE(form.canSend());
    p = buildPayload(form, info(), logs);
    EXPECT_EQ(p.value("message").toString(), QString()) << "ten spaces pass the counter and are sent empty";
    // Checked separately because toString also gives an empty string for a missing or null value.
    // The field must be present as a string even when no address was given.
    EXPECT_TRUE(p.value("email").isString());
    EXPECT_EQ(p.value("email").toString(), QString());
}

TEST(FeedbackPayload, AttachmentsInOrderWithUpperCaseNamesAndBase64)
{
    FeedbackForm form;
    // The length is given explicitly: three bytes that are not valid UTF-8, a space and five
    // letters make nine. Such bytes show that the data is carried as binary and not converted as
    // text.
    form.appendAttachment(QImage(), QByteArray("\xff\xd8\xff first", 9));
    form.appendAttachment(QImage(), "second");
    const QJsonArray attachments = buildPayload(form, info(), {}).value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject a = attachments[i].toObject();
        const Attachment& source = form.attachments[static_cast<size_t>(i)];
        // The name comes from the attachment's own id, without braces and in upper case, so two
        // pictures in one report do not share a name.
        EXPECT_EQ(a.value("filename").toString(), QString(source.id.toString(QUuid::WithoutBraces).toUpper() + ".jpg"));
        EXPECT_EQ(a.value("content_type").toString(), QStringLiteral("image/jpeg"));
        EXPECT_EQ(QByteArray::fromBase64(a.value("data_base64").toString().toLatin1()), source.jpegData);
        EXPECT_FALSE(a.value("data_base64").toString().contains(u'\n'));
        EXPECT_EQ(a.size(), 3);
    }
}

TEST(FeedbackEndpoint, HttpsOnlyWithPlainHttpOnlyToLoopback)
{
    struct Case {
        const char* address;
        const char* endpoint; // nullptr: refused
    };
    // A base path is kept and the API path is added after it, without doubling a slash. Plain http
    // is accepted for the whole 127 range, for ::1 and for localhost. 127.0.0.1.example.org only
    // begins like a loopback address and is an ordinary host name, so comparing the start of the
    // text would not do.
    const Case cases[] = {
        {"https://parlomatic.example", "https://parlomatic.example/api/feedback"},
        {"https://parlomatic.example/", "https://parlomatic.example/api/feedback"},
        {" https://parlomatic.example:8443/base/ ", "https://parlomatic.example:8443/base/api/feedback"},
        {"HTTPS://parlomatic.example", "https://parlomatic.example/api/feedback"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/feedback"},
        {"http://127.8.9.10", "http://127.8.9.10/api/feedback"},
        {"http://[::1]:9000", "http://[::1]:9000/api/feedback"},
        {"http://localhost:9000", "http://localhost:9000/api/feedback"},
        {"http://parlomatic.example", nullptr},
        {"http://10.0.0.1", nullptr},
        {"http://127.0.0.1.example.org", nullptr},
        {"ftp://parlomatic.example", nullptr},
        {"file:///etc/passwd", nullptr},
        {"parlomatic.example", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto url = feedbackEndpoint(QString::fromUtf8(c.address));
        if (!c.endpoint) {
            EXPECT_FALSE(url.ok());
            // A refusal has to carry a reason, not just the absence of an address.
            EXPECT_FALSE(url.error().isEmpty());
            continue;
        }
        ASSERT_TRUE(url.ok()) << url.error().toStdString();
        EXPECT_EQ(url->toString().toStdString(), c.endpoint);
    }
    // Port and path are dropped, which leaves the bare host name that errorText puts into its
    // message.
    EXPECT_EQ(serviceHost(QStringLiteral("https://parlomatic.example:8443/x")), QStringLiteral("parlomatic.example"));
}

TEST(FeedbackErrorText, TheStatusDecidesBeforeTheTransport)
{
    const QString host = QStringLiteral("parlomatic.example");
    const QString opening = QStringLiteral("Server returned %1. Try again or use the email fallback below.");
    const QString long200 = QString(170, u'x');
    // Exactly 160 characters before "tail": 159 emoji and one accented e, together 320 UTF-16
    // units. Cutting at 160 units would stop after 80 emoji, and cutting by code points would lose
    // the accent from the last letter.
    const QString cutAtCharacter = emoji.repeated(159) + combiningE + QStringLiteral("tail");
    struct Case {
        PostFailure failure;
        QString text;
    };
    // The server's own words are added only if they are more than blanks, and at most 160
    // characters of them: the 170 letters with status 413 come out as 160. A failure without a
    // status gets a sentence for its kind instead, and only the kind "other" quotes the detail.
    const Case cases[] = {
        {{PostFailure::Kind::badStatus, 500, QStringLiteral("oops")}, opening.arg(500) + " Server said: oops"},
        {{PostFailure::Kind::badStatus, 503, QString()}, opening.arg(503)},
        // Spaces alone say nothing.
        {{PostFailure::Kind::badStatus, 400, QStringLiteral("   ")}, opening.arg(400)},
        {{PostFailure::Kind::badStatus, 413, long200}, opening.arg(413) + " Server said: " + QString(160, u'x')},
        {{PostFailure::Kind::badStatus, 422, cutAtCharacter},
            opening.arg(422) + " Server said: " + emoji.repeated(159) + combiningE},
        {{PostFailure::Kind::cannotReach, 0, {}},
            "Can't reach parlomatic.example right now. Send by email instead — it goes to the same inbox."},
        {{PostFailure::Kind::offline, 0, {}},
            "You're offline. Send by email instead, or try again when you're back online."},
        {{PostFailure::Kind::timedOut, 0, {}}, "Timed out. Try again, or send by email."},
        {{PostFailure::Kind::other, 0, QStringLiteral("SSL handshake failed")},
            "Couldn't send: SSL handshake failed. Try again, or send by email."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(errorText(c.failure, host), c.text);
    }
}

// ---- the log excerpt ----

LogEntry entry(const char* time, const char* subsystem, const char* category, const char* message)
{
    // The level is the same for each entry, and the excerpt does not show it.
    return {QString::fromLatin1(time), LogLevel::info, QString::fromLatin1(subsystem), QString::fromLatin1(category),
        QString::fromUtf8(message), {}};
}

TEST(LogExcerpt, LinesAskTheLastHourAndReadLikeTheirTemplate)
{
    // A fixed moment, handed to recentLogs, makes the requested start time exact: one hour before
    // 15:00 is 14:00.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01T15:00:00Z"), Qt::ISODate);
    int askedCount = 0;
    QDateTime askedSince;
    const LogSource source = [&](int count, const QDateTime& since) -> Result<QList<LogEntry>> {
        // Records what it was asked for and returns its entries regardless, so the count and the
        // start time are checked apart from the formatting.
        askedCount = count;
        askedSince = since;
        return QList<LogEntry>{entry("2025-03-01T14:05:09.731Z", "parlomatic.matcher", "decision", "fire: 'x'"),
            entry("2025-03-01T14:06:00.000Z", "com.tallowmere.parlomatic", "matcher", "Match fired: <private>")};
    };
    // Milliseconds are cut off and not rounded: 14:05:09.731 becomes 14:05:09. Lines are joined
    // with a line break, and none follows the last.
    EXPECT_EQ(recentLogs(100, source, now),
        QStringLiteral("2025-03-01T14:05:09Z [parlomatic.matcher/decision] fire: 'x'\n"
                       "2025-03-01T14:06:00Z [com.tallowmere.parlomatic/matcher] Match fired: <private>"));
    EXPECT_EQ(askedCount, 100);
    EXPECT_EQ(askedSince, now.addSecs(-3600));

    // No entries give an empty text, while a failed read, tested next, gives a line with the error
    // in brackets. The report can thus tell a quiet hour from an unreadable log.
    const LogSource none = [](int, const QDateTime&) { return Result<QList<LogEntry>>(QList<LogEntry>{}); };
    EXPECT_EQ(recentLogs(100, none, now), QString());
    const LogSource broken = [](int, const QDateTime&) {
        return Result<QList<LogEntry>>::failure(QStringLiteral("cannot read parlomatic.log: Permission denied"));
    };
    EXPECT_EQ(recentLogs(100, broken, now),
        QStringLiteral("(failed to read logs: cannot read parlomatic.log: Permission denied)"));
}

// The program's own store, written through its loggers: only the last hour,
// only its own subsystems, private values as "<private>".
TEST(LogExcerpt, TheProgramsStoreGivesItsOwnRedactedLines)
{
    QTemporaryDir dir;
    // The store's path is static and shared by the whole process, so the test points it into a
    // temporary folder and clears it again at the end.
    LogStore::setFilePath(dir.filePath(QStringLiteral("logs/parlomatic.log")));
    LogStore::setStderrEnabled(false);
    LogStore::setMinimumLevel(LogLevel::debug);
    {
        // The old line is written straight to the file, since a logger would stamp it with the
        // current time. The inner block closes the file, so the line is on disk before the store
        // is used.
        QDir().mkpath(dir.filePath(QStringLiteral("logs")));
        QFile old(dir.filePath(QStringLiteral("logs/parlomatic.log")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // 4000 seconds ago lies outside the last hour, which is 3600 seconds, by a margin that a
        // slow run cannot use up.
        old.write(QDateTime::currentDateTimeUtc().addSecs(-4000).toString(Qt::ISODateWithMs).toUtf8()
            + " info parlomatic.speech/recognizer: too old\n");
    }
    LogStore::setFilePath(dir.filePath(QStringLiteral("logs/parlomatic.log")));
    Logger(QStringLiteral("com.tallowmere.parlomatic"), QStringLiteral("matcher"))
        .info(QStringLiteral("Recognized text: '%1'"), {priv(QStringLiteral("open the pod bay doors"))});
    Logger(QStringLiteral("parlomatic.speech"), QStringLiteral("audio-route")).info(QStringLiteral("route kept"));
    // Begins with the program's name but has no dot after it, so a filter that compares only the
    // first letters would wrongly let this line through.
    Logger(QStringLiteral("parlomaticx"), QStringLiteral("c")).info(QStringLiteral("neighbour"));
    Logger(QStringLiteral("org.freedesktop.Foo"), QStringLiteral("c")).info(QStringLiteral("system"));

    const QStringList lines = recentLogs(100, programLogSource()).split(u'\n');
    // Of the five lines in the file, the old one and the two from foreign subsystems are missing.
    // Asserted because the checks below index both entries.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(" [com.tallowmere.parlomatic/matcher] Recognized text: '<private>'"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" [parlomatic.speech/audio-route] route kept")) << lines[1].toStdString();
    LogStore::setFilePath(QString());
}

// ---- the mail fallback ----

// The query's values, decoded as a mail program decodes them.
QMap<QString, QString> queryValues(const QUrl& url)
{
    QMap<QString, QString> values;
    // Split while still encoded: an ampersand inside a value is %26 at this point and does not end
    // the pair. Decoding first would break a subject such as "a&b" in two.
    for (const QString& pair : url.query(QUrl::FullyEncoded).split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        // Cut at the first equals sign, so later ones belong to the value. Percent decoding leaves
        // a plus sign as it is, and a repeated name keeps its last value.
        values.insert(pair.left(eq), QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1()));
    }
    return values;
}

TEST(MailDraft, SubjectAndBodyLines)
{
    FeedbackForm form;
    form.category = FeedbackCategory::question;
    form.message = QStringLiteral("Hello there");
    EXPECT_EQ(mailDraft(form, info(), {}).subject, QStringLiteral("[Parlomatic Q] Hello there"));
    // The line break and the two spaces count towards the limit of 60 characters, so 57 of the 70
    // letters fit: 3 + 57 = 60.
    form.message = QStringLiteral("\n  ") + QString(70, u'm');
    EXPECT_EQ(mailDraft(form, info(), {}).subject, QString(QStringLiteral("[Parlomatic Q] \n  ") + QString(57, u'm')))
        << "the first 60 characters as typed";
    // A typed subject takes precedence over the message and, unlike the message excerpt, is
    // trimmed.
    form.subject = QStringLiteral("  Why? ");
    EXPECT_EQ(mailDraft(form, info(), {}).subject, QStringLiteral("[Parlomatic Q] Why?"));

    form.message = QStringLiteral(" Body text \n");
    // The category is still question here, so the log text passed in must not appear.
    EXPECT_EQ(mailDraft(form, info(), QStringLiteral("ignored")).body,
        QStringLiteral("Body text\n\n—\nApp: 0.1.0 (build ?)\nOS: Debian 12\nCategory: question"));
    form.category = FeedbackCategory::bug;
    // A bug report keeps the log heading even when there are no lines to put under it.
    EXPECT_EQ(mailDraft(form, info(), QString()).body,
        QStringLiteral("Body text\n\n—\nApp: 0.1.0 (build ?)\nOS: Debian 12\nCategory: bug\n\nRecent log lines:\n"));
    form.subject.clear();
    EXPECT_EQ(mailDraft(form, info(), QStringLiteral("a\nb")).subject, QStringLiteral("[Parlomatic Bug]  Body text \n"))
        << "the message as typed, its leading space included";
}

TEST(MailDraft, TheUrlCarriesReservedCharactersIntact)
{
    FeedbackForm form;
    form.category = FeedbackCategory::other;
    // Each of these characters has a meaning in an address: & and = divide the query, # would end
    // it, + may be read as a space and % starts an escape.
    form.subject = QStringLiteral("a&b=c+d #1 100%");
    form.message = QStringLiteral("x&body=evil\n?q é \U0001F41E");
    const auto url = fittedMailtoUrl(QStringLiteral("support@example.org"), form, info(), {});
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), QStringLiteral("support@example.org"));
    const auto values = queryValues(*url);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values.value("subject"), QStringLiteral("[Parlomatic] a&b=c+d #1 100%"));
    // Compared as a whole because the count above is not enough: had "&body=evil" got through
    // unencoded, queryValues would have replaced the real body and still returned two names.
    EXPECT_EQ(values.value("body"), mailDraft(form, info(), {}).body);
    EXPECT_TRUE(url->toString(QUrl::FullyEncoded).startsWith("mailto:support@example.org?subject="));
    // A blank recipient gives no address at all, so the result has to be tested before it is used.
    EXPECT_FALSE(fittedMailtoUrl(QStringLiteral("  "), form, info(), {}));
}

TEST(MailDraft, ATooLongBodyLosesItsOldestLogLinesWithANote)
{
    FeedbackForm form;
    form.message = QStringLiteral("It broke after the update.");
    QStringList logLines;
    // Each line is 260 characters long, about 26,000 for all hundred, which is far beyond the
    // limit of 8000 used below. The minutes start again after 59, so it is the three-digit number
    // that makes each line unique and lets the order be checked.
    for (int i = 0; i < 100; ++i)
        logLines << QStringLiteral("2025-03-01T14:%1:00Z [parlomatic.matcher/decision] line %2 %3")
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(QString(200, u'x'));
    const QString logs = logLines.join(u'\n');
    const QString address = QStringLiteral("support@example.org");
    // Called without a limit, so the default has to be large enough for this whole body.
    const auto whole = fittedMailtoUrl(address, form, info(), logs);
    ASSERT_TRUE(whole);
    EXPECT_EQ(queryValues(*whole).value("body"), mailDraft(form, info(), logs).body) << "fits: nothing cut";

    const qsizetype limit = 8000;
    const auto cut = fittedMailtoUrl(address, form, info(), logs, limit);
    ASSERT_TRUE(cut);
    // The limit applies to the encoded address, where a blank or line break takes three
    // characters, and not to the readable text.
    EXPECT_LE(cut->toString(QUrl::FullyEncoded).toUtf8().size(), limit);
    const QString body = queryValues(*cut).value("body");
    EXPECT_TRUE(body.startsWith(QStringLiteral("It broke after the update.\n\n—\nApp: 0.1.0 (build ?)")));
    const qsizetype at = body.indexOf(QStringLiteral("Recent log lines:\n("));
    ASSERT_GE(at, 0) << body.toStdString();
    // Splitting from the heading on gives the heading first and the note second, so skipping two
    // entries leaves just the log lines that were kept.
    const QStringList kept = body.mid(at).split(u'\n').mid(2);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept, logLines.mid(100 - kept.size())) << "the newest lines stay, in order";
    EXPECT_TRUE(body.contains(QStringLiteral("(%1 older log lines left out to fit the mail)").arg(100 - kept.size())));
    // One more line would not have fitted.
    QStringList oneMore = logLines.mid(100 - kept.size() - 1);
    oneMore.prepend(QStringLiteral("(%1 older log lines left out to fit the mail)").arg(100 - kept.size() - 1));
    EXPECT_GT(
        mailtoUrl(address, mailDraft(form, info(), oneMore.join(u'\n'))).toString(QUrl::FullyEncoded).size(), limit);

    form.category = FeedbackCategory::feature;
    // A limit of 100 is less than this report needs even without logs. Only log lines may be given
    // up, so the address is returned over the limit and the user's message stays whole.
    const auto noLogs = fittedMailtoUrl(address, form, info(), logs, 100);
    ASSERT_TRUE(noLogs) << "a report without logs is never cut";
    EXPECT_FALSE(queryValues(*noLogs).value("body").contains(QStringLiteral("left out")));
}

} // namespace
} // namespace pm
