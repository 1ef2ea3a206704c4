#include "feedback/FeedbackPoster.h"

#include "feedback/FeedbackForm.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

namespace pm {

namespace {

constexpr int shownDetailCharacters = 160;

// Invalid UTF-8 reads as no text at all.
QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

PostFailure transportFailure(const QNetworkReply& reply)
{
    switch (reply.error()) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
        return {PostFailure::Kind::cannotReach, 0, reply.errorString()};
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return {PostFailure::Kind::offline, 0, reply.errorString()};
    // The transfer time-out aborts the reply; nothing else here cancels one.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return {PostFailure::Kind::timedOut, 0, reply.errorString()};
    default:
        return {PostFailure::Kind::other, 0, reply.errorString()};
    }
}

std::optional<PostFailure> outcome(QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code >= 200 && code <= 299)
            return std::nullopt;
        const QString body = strictUtf8(reply.readAll());
        const QString detail = body.contains(QLatin1String("<!DOCTYPE"))
            ? QStringLiteral("edge returned HTML (likely 404 — deployment issue)")
            : body;
        return PostFailure{PostFailure::Kind::badStatus, code, detail};
    }
    if (reply.error() == QNetworkReply::NoError)
        return PostFailure{
            PostFailure::Kind::other, 0, QStringLiteral("the server's response was not an HTTP response")};
    return transportFailure(reply);
}

} // namespace

QString errorText(const PostFailure& failure, const QString& host)
{
    switch (failure.kind) {
    case PostFailure::Kind::badStatus: {
        QString text
            = QStringLiteral("Server returned %1. Try again or use the email fallback below.").arg(failure.status);
        const QString shown = firstUserCharacters(failure.detail, shownDetailCharacters);
        if (!shown.isEmpty())
            text += QStringLiteral(" Server said: ") + shown;
        return text;
    }
    case PostFailure::Kind::cannotReach:
        return QStringLiteral("Can't reach %1 right now. Send by email instead — it goes to the same inbox.").arg(host);
    case PostFailure::Kind::offline:
        return QStringLiteral("You're offline. Send by email instead, or try again when you're back online.");
    case PostFailure::Kind::timedOut:
        return QStringLiteral("Timed out. Try again, or send by email.");
    case PostFailure::Kind::badAddress:
        return failure.detail + QStringLiteral(" Send by email instead.");
    case PostFailure::Kind::other:
        break;
    }
    return QStringLiteral("Couldn't send: ") + failure.detail + QStringLiteral(". Try again, or send by email.");
}

FeedbackPoster::FeedbackPoster(QNetworkAccessManager& network, std::chrono::milliseconds timeout)
    : m_network(network)
    , m_timeout(timeout)
{
}

void FeedbackPoster::post(const QUrl& endpoint, const QByteArray& json, QObject* context, Done done)
{
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    QNetworkReply* reply = m_network.post(request, json);
    // The reply belongs to the manager, which outlives the page: a report sent
    // before the page went away still completes, and only its outcome is lost.
    QObject::connect(reply, &QNetworkReply::finished, reply,
        [reply, guarded = context != nullptr, guard = QPointer<QObject>(context), done = std::move(done)] {
            reply->deleteLater();
            const auto failure = outcome(*reply);
            if ((!guarded || guard) && done)
                done(failure);
        });
}

} // namespace pm
