#pragma once

#include "platform/AudioInput.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace pm {

// Hands each captured buffer to every subscriber, on the capture thread.
// Delivery holds the hub's lock, so once cancel() returns a subscriber is
// not called again; never cancel while holding a lock a subscriber takes.
class BufferHub : public std::enable_shared_from_this<BufferHub> {
public:
    using Handler = std::function<void(const AudioBuffer&)>;

    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { cancel(); }
        void cancel();
        bool isActive() const { return m_id != 0; }

    private:
        friend class BufferHub;
        Subscription(std::weak_ptr<BufferHub> hub, int id) : m_hub(std::move(hub)), m_id(id) {}
        std::weak_ptr<BufferHub> m_hub;
        int m_id = 0;
    };

    static std::shared_ptr<BufferHub> create() { return std::shared_ptr<BufferHub>(new BufferHub); }

    Subscription subscribe(Handler handler);
    void deliver(const AudioBuffer& buffer);

private:
    BufferHub() = default;
    void remove(int id);

    std::mutex m_mutex;
    std::map<int, Handler> m_handlers;
    int m_nextId = 1;
};

} // namespace pm
