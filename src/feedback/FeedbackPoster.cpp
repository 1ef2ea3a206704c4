#include "feedback/FeedbackPoster.h"

#include "feedback/FeedbackForm.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

constexpr int shownDetailCharacters = 160;
constexpr int maxRedirects = 5;
// What is read of the server's answer: far more than the page shows of it;
// the rest is never read, however much the server sends.
constexpr qint64 maxAnswerBytes = 4096;

// The report's body, read once. Qt sends a request again on its own when the
// connection drops before the reply's headers; a body that cannot be rewound
// turns that into an error, so a report reaches the server at most once.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, static_cast<size_t>(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// A redirect that keeps the report where it was sent: the same scheme, host
// and port, with a status that keeps the method and body. Anything else is
// the server's answer, told as a bad status.
std::optional<QUrl> followedRedirect(const QNetworkReply& reply)
{
    const int code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code != 301 && code != 302 && code != 307 && code != 308)
        return std::nullopt;
    const QUrl from = reply.url();
    // Qt's parsed Location drops a relative address.
    const QUrl location = QUrl::fromEncoded(reply.rawHeader("Location"), QUrl::StrictMode);
    if (location.isEmpty() || !location.isValid())
        return std::nullopt;
    const QUrl to = from.resolved(location);
    const int defaultPort = from.scheme() == QLatin1String("https") ? 443 : 80;
    if (!to.isValid() || to.scheme() != from.scheme() || to.host() != from.host()
        || to.port(defaultPort) != from.port(defaultPort))
        return std::nullopt;
    return to;
}

// Invalid UTF-8 reads as no text at all.
QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

const QString notHttp = QStringLiteral("the server's answer was not HTTP");

// The server's words as text a person can read: control codes (terminal
// escapes, bells) and invisible format marks (direction overrides) dropped,
// line breaks and tabs made spaces.
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            out += c;
    }
    return out.simplified();
}

// What a reply has read so far, kept beside it: at most maxAnswerBytes, and
// whether the whole report went out.
struct Answer {
    QByteArray body;
    bool cut = false;
    bool reportSent = false;
};

PostFailure transportFailure(const QNetworkReply& reply, const Answer& answer)
{
    // The report went out whole and what came back had no HTTP status line:
    // the server is there, its answer is not one.
    if (answer.reportSent
        && (reply.error() == QNetworkReply::RemoteHostClosedError
            || reply.error() == QNetworkReply::ContentReSendError))
        return {PostFailure::Kind::other, 0, notHttp};
    switch (reply.error()) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
        return {PostFailure::Kind::cannotReach, 0, reply.errorString()};
    case QNetworkReply::RemoteHostClosedError:
    // The connection dropped and Qt would have sent the report again.
    case QNetworkReply::ContentReSendError:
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

std::optional<PostFailure> outcome(QNetworkReply& reply, Answer& answer)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code >= 200 && code <= 299)
            return std::nullopt;
        if (!answer.cut)
            answer.body += reply.read(maxAnswerBytes - answer.body.size());
        // Cut inside a character: the whole characters before it.
        QString body = strictUtf8(answer.body);
        for (int drop = 1; body.isEmpty() && answer.cut && drop <= 3 && drop < answer.body.size(); ++drop)
            body = strictUtf8(answer.body.chopped(drop));
        // An HTML page says nothing the user can act on; for a 404 it means
        // the service is not deployed where the address points.
        QString detail = body;
        if (body.contains(QLatin1String("<!DOCTYPE")))
            detail = code == 404 ? QStringLiteral("edge returned HTML (likely 404 — deployment issue)") : QString();
        return PostFailure{PostFailure::Kind::badStatus, code, detail};
    }
    if (reply.error() == QNetworkReply::NoError)
        return PostFailure{PostFailure::Kind::other, 0, notHttp};
    return transportFailure(reply, answer);
}

void send(QNetworkAccessManager& network, std::chrono::milliseconds timeout, const QUrl& url, const QByteArray& json,
    bool guarded, const QPointer<QObject>& guard, FeedbackPoster::Done done, int redirects)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, json.size());
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Redirects are ours to judge: Qt would follow one to any host, and turn
    // a 301 or 302 into an empty GET.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* body = new OneShotBody(json);
    QNetworkReply* reply = network.post(request, body);
    body->setParent(reply);
    auto answer = std::make_shared<Answer>();
    // Qt keeps no more than this unread; what is read here goes no further
    // than the cap, and the reply ends there.
    reply->setReadBufferSize(maxAnswerBytes);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [answer](qint64 sent, qint64 total) {
        if (total > 0 && sent == total)
            answer->reportSent = true;
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, answer] {
        if (answer->cut)
            return;
        answer->body += reply->read(maxAnswerBytes - answer->body.size());
        if (answer->body.size() >= maxAnswerBytes) {
            answer->cut = true;
            reply->abort();
        }
    });
    // The reply belongs to the manager, which outlives the page: a report sent
    // before the page went away still completes, and only its outcome is lost.
    QObject::connect(reply, &QNetworkReply::finished, reply,
        [&network, timeout, reply, json, guarded, guard, done = std::move(done), redirects, answer]() mutable {
            reply->deleteLater();
            if (redirects < maxRedirects) {
                if (const auto next = followedRedirect(*reply)) {
                    send(network, timeout, *next, json, guarded, guard, std::move(done), redirects + 1);
                    return;
                }
            }
            const auto failure = outcome(*reply, *answer);
            if ((!guarded || guard) && done)
                done(failure);
        });
}

} // namespace

QString errorText(const PostFailure& failure, const QString& host)
{
    switch (failure.kind) {
    case PostFailure::Kind::badStatus: {
        QString text
            = QStringLiteral("Server returned %1. Try again or use the email fallback below.").arg(failure.status);
        const QString shown = firstUserCharacters(printable(failure.detail), shownDetailCharacters);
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
    return QStringLiteral("Couldn't send: ") + firstUserCharacters(printable(failure.detail), shownDetailCharacters)
        + QStringLiteral(". Try again, or send by email.");
}

FeedbackPoster::FeedbackPoster(QNetworkAccessManager& network, std::chrono::milliseconds timeout)
    : m_network(network)
    , m_timeout(timeout)
{
}

void FeedbackPoster::post(const QUrl& endpoint, const QByteArray& json, QObject* context, Done done)
{
    send(m_network, m_timeout, endpoint, json, context != nullptr, context, std::move(done), 0);
}

} // namespace pm
