/*
 * Builds the mail version of a report and works to keep its mailto URL short enough to hand on.
 * The text is composed first, then percent-encoded into a URL, and it is the encoded length that
 * is compared with the limit. When that is too long, both steps are run again with fewer log
 * lines, so each candidate is measured whole.
 */
#include "feedback/MailDraft.h"

#include <QStringList>

namespace pm {

namespace {

constexpr int subjectFromMessageCharacters = 60;

QString leftOutLine(qsizetype count)
{
    return count == 1 ? QStringLiteral("(1 older log line left out to fit the mail)")
                      : QStringLiteral("(%1 older log lines left out to fit the mail)").arg(count);
}

qsizetype openerLength(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toUtf8().size(); }

} // namespace

FeedbackMail mailDraft(const FeedbackForm& form, const ReportInfo& info, const QString& logs)
{
    const QString subject = trimmedText(form.subject);
    FeedbackMail draft;
    // A subject that is blank after trimming gives way to the first 60 user characters of the
    // message.
    draft.subject = mailSubjectPrefix(form.category) + QLatin1Char(' ')
        + (subject.isEmpty() ? firstUserCharacters(form.message, subjectFromMessageCharacters) : subject);
    QStringList lines{trimmedText(form.message), QString(), QStringLiteral("—"),
        QStringLiteral("App: %1 (build %2)").arg(info.appVersion, info.buildNumber),
        QStringLiteral("OS: ") + info.osVersion, QStringLiteral("Category: ") + rawValue(form.category)};
    if (form.carriesLogs())
        lines << QString() << QStringLiteral("Recent log lines:") << logs;
    draft.body = lines.join(QLatin1Char('\n'));
    return draft;
}

QUrl mailtoUrl(const QString& address, const FeedbackMail& draft)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());
    // Encoded by hand: a query builder leaves "&", "=" and "+" of a value as
    // they are, and a body holding them would end early.
    const QByteArray query
        = "subject=" + QUrl::toPercentEncoding(draft.subject) + "&body=" + QUrl::toPercentEncoding(draft.body);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

std::optional<QUrl> fittedMailtoUrl(
    const QString& address, const FeedbackForm& form, const ReportInfo& info, const QString& logs, qsizetype limit)
{
    if (address.trimmed().isEmpty())
        return std::nullopt;
    QUrl url = mailtoUrl(address, mailDraft(form, info, logs));
    if (!url.isValid())
        return std::nullopt;
    // Without logs in the body there is nothing that may be cut, so the URL goes out at its full
    // length.
    if (!form.carriesLogs() || openerLength(url) <= limit)
        return url;
    const QStringList lines = logs.split(QLatin1Char('\n'));
    // The fewest lines left out that fit; the message and the facts always stay.
    qsizetype low = 1;
    qsizetype high = lines.size();
    const auto withLeftOut = [&](qsizetype dropped) {
        QStringList kept = lines.mid(dropped);
        kept.prepend(leftOutLine(dropped));
        return mailtoUrl(address, mailDraft(form, info, kept.join(QLatin1Char('\n'))));
    };
    // Binary search works because each further line dropped removes at least its line feed, three
    // bytes once encoded, while the note with the count grows by one byte at most. With 8 lines
    // the first try drops 4: if that fits, the answer lies in 1 to 4, otherwise in 5 to 8.
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (openerLength(withLeftOut(mid)) <= limit)
            high = mid;
        else
            low = mid + 1;
    }
    return withLeftOut(low);
}

} // namespace pm
