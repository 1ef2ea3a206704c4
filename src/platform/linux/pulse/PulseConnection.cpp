/*
 * Keeps one connection to the sound server, with a loop thread of its own, and shares it across
 * the program. Callers hold a Lock while they touch the context or wait for an operation;
 * callbacks run on the loop thread, which already holds that lock. State changes wake whoever
 * waits, and server events are passed to the listeners whose masks ask for them. When the
 * connection is lost, listeners are told once, and the next call to shared() opens a new one.
 */
#include "platform/linux/pulse/PulseConnection.h"

#include <QCoreApplication>

#include <mutex>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <vector>

namespace pm {

namespace {

QString serverText(int error) { return QString::fromUtf8(pa_strerror(error)); }

} // namespace

// On the loop thread the lock is already held during callbacks, and the library forbids taking it
// there; so it is skipped, and the same methods work on both sides.
PulseConnection::Lock::Lock(const PulseConnection& connection)
    : m_loop(connection.m_loop)
    , m_locked(!connection.inLoopThread())
{
    if (m_locked)
        pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    if (m_locked)
        pa_threaded_mainloop_unlock(m_loop);
}

Result<std::shared_ptr<PulseConnection>> PulseConnection::shared()
{
    static std::mutex mutex;
    static std::shared_ptr<PulseConnection> current;
    // Held while opening, so threads that ask at the same time get one connection rather than one
    // each.
    std::lock_guard guard(mutex);
    if (current && current->isConnected())
        return current;
    auto opened = open(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Parlomatic")
                                                                     : QCoreApplication::applicationName());
    if (!opened)
        return opened;
    // Replaces a lost connection. Those still holding the old one keep it alive until they let go.
    current = opened.value();
    return current;
}

Result<std::shared_ptr<PulseConnection>> PulseConnection::open(const QString& clientName)
{
    std::shared_ptr<PulseConnection> connection(new PulseConnection);
    // On failure the destructor frees whatever connect() had made by then.
    if (Status s = connection->connect(clientName); !s)
        return Result<std::shared_ptr<PulseConnection>>::failure(s.error());
    return connection;
}

Status PulseConnection::connect(const QString& clientName)
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return failed(QStringLiteral("Couldn't create the sound server connection"));
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, clientName.toUtf8().constData());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "parlomatic");
    m_context
        = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), clientName.toUtf8().constData(), props);
    pa_proplist_free(props);
    if (!m_context)
        return failed(QStringLiteral("Couldn't create the sound server connection"));
    pa_context_set_state_callback(m_context, &PulseConnection::onState, this);
    pa_context_set_subscribe_callback(m_context, &PulseConnection::onEvent, this);

    // Never spawn a server: no server is an error the caller reports.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return failed(QStringLiteral("No sound server: %1").arg(errorText()));
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return failed(QStringLiteral("Couldn't start the sound server connection"));

    // Needed from here on, as the loop thread now runs. The state is checked before each wait, so
    // a connection that became ready before the lock was taken is not missed.
    Lock lock(*this);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return succeeded();
        if (!PA_CONTEXT_IS_GOOD(state))
            return failed(QStringLiteral("No sound server: %1").arg(errorText()));
        pa_threaded_mainloop_wait(m_loop);
    }
}

PulseConnection::~PulseConnection()
{
    if (m_loop && m_context) {
        {
            Lock lock(*this);
            m_listeners.clear();
            // Without this, the disconnect below would call onState() on an object being
            // destroyed.
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
        }
        // Stopping waits for the loop thread to end, so the lock must be released by now, and this
        // must not run on that thread.
        pa_threaded_mainloop_stop(m_loop);
    }
    if (m_context)
        pa_context_unref(m_context);
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

bool PulseConnection::inLoopThread() const { return m_loop && pa_threaded_mainloop_in_thread(m_loop); }

bool PulseConnection::isConnected() const
{
    Lock lock(*this);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

QString PulseConnection::errorText() const { return serverText(pa_context_errno(m_context)); }

// Takes over the caller's reference to the operation and releases it on every path. The caller
// holds the loop lock, and the operation's own callback has to signal the loop, or the wait would
// not notice that it finished.
Status PulseConnection::wait(pa_operation* op, const QString& what)
{
    if (!op)
        return failed(QStringLiteral("%1: %2").arg(what, errorText()));
    if (inLoopThread()) {
        // Waiting here would block the very thread that answers.
        pa_operation_cancel(op);
        pa_operation_unref(op);
        return failed(QStringLiteral("%1: called on the sound server thread").arg(what));
    }
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        // onState() signals when the connection fails, so a lost server ends the wait; the
        // cancelled operation then counts as not done.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
            pa_operation_cancel(op);
            break;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    if (!done)
        return failed(QStringLiteral("%1: %2").arg(what, errorText()));
    return succeeded();
}

void PulseConnection::signal() const { pa_threaded_mainloop_signal(m_loop, 0); }

int PulseConnection::addListener(Listener listener)
{
    Lock lock(*this);
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    updateSubscription();
    return id;
}

void PulseConnection::removeListener(int id)
{
    Lock lock(*this);
    if (m_listeners.erase(id))
        updateSubscription();
}

void PulseConnection::updateSubscription()
{
    unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
    // A subscription replaces the one before, so it has to cover the wishes of all listeners
    // together.
    for (const auto& [id, listener] : m_listeners)
        mask |= listener.mask;
    // Another listener for the same events changes nothing: masks 1 and 2 make 3, and one more 2
    // leaves it at 3.
    if (mask == m_subscribed || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return;
    m_subscribed = static_cast<pa_subscription_mask_t>(mask);
    // Fire and forget: a failed subscribe shows as a lost connection.
    if (pa_operation* op = pa_context_subscribe(m_context, m_subscribed, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseConnection::onState(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // The flag keeps a failure followed by further state changes from being reported twice.
    if (!PA_CONTEXT_IS_GOOD(state) && !connection->m_lostReported) {
        connection->m_lostReported = true;
        // Copies: a listener may remove itself or others while it runs.
        std::vector<std::function<void()>> lost;
        for (const auto& [id, listener] : connection->m_listeners)
            if (listener.onLost)
                lost.push_back(listener.onLost);
        for (const auto& fn : lost)
            fn();
    }
    // Wakes connect() and wait(), which check the state again.
    connection->signal();
}

void PulseConnection::onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    // The event carries a facility number, the mask one bit for each: source is 1, so its bit is 1
    // << 1 = 2.
    const unsigned facilityBit = 1u << (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK);
    std::vector<int> ids;
    for (const auto& [id, listener] : connection->m_listeners)
        if ((listener.mask & facilityBit) && listener.onEvent)
            ids.push_back(id);
    // Ids are collected first and looked up again, because a listener may add or remove others and
    // so change the map during the calls.
    for (int id : ids) {
        auto it = connection->m_listeners.find(id);
        if (it == connection->m_listeners.end())
            continue; // removed by an earlier listener
        // A copy, so a listener that removes itself does not destroy the function while it runs.
        auto fn = it->second.onEvent;
        fn(type, index);
    }
}

} // namespace pm
