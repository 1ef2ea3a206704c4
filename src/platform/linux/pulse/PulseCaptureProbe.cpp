#include "platform/linux/pulse/PulseCaptureProbe.h"

namespace pm {

PulseCaptureProbe::~PulseCaptureProbe() { unwatch(); }

bool PulseCaptureProbe::sourceExists()
{
    if (!m_connection || m_lost)
        watch();
    return m_found;
}

void PulseCaptureProbe::watch()
{
    unwatch();
    Result<std::shared_ptr<PulseConnection>> connection = PulseConnection::shared();
    if (!connection) {
        m_found = false;
        return;
    }
    m_connection = connection.value();
    m_known = false;
    m_lost = false;

    PulseConnection::Listener listener;
    listener.mask = PA_SUBSCRIPTION_MASK_SOURCE;
    // Only sources coming and going change the answer; volume and mute
    // changes are not worth a list.
    listener.onEvent = [this](pa_subscription_event_type_t type, uint32_t) {
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE)
            listLocked();
    };
    listener.onLost = [this] { m_lost = true; };
    m_listener = m_connection->addListener(std::move(listener));

    // The one blocking wait: the first answer on this connection.
    PulseConnection::Lock lock(*m_connection);
    listLocked();
    while (!m_known && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_connection->context())))
        pa_threaded_mainloop_wait(m_connection->mainloop());
    if (!m_known) {
        m_found = false;
        m_lost = true; // ask again next time
    }
}

void PulseCaptureProbe::unwatch()
{
    if (!m_connection)
        return;
    m_connection->removeListener(m_listener);
    {
        PulseConnection::Lock lock(*m_connection);
        if (m_query) {
            pa_operation_cancel(m_query);
            pa_operation_unref(m_query);
            m_query = nullptr;
        }
        m_listAgain = false;
    }
    m_listener = 0;
    m_connection.reset();
}

void PulseCaptureProbe::listLocked()
{
    // A list under way may have been answered before this change; list
    // again when it ends, so the last answer is from after the last change.
    if (m_query) {
        m_listAgain = true;
        return;
    }
    m_seen = false;
    m_query = pa_context_get_source_info_list(m_connection->context(), &PulseCaptureProbe::onSource, this);
    if (!m_query) {
        m_found = false;
        m_known = true;
        m_connection->signal();
    }
}

void PulseCaptureProbe::onSource(pa_context*, const pa_source_info* info, int eol, void* self)
{
    auto* probe = static_cast<PulseCaptureProbe*>(self);
    if (eol == 0) {
        if (info && info->monitor_of_sink == PA_INVALID_INDEX)
            probe->m_seen = true;
        return;
    }
    pa_operation_unref(probe->m_query);
    probe->m_query = nullptr;
    if (probe->m_listAgain) {
        probe->m_listAgain = false;
        probe->listLocked();
        return;
    }
    probe->m_found = eol > 0 && probe->m_seen;
    probe->m_known = true;
    probe->m_connection->signal();
}

} // namespace pm
