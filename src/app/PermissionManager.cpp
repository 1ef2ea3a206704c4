/*
 * Caches three permission statuses read from the host and keeps at most one question open per
 * permission. Microphone and speech requests go through request(), which settles what it can at
 * once and sends the rest to the prompt; finishRequest() stores the answer, rereads the host and
 * then calls the waiters. requestAll() chains the two as separate steps. Event posting takes its
 * own path through requestAccessibility(), because there the host does the asking.
 */
#include "app/PermissionManager.h"

#include "base/AppLog.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPromise>

namespace pm {

QString permissionStatusName(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::notRequested:
        return QStringLiteral("notRequested");
    case PermissionStatus::granted:
        return QStringLiteral("granted");
    case PermissionStatus::denied:
        return QStringLiteral("denied");
    case PermissionStatus::restricted:
        return QStringLiteral("restricted");
    }
    return QStringLiteral("notRequested");
}

namespace {

// Turns a callback-style call into a future, which also works when the callback runs before
// `start` returns. The callback keeps the promise alive; if it is destroyed without being called,
// QPromise cancels the future rather than leaving it waiting.
template <typename T>
QFuture<T> futureOf(std::function<void(std::function<void(T)>)> start)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    start([promise](T value) {
        promise->addResult(value);
        promise->finish();
    });
    return future;
}

} // namespace

PermissionManager::PermissionManager(std::unique_ptr<PermissionHost> host, std::unique_ptr<ConsentPrompt> prompt,
    std::unique_ptr<SettingsPanes> panes, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_prompt(std::move(prompt))
    , m_panes(std::move(panes))
{
    refresh();
    // A permission fixed in the desktop's settings shows as soon as the user
    // comes back.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refresh();
        });
    }
}

PermissionManager::~PermissionManager() = default;

QString PermissionManager::unavailableReason(PermissionKind kind) const
{
    return status(kind) == PermissionStatus::restricted ? m_host->unavailableReason(kind) : QString();
}

PermissionStatus PermissionManager::status(PermissionKind kind) const
{
    switch (kind) {
    case PermissionKind::microphone:
        return m_microphone;
    case PermissionKind::speech:
        return m_speech;
    case PermissionKind::accessibility:
        return m_postEvent;
    }
    return PermissionStatus::notRequested;
}

void PermissionManager::refresh()
{
    m_microphone = m_host->microphoneStatus();
    m_speech = m_host->speechStatus();
    // No answer is stored for posting, so this status is either granted or notRequested, never
    // denied or restricted.
    m_postEvent = m_host->canPostEvents() ? PermissionStatus::granted : PermissionStatus::notRequested;
    emit changed();
}

// Meant for microphone and speech only: any kind but the microphone gets the speech slot.
PermissionManager::Pending& PermissionManager::pending(PermissionKind kind)
{
    return kind == PermissionKind::microphone ? m_micRequest : m_speechRequest;
}

void PermissionManager::requestMicrophone(std::function<void(bool)> done)
{
    request({PermissionKind::microphone}, std::move(done));
}

QFuture<bool> PermissionManager::requestMicrophone()
{
    return futureOf<bool>([this](std::function<void(bool)> done) { requestMicrophone(std::move(done)); });
}

void PermissionManager::requestSpeech(std::function<void(bool)> done)
{
    request({PermissionKind::speech}, std::move(done));
}

void PermissionManager::requestMicrophoneAndSpeech(std::function<void(bool)> done)
{
    request({PermissionKind::microphone, PermissionKind::speech}, std::move(done));
}

QFuture<bool> PermissionManager::requestSpeech()
{
    return futureOf<bool>([this](std::function<void(bool)> done) { requestSpeech(std::move(done)); });
}

