#pragma once

#include "base/Clock.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace pm {

class Preferences;

// What one check found.
struct UpdateCheck {
    enum class Outcome { notConfigured, upToDate, available, failed };
    Outcome outcome = Outcome::notConfigured;
    QString latestVersion; // from the feed, when it was read
    QUrl releasePage; // where the user can read about it and fetch it
    QString notes;
    QString error; // for failed
};

// A check-only updater. It reads a small JSON feed,
//   {"version": "0.2.0", "url": "https://.../releases/0.2.0", "notes": "..."}
// from the address in the preference catalog::updateFeedURL and tells whether a newer
// version exists. It never downloads or runs anything else. Once started it
// checks a little after launch and then once a day, while a feed is set.
class UpdateController final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds firstCheckDelay{30'000};
    static constexpr std::chrono::milliseconds checkInterval{24 * 60 * 60 * 1000};
    static constexpr qint64 maxFeedBytes = 64 * 1024;

    UpdateController(Preferences& preferences, QVersionNumber currentVersion, Scheduler& scheduler,
        QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~UpdateController() override;
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // Starts the automatic checks; a second call does nothing.
    void start();
    // One check now ("Check now" in the settings). A check already running is
    // not started twice; its result answers both.
    void checkForUpdates();
    bool isChecking() const { return m_reply != nullptr; }
    const UpdateCheck& lastCheck() const { return m_last; }

    // The process's update controller, the first one built (main() builds it
    // before the coordinator); the settings' "Check now" asks it. None while
    // no controller exists.
    static UpdateController* updaterController();

    // The feed's text, judged against `current` (exposed for tests).
    static UpdateCheck readFeed(const QByteArray& body, const QVersionNumber& current);

signals:
    // `automatic`: the check came from the schedule, not from the user.
    void checkFinished(const pm::UpdateCheck& result, bool automatic);

private:
    void runCheck(bool automatic);
    void scheduleNext(std::chrono::milliseconds delay);
    void finish(UpdateCheck result);

    Preferences& m_preferences;
    QVersionNumber m_current;
    Scheduler& m_scheduler;
    QNetworkAccessManager* m_network;
    bool m_ownsNetwork = false;
    bool m_started = false;
    bool m_automatic = false;
    QNetworkReply* m_reply = nullptr;
    TimerHandle m_next;
    UpdateCheck m_last;
};

} // namespace pm

Q_DECLARE_METATYPE(pm::UpdateCheck)
