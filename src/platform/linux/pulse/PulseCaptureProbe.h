#pragma once

#include "platform/linux/pulse/PulseConnection.h"

#include <atomic>
#include <memory>
#include <pulse/introspect.h>

namespace pm {

// Whether the sound server has a source to record from (monitors of outputs
// do not count); false without a server. The first answer waits for the
// server's list; later answers are kept up to date from its source events on
// the connection's thread, so asking costs nothing. Without a server each
// answer tries to connect again, as nothing would say that one came up.
// Ask from one thread.
class PulseCaptureProbe {
public:
    PulseCaptureProbe() = default;
    ~PulseCaptureProbe();
    PulseCaptureProbe(const PulseCaptureProbe&) = delete;
    PulseCaptureProbe& operator=(const PulseCaptureProbe&) = delete;

    bool sourceExists();

private:
    void watch();
    void unwatch();
    void listLocked(); // under the loop lock
    static void onSource(pa_context* context, const pa_source_info* info, int eol, void* self);

    std::shared_ptr<PulseConnection> m_connection;
    int m_listener = 0;
    pa_operation* m_query = nullptr; // loop lock
    bool m_listAgain = false; // loop lock: a change came while a list was under way
    bool m_seen = false; // loop lock: the running list has shown a capture source
    std::atomic<bool> m_known{false}; // a list has answered on this connection
    std::atomic<bool> m_found{false};
    std::atomic<bool> m_lost{false};
};

} // namespace pm
