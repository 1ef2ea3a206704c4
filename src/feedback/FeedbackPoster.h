#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace pm {

// Why a submission failed, as the error box tells it.
struct PostFailure {
    enum class Kind {
        badStatus, // the service answered with a status outside 200...299
        cannotReach, // the host name did not resolve, or nothing listens there
        offline, // no network, or the connection was lost
        timedOut,
        other, // anything else; `detail` describes it
        badAddress, // the configured address was refused before sending; `detail` says why
    };
    Kind kind = Kind::other;
    int status = 0;
    QString detail;
    friend bool operator==(const PostFailure&, const PostFailure&) = default;
};

// The error box's text. `host` is the configured service's host name.
QString errorText(const PostFailure& failure, const QString& host);

// Sends one report: a POST of compact JSON with "Content-Type:
// application/json" through the given network manager, once: it is never
// sent again after a dropped connection. A redirect is followed only to the
// same scheme, host and port, with the same method and body; any other is
// a bad status. `done` gets none on
// success (any 2xx, the body unread), else the failure; the status of a
// reply is read before its transport error, so a 404 is the server's answer
// and not a lost connection. `context` guards `done`: when it is gone by the
// time the reply arrives, the reply is dropped without calling anything.
class FeedbackPoster {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{30'000};

    explicit FeedbackPoster(QNetworkAccessManager& network, std::chrono::milliseconds timeout = defaultTimeout);

    using Done = std::function<void(std::optional<PostFailure>)>;
    void post(const QUrl& endpoint, const QByteArray& json, QObject* context, Done done);

private:
    QNetworkAccessManager& m_network;
    std::chrono::milliseconds m_timeout;
};

} // namespace pm
