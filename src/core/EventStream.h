#pragma once

#include <QMetaObject>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pm {

// An unbounded queue of events that must each be handled once (recognised
// text, match events, hold-back notices). It is single-consumer: exactly one
// party takes the items, either by polling (tryTake/takeAll) or by setting a
// consumer, never both and never two consumers. It is not a broadcast signal.
//
// push() may be called from any thread. A consumer is called on the thread of
// its context object, one item per queued invocation and in push order, and
// never re-entered: an item pushed while the consumer runs (also by the
// consumer itself, or inside a nested event loop) is delivered after it
// returns. When the context object is destroyed the consumer is dropped and
// later items stay queued. Set and clear the consumer on the context's thread.
template <typename T>
class EventStream {
public:
    using Consumer = std::function<void(T)>;

    EventStream() : m_state(std::make_shared<State>()) {}
    ~EventStream() { setConsumer(nullptr, {}); }
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    void push(T item)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->queue.push_back(std::move(item));
        scheduleLocked(m_state);
    }

    std::optional<T> tryTake()
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->queue.empty())
            return std::nullopt;
        T item = std::move(m_state->queue.front());
        m_state->queue.pop_front();
        return item;
    }

    std::vector<T> takeAll()
    {
        std::lock_guard lock(m_state->mutex);
        std::vector<T> items(
            std::make_move_iterator(m_state->queue.begin()), std::make_move_iterator(m_state->queue.end()));
        m_state->queue.clear();
        return items;
    }

    bool empty() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->queue.empty();
    }

    std::size_t size() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->queue.size();
    }

    // Replaces the consumer; a null context or an empty function clears it.
    // Items already queued are delivered to the new consumer.
    void setConsumer(QObject* context, Consumer consumer)
    {
        std::lock_guard lock(m_state->mutex);
        resetConsumerLocked(*m_state);
        QObject::disconnect(m_state->contextWatch);
        if (!context || !consumer)
            return;
        m_state->context = context;
        m_state->consumer = std::move(consumer);
        // The context may live on another thread than the pusher, so its end
        // is noted under the mutex rather than read from a QPointer.
        std::weak_ptr<State> weak = m_state;
        m_state->contextWatch = QObject::connect(context, &QObject::destroyed, [weak] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                resetConsumerLocked(*state);
            }
        });
        scheduleLocked(m_state);
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::deque<T> queue;
        QObject* context = nullptr;
        Consumer consumer;
        QMetaObject::Connection contextWatch;
        bool scheduled = false;
        bool delivering = false;
        // Bumped with every consumer change, so that an invocation queued for
        // an earlier consumer (or a destroyed context) does nothing.
        std::uint64_t generation = 0;
    };

    static void resetConsumerLocked(State& state)
    {
        state.context = nullptr;
        state.consumer = {};
        state.scheduled = false;
        ++state.generation;
    }

    static void scheduleLocked(const std::shared_ptr<State>& state)
    {
        if (state->scheduled || state->delivering || !state->context || !state->consumer || state->queue.empty())
            return;
        state->scheduled = true;
        std::weak_ptr<State> weak = state;
        const std::uint64_t generation = state->generation;
        QMetaObject::invokeMethod(
            state->context, [weak, generation] { deliverOne(weak, generation); }, Qt::QueuedConnection);
    }

    static void deliverOne(const std::weak_ptr<State>& weak, std::uint64_t generation)
    {
        auto state = weak.lock();
        if (!state)
            return;
        std::unique_lock lock(state->mutex);
        if (generation != state->generation)
            return;
        state->scheduled = false;
        if (state->delivering || !state->consumer || state->queue.empty())
            return;
        T item = std::move(state->queue.front());
        state->queue.pop_front();
        // A copy, so the consumer may replace itself while it runs.
        Consumer consumer = state->consumer;
        state->delivering = true;
        lock.unlock();
        consumer(std::move(item));
        lock.lock();
        state->delivering = false;
        scheduleLocked(state);
    }

    std::shared_ptr<State> m_state;
};

} // namespace pm
