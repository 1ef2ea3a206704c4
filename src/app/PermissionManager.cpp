#include "app/PermissionManager.h"

#include "platform/AppLog.h"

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
    m_postEvent = m_host->canPostEvents() ? PermissionStatus::granted : PermissionStatus::notRequested;
    emit changed();
}

PermissionManager::Pending& PermissionManager::pending(PermissionKind kind)
{
    return kind == PermissionKind::microphone ? m_micRequest : m_speechRequest;
}

void PermissionManager::requestMicrophone(std::function<void(bool)> done)
{
    request(PermissionKind::microphone, std::move(done));
}

QFuture<bool> PermissionManager::requestMicrophone()
{
    return futureOf<bool>([this](std::function<void(bool)> done) { requestMicrophone(std::move(done)); });
}

void PermissionManager::requestSpeech(std::function<void(bool)> done)
{
    request(PermissionKind::speech, std::move(done));
}

QFuture<bool> PermissionManager::requestSpeech()
{
    return futureOf<bool>([this](std::function<void(bool)> done) { requestSpeech(std::move(done)); });
}

void PermissionManager::request(PermissionKind kind, std::function<void(bool)> done)
{
    Pending& slot = pending(kind);
    if (slot.inFlight) {
        slot.waiters.push_back(std::move(done));
        return;
    }
    refresh();
    const PermissionStatus current = status(kind);
    if (current == PermissionStatus::granted) {
        done(true);
        return;
    }
    const bool askAgain = current == PermissionStatus::denied && m_host->asksAgainAfterRefusal();
    if (!askAgain && (current == PermissionStatus::denied || current == PermissionStatus::restricted)) {
        m_panes->open(kind);
        done(false);
        return;
    }
    slot.inFlight = true;
    slot.waiters.push_back(std::move(done));
    // A prompt that answers twice is heard once.
    auto answered = std::make_shared<bool>(false);
    QPointer<PermissionManager> self(this);
    m_prompt->ask(kind, [self, kind, answered](bool agreed) {
        if (!self || *answered)
            return;
        *answered = true;
        self->finishRequest(kind, agreed);
    });
}

void PermissionManager::finishRequest(PermissionKind kind, bool agreed)
{
    if (kind == PermissionKind::microphone)
        m_host->setMicrophoneConsent(agreed);
    else
        m_host->setSpeechConsent(agreed);
    refresh();
    Pending& slot = pending(kind);
    std::vector<std::function<void(bool)>> waiters = std::move(slot.waiters);
    slot.waiters.clear();
    slot.inFlight = false;
    const bool granted = status(kind) == PermissionStatus::granted;
    if (agreed && !granted) {
        appLog::permissions().info("%1 agreed but not available: %2",
            {pub(kind == PermissionKind::microphone ? "Microphone" : "Speech recognition"),
                pub(permissionStatusName(status(kind)))});
    }
    for (auto& waiter : waiters)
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
    m_panes->open(PermissionKind::accessibility);
    refresh();
    return m_postEvent == PermissionStatus::granted;
}

void requestMicrophoneAndSpeech(PermissionManager& permissions, std::function<void(bool)> done)
{
    QPointer<PermissionManager> manager(&permissions);
    permissions.requestMicrophone([manager, done = std::move(done)](bool microphone) mutable {
        if (!manager)
            return;
        manager->requestSpeech([microphone, done = std::move(done)](bool speech) { done(microphone && speech); });
    });
}

} // namespace pm
