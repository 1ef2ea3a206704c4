/*
 * Turns the configured service address into the URL that feedback is posted to, or into a message
 * for the user. An address must first be valid with a host, then pass the scheme rule, before its
 * path is extended.
 */
#include "feedback/FeedbackEndpoint.h"

#include <QHostAddress>

namespace pm {

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // The constructor only parses numeric addresses, so any other host name gives a null address
    // and counts as remote.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

Result<QUrl> feedbackEndpoint(const QString& serviceAddress)
{
    const QString text = serviceAddress.trimmed();
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty())
        return Result<QUrl>::failure(QStringLiteral("The feedback service address is not set up (\"%1\").").arg(text));
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopbackHost(url.host()))) {
        return Result<QUrl>::failure(
            QStringLiteral("The feedback service address \"%1\" is not a secure (https) address, so nothing was sent.")
                .arg(text));
    }
    // A path of "/base//" becomes "/base/api/feedback", and an empty one becomes "/api/feedback".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/feedback"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString serviceHost(const QString& serviceAddress)
{
    const QUrl url(serviceAddress.trimmed());
    return url.host().isEmpty() ? serviceAddress.trimmed() : url.host();
}

} // namespace pm
