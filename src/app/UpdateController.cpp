/*
 * Fetches the update feed, compares its version with the running one and reports the result
 * through a signal. Timer and user requests both enter runCheck, which either ends at once with a
 * result or starts one network request; its reply goes through readFeed, and each result passes
 * through finish, which stores, logs and emits it. A non-null m_reply means that a check is
 * running, and m_automatic remembers on whose behalf. The code relies on one thread with an event
 * loop.
 */
#include "app/UpdateController.h"

#include "app/PreferenceCatalog.h"
#include "base/AppLog.h"
#include "base/Preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pm {

namespace {

constexpr int timeoutMs = 30'000;

UpdateCheck failure(QString error)
{
    UpdateCheck c;
    c.outcome = UpdateCheck::Outcome::failed;
    c.error = std::move(error);
    return c;
}

// Plain http only to this machine (a local mirror, tests); anything that
// crosses the network must be https.
bool isAcceptableFeed(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    // The whole host must match, so a longer name that merely begins with localhost is refused.
    // QUrl gives an IPv6 host without its brackets, hence the bare form here.
    if (url.scheme() == QLatin1String("http"))
        return url.host() == QLatin1String("localhost") || url.host() == QLatin1String("127.0.0.1")
            || url.host() == QLatin1String("::1");
    return false;
}

} // namespace

namespace {
// Main thread only, like the controller.
UpdateController* s_process = nullptr;
} // namespace

UpdateController::UpdateController(Preferences& preferences, QVersionNumber currentVersion, Scheduler& scheduler,
    QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_current(std::move(currentVersion))
    , m_scheduler(scheduler)
    , m_network(network)
{
    // The first controller keeps the place; a later one works but is not returned by
    // updaterController().
    if (!s_process)
        s_process = this;
}

UpdateController* UpdateController::updaterController() { return s_process; }

UpdateController::~UpdateController()
{
    if (s_process == this)
        s_process = nullptr;
    // Dropping the handle would not cancel the call, and its callback uses this object.
    m_next.cancel();
    if (m_reply) {
        // Disconnect first: abort() emits finished at once, which would otherwise run finish() and
        // emit a result during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void UpdateController::start()
{
    if (m_started)
        return;
    m_started = true;
    scheduleNext(firstCheckDelay);
}

void UpdateController::scheduleNext(std::chrono::milliseconds delay)
{
    m_next.cancel();
    // The scheduler's calls are one-shot, so each one arms the next. The interval runs from the
    // start of an automatic check, whatever its result, and a check by the user does not move it.
    m_next = m_scheduler.after(delay, [this] {
        runCheck(true);
        scheduleNext(checkInterval);
    });
}

void UpdateController::checkForUpdates() { runCheck(false); }

void UpdateController::runCheck(bool automatic)
{
    if (m_reply) {
        // The running check counts as automatic only if all who asked were automatic: when the
        // user asks during a scheduled check, true and false give false, and the result is
        // reported as the user's.
        m_automatic = m_automatic && automatic;
        return;
    }
    const QString address = catalog::updateFeedURL.read(m_preferences).trimmed();
    if (address.isEmpty()) {
        m_automatic = automatic;
        // A default result means notConfigured. It is emitted before this call returns, as is the
        // failure below, so callers must be ready for the signal at once.
        finish(UpdateCheck{});
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !isAcceptableFeed(url)) {
        m_automatic = automatic;
        finish(failure(QStringLiteral("The update feed address %1 is not an https address").arg(address)));
        return;
    }
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_ownsNetwork = true;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Parlomatic/%1").arg(m_current.toString()));
    m_automatic = automatic;
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Stops an oversized download early; abort() leads to the finished handler, which reports
        // a failed check.
        if (received > maxFeedBytes)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        // Cleared before finish(), so that isChecking() is already false for the signal's
        // receivers and they can start another check. The reply is deleted later because this runs
        // inside its own signal.
        QNetworkReply* reply = std::exchange(m_reply, nullptr);
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finish(failure(QStringLiteral("The update check failed: %1").arg(reply->errorString())));
            return;
        }
        // One byte more than allowed is read, so readFeed can tell a feed of exactly 65536 bytes,
        // which passes, from a larger one.
        finish(readFeed(reply->read(maxFeedBytes + 1), m_current));
    });
}

void UpdateController::finish(UpdateCheck result)
{
    m_last = std::move(result);
    switch (m_last.outcome) {
    case UpdateCheck::Outcome::notConfigured:
        break;
    case UpdateCheck::Outcome::upToDate:
        appLog::coordinator().info("Update check: up to date (latest %1)", {pub(m_last.latestVersion)});
        break;
    case UpdateCheck::Outcome::available:
        appLog::coordinator().info("Update check: version %1 is available", {pub(m_last.latestVersion)});
        break;
    case UpdateCheck::Outcome::failed:
        appLog::coordinator().error("%1", {pub(m_last.error)});
        break;
    }
    emit checkFinished(m_last, m_automatic);
}

UpdateCheck UpdateController::readFeed(const QByteArray& body, const QVersionNumber& current)
{
    if (body.size() > maxFeedBytes)
        return failure(QStringLiteral("The update feed is larger than %1 bytes").arg(maxFeedBytes));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Also catches text that does not parse, since that gives a null document.
    if (!doc.isObject())
        return failure(QStringLiteral("The update feed is not a JSON object"));
    const QJsonObject feed = doc.object();
    const QString version = feed.value(QLatin1String("version")).toString().trimmed();
    // Reads the leading numbers only: "0.2.0-beta" compares as 0.2.0, while latestVersion keeps
    // the full text. A text starting with a letter gives a null version and fails.
    const QVersionNumber latest = QVersionNumber::fromString(version);
    if (latest.isNull())
        return failure(QStringLiteral("The update feed names no version"));
    UpdateCheck c;
    c.latestVersion = version;
    c.notes = feed.value(QLatin1String("notes")).toString();
    const QUrl page(feed.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    // Only a web page is offered to the user; nothing is fetched from it.
    if (page.isValid() && (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http")))
        c.releasePage = page;
    // Compared number by number, not as text: 0.10.0 is newer than 0.9.0. An equal or older feed
    // version counts as up to date.
    c.outcome = QVersionNumber::compare(latest, current) > 0 ? UpdateCheck::Outcome::available
                                                             : UpdateCheck::Outcome::upToDate;
    return c;
}

} // namespace pm
