#pragma once

#include "app/PermissionStatus.h"
#include "platform/SettingsPanes.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace pm {

// Where the manager reads the three permissions and keeps the user's answers.
class PermissionHost {
public:
    virtual ~PermissionHost() = default;
    virtual PermissionStatus microphoneStatus() const = 0;
    virtual PermissionStatus speechStatus() const = 0;
    virtual bool canPostEvents() const = 0;
    // Which way keys go, and while they cannot, what the user can do about it.
    virtual QString postEventsWay() const { return {}; }
    virtual QString postEventsHelp() const { return {}; }
    // Where the desktop asks the user before keys may be posted (a portal),
    // asks again; `done` hears whether keys can be posted then, on the main
    // thread, now or later.
    virtual void askToPostEvents(std::function<void(bool)> done) { done(canPostEvents()); }
    virtual void setMicrophoneConsent(bool agreed) = 0;
    virtual void setSpeechConsent(bool agreed) = 0;
    // Why a permission the user agreed to cannot work here, with what to do
    // ("No microphone found — …"); empty when nothing is missing.
    virtual QString unavailableReason(PermissionKind) const { return {}; }
    // True where a refusal is the user's answer stored by us rather than a
    // system setting: asking again then asks the user again, since no
    // settings page elsewhere could undo it.
    virtual bool asksAgainAfterRefusal() const { return false; }
};

// Asks the user whether the program may record or recognise speech: one
// question for all of `kinds`, answered for all of them at once. The windows
// fill it with a dialog of their own; `answer` is called once, now or later,
// on the main thread.
class ConsentPrompt {
public:
    virtual ~ConsentPrompt() = default;
    virtual void ask(const QList<PermissionKind>& kinds, std::function<void(bool agreed)> answer) = 0;
};

// The program's view of the microphone, speech-recognition and event-posting
// permissions. Nothing records before the user agreed: the first two become
// granted only through a request the user answered yes (or a stored yes).
// A request made while one for the same permission is under way joins it: the
// user is asked once and every caller gets that answer. Main thread.
class PermissionManager final : public QObject {
    Q_OBJECT
public:
    PermissionManager(std::unique_ptr<PermissionHost> host, std::unique_ptr<ConsentPrompt> prompt,
        std::unique_ptr<SettingsPanes> panes, QObject* parent = nullptr);
    ~PermissionManager() override;

    PermissionStatus microphone() const { return m_microphone; }
    PermissionStatus speech() const { return m_speech; }
    PermissionStatus postEvent() const { return m_postEvent; }
    PermissionStatus status(PermissionKind kind) const;
    // While `kind` is restricted: what is missing and what to do.
    QString unavailableReason(PermissionKind kind) const;

    // Reads all three again; publishes each time, changed or not.
    void refresh();

    // Asks for the microphone, then speech recognition, each only when not
    // asked yet. Never asks for event posting.
    void requestAll(std::function<void()> done);
    QFuture<void> requestAll();
    // True when the permission is granted at the end. Refused or restricted:
    // opens the settings page and gives false without asking; but where the
    // host names something to connect or install (unavailableReason()), no
    // page is opened.
    void requestMicrophone(std::function<void(bool)> done);
    QFuture<bool> requestMicrophone();
    void requestSpeech(std::function<void(bool)> done);
    QFuture<bool> requestSpeech();
    // What the windows' "allow" buttons do: the microphone and speech
    // recognition as single requests (so a stored refusal is asked again),
    // in one question for both; `done` hears whether both are granted.
    void requestMicrophoneAndSpeech(std::function<void(bool bothGranted)> done);
    // Event posting has no prompt of ours: where the desktop asks (its
    // portal) it asks again, and when posting still cannot work the settings
    // page (or help) is opened. True when events can be posted now; a desktop
    // that asks answers later, with changed().
    bool requestAccessibility();

    PermissionHost& host() { return *m_host; }

signals:
    // After every refresh; read the three statuses.
    void changed();

private:
    struct Pending {
        bool inFlight = false;
        std::vector<std::function<void(bool)>> waiters;
    };

    void request(const QList<PermissionKind>& kinds, std::function<void(bool)> done);
    void finishRequest(const QList<PermissionKind>& kinds, bool agreed);
    void requestSpeechStep();
    void finishAll();
    Pending& pending(PermissionKind kind);

    std::unique_ptr<PermissionHost> m_host;
    std::unique_ptr<ConsentPrompt> m_prompt;
    std::unique_ptr<SettingsPanes> m_panes;
    PermissionStatus m_microphone = PermissionStatus::notRequested;
    PermissionStatus m_speech = PermissionStatus::notRequested;
    PermissionStatus m_postEvent = PermissionStatus::notRequested;
    Pending m_micRequest;
    Pending m_speechRequest;
    bool m_allInFlight = false;
    std::vector<std::function<void()>> m_allWaiters;
};

} // namespace pm
