/*
 * Keeps handlers in a map under one mutex, each named by an id its subscription holds; the weak
 * link lets a subscription outlive the hub.
 */
#include "speech/BufferHub.h"

namespace pm {

BufferHub::Subscription& BufferHub::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_hub = std::move(other.m_hub);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void BufferHub::Subscription::cancel()
{
    if (m_id == 0)
        return;
    if (auto hub = m_hub.lock())
        hub->remove(m_id);
    m_id = 0;
    m_hub.reset();
}

BufferHub::Subscription BufferHub::subscribe(Handler handler)
{
    std::lock_guard guard(m_mutex);
    const int id = m_nextId++;
    m_handlers.emplace(id, std::move(handler));
    return Subscription(weak_from_this(), id);
}

void BufferHub::deliver(const AudioBuffer& buffer)
{
    // Handlers run under this non-recursive lock, so one that subscribes or cancels from inside
    // would block on itself.
    std::lock_guard guard(m_mutex);
    for (const auto& [id, handler] : m_handlers)
        handler(buffer);
}

void BufferHub::remove(int id)
{
    std::lock_guard guard(m_mutex);
    m_handlers.erase(id);
}

} // namespace pm
