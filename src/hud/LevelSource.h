#pragma once

#include <functional>
#include <utility>

namespace pm {

// Ends a subscription when reset or destroyed. Move-only.
class LevelSubscription {
public:
    LevelSubscription() = default;
    explicit LevelSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    ~LevelSubscription() { reset(); }
    LevelSubscription(LevelSubscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    LevelSubscription& operator=(LevelSubscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    LevelSubscription(const LevelSubscription&) = delete;
    LevelSubscription& operator=(const LevelSubscription&) = delete;

    void reset()
    {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }
    explicit operator bool() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// The live input level of the microphone, 0...1, as the speech engine meters
// it. Values may arrive on any thread; after the subscription has been reset
// the source calls the sink no more.
class LevelSource {
public:
    virtual ~LevelSource() = default;
    virtual LevelSubscription subscribeLevels(std::function<void(float)> sink) = 0;
};

} // namespace pm
