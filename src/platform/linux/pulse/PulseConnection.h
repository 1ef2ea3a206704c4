#pragma once

#include "base/Result.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

namespace pm {

// One connection to the sound server on libpulse's threaded mainloop. Every
// callback of libpulse (stream reads, subscription events, replies) runs on
// the mainloop's own thread with the loop lock held; any other thread takes
// the lock (Lock) before it touches the context or a stream of it.
//
// Shared by everything in the process that talks to the server: capture,
// input routing, volume and mute, the microphone watch, sound playback.
class PulseConnection {
public:
    // Holds the loop lock for as long as it lives. On the loop thread, where
    // the lock is already held, it does nothing.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
        bool m_locked;
    };

    // What a listener hears, on the loop thread with the lock held.
    struct Listener {
        pa_subscription_mask_t mask = PA_SUBSCRIPTION_MASK_NULL;
        std::function<void(pa_subscription_event_type_t type, uint32_t index)> onEvent;
        std::function<void()> onLost; // the connection failed or the server went away
    };

    // The process-wide connection, opened on first use and opened anew once
    // the previous one was lost (a restarted server). Fails with the server's
    // text; never starts a server.
    static Result<std::shared_ptr<PulseConnection>> shared();
    // A connection of its own, named `clientName` on the server.
    static Result<std::shared_ptr<PulseConnection>> open(const QString& clientName);

    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return m_context; }
    pa_threaded_mainloop* mainloop() const { return m_loop; }
    bool inLoopThread() const;
    bool isConnected() const;
    // The server's text for the last failure of this connection.
    QString errorText() const;

    // Waits, with the lock held and off the loop thread, until `op` has
    // finished; its callback calls signal(). `what` names the call for the
    // failure text. Takes over the operation's reference.
    Status wait(pa_operation* op, const QString& what);
    void signal() const;

    // Listeners are added and removed under the lock (taken here); once
    // removeListener() returns the listener is not called again.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    PulseConnection() = default;
    Status connect(const QString& clientName);
    void updateSubscription();
    static void onState(pa_context* context, void* self);
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::map<int, Listener> m_listeners; // guarded by the loop lock
    int m_nextListener = 1;
    pa_subscription_mask_t m_subscribed = PA_SUBSCRIPTION_MASK_NULL;
    bool m_lostReported = false;
};

} // namespace pm