void PermissionManager::request(const QList<PermissionKind>& kinds, std::function<void(bool)> done)
{
    // `done` hears once, when every kind has its answer: all granted or not.
    struct Join {
        qsizetype remaining;
        bool granted = true;
        std::function<void(bool)> done;
    };
    // With the microphone granted and speech not asked yet, `remaining` goes from 2 to 1 in the
    // loop below, only speech is put to the user, and a yes brings it to 0 and calls `done` with
    // true. When no kind needs asking or waiting, `done` runs before this function returns.
    auto join = std::make_shared<Join>(Join{kinds.size(), true, std::move(done)});
    auto part = [join](bool granted) {
        join->granted = join->granted && granted;
        if (--join->remaining == 0)
            join->done(join->granted);
    };

    refresh();
    QList<PermissionKind> ask;
    for (const PermissionKind kind : kinds) {
        Pending& slot = pending(kind);
        // Joins the question already open. A joint request made while only the microphone is being
        // asked waits on that answer and puts speech to the user as a question of its own.
        if (slot.inFlight) {
            slot.waiters.push_back(part);
            continue;
        }
        const PermissionStatus current = status(kind);
        if (current == PermissionStatus::granted) {
            part(true);
            continue;
        }
        const bool askAgain = current == PermissionStatus::denied && m_host->asksAgainAfterRefusal();
        // Something to connect or install, which the host names: no
        // settings page brings it, and the windows say what it is.
        if (current == PermissionStatus::restricted && !m_host->unavailableReason(kind).isEmpty()) {
            part(false);
            continue;
        }
        // Left here are a refusal the host does not ask about again and a restriction it gives no
        // reason for; both go to the settings page.
        if (!askAgain && (current == PermissionStatus::denied || current == PermissionStatus::restricted)) {
            m_panes->open(kind);
            part(false);
            continue;
        }
        // The slot is filled before the prompt is called, so a prompt that answers at once finds
        // the waiter in place.
        slot.inFlight = true;
        slot.waiters.push_back(part);
        ask.push_back(kind);
    }
    if (ask.isEmpty())
        return;
    // A prompt that answers twice is heard once.
    auto answered = std::make_shared<bool>(false);
    QPointer<PermissionManager> self(this);
    m_prompt->ask(ask, [self, ask, answered](bool agreed) {
        if (!self || *answered)
            return;
        *answered = true;
        self->finishRequest(ask, agreed);
    });
}

void PermissionManager::finishRequest(const QList<PermissionKind>& kinds, bool agreed)
{
    // Every answer is recorded before anyone hears one.
    for (const PermissionKind kind : kinds) {
        if (kind == PermissionKind::microphone)
            m_host->setMicrophoneConsent(agreed);
        else
            m_host->setSpeechConsent(agreed);
    }
    // A yes alone does not grant: if the capability is missing, the status read here is not
    // granted and the waiters hear false.
    refresh();
    // The waiters are moved out and the slots freed before the first call, so a waiter can start a
    // new request for the same permission, and the final loop uses only local data.
    std::vector<std::pair<std::function<void(bool)>, bool>> calls;
    for (const PermissionKind kind : kinds) {
        Pending& slot = pending(kind);
        const bool granted = status(kind) == PermissionStatus::granted;
        if (agreed && !granted) {
            appLog::permissions().info("%1 agreed but not available: %2",
                {pub(kind == PermissionKind::microphone ? "Microphone" : "Speech recognition"),
                    pub(permissionStatusName(status(kind)))});
        }
        for (auto& waiter : slot.waiters)
            calls.emplace_back(std::move(waiter), granted);
        slot.waiters.clear();
        slot.inFlight = false;
    }
    for (auto& [waiter, granted] : calls)
        waiter(granted);
}

void PermissionManager::requestAll(std::function<void()> done)
{
    m_allWaiters.push_back(std::move(done));
    if (m_allInFlight)
        return;
    m_allInFlight = true;
    refresh();
    if (m_microphone == PermissionStatus::notRequested) {
        QPointer<PermissionManager> self(this);
        // The answer is ignored on purpose: a refused microphone does not keep speech from being
        // asked.
        requestMicrophone([self](bool) {
            if (self)
                self->requestSpeechStep();
        });
        return;
    }
    requestSpeechStep();
}

QFuture<void> PermissionManager::requestAll()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    requestAll([promise] { promise->finish(); });
    return future;
}

void PermissionManager::requestSpeechStep()
{
    if (m_speech == PermissionStatus::notRequested) {
        QPointer<PermissionManager> self(this);
        requestSpeech([self](bool) {
            if (self)
                self->finishAll();
        });
        return;
    }
    finishAll();
}

void PermissionManager::finishAll()
{
    // The list is emptied and the flag cleared before the calls, so a waiter that calls
    // requestAll() starts a new round instead of joining the one that is ending.
    std::vector<std::function<void()>> waiters = std::move(m_allWaiters);
    m_allWaiters.clear();
    m_allInFlight = false;
    for (auto& waiter : waiters)
        waiter();
}

bool PermissionManager::requestAccessibility()
{
    refresh();
    if (m_postEvent == PermissionStatus::granted)
        return true;
    QPointer<PermissionManager> alive(this);
    m_host->askToPostEvents([this, alive](bool granted) {
        if (!alive)
            return;
        if (!granted)
            m_panes->open(PermissionKind::accessibility);
        refresh();
    });
    // A host that answered at once has already refreshed this status through the callback; one
    // that answers later leaves it as read at the start, so the result is false.
    return m_postEvent == PermissionStatus::granted;
}

} // namespace pm
