#pragma once

#include "platform/linux/x11/Xlib.h"

#include <chrono>
#include <ostream>
#include <vector>

namespace pm::test {

// A test X client that records every key event the server delivers, from
// every client and device (XRecord), with the modifier state the server saw.
class KeyRecorder {
public:
    struct Event {
        bool press = false;
        int keycode = 0;
        unsigned state = 0; // modifier mask before the event
        std::chrono::steady_clock::time_point seen;
        friend bool operator==(const Event& a, const Event& b)
        {
            return a.press == b.press && a.keycode == b.keycode && a.state == b.state;
        }
        friend void PrintTo(const Event& e, std::ostream* os)
        {
            *os << (e.press ? "press " : "release ") << e.keycode << " state 0x" << std::hex << e.state << std::dec;
        }
    };

    KeyRecorder();
    ~KeyRecorder();
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // Recording has started (XRecord is there and answered).
    bool ok() const { return m_started; }

    // Events recorded so far after waiting until `count` have come or the
    // time is up; a wait for more than will come ends at the time-out.
    std::vector<Event> waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Reads what is there now without waiting long.
    std::vector<Event> drain() { return waitFor(std::size_t(-1), std::chrono::milliseconds(50)); }
    void clear() { m_events.clear(); }

    // The keysym at level 0 (no modifier) of a keycode.
    unsigned long keysymOf(int keycode) const;
    // The keycode that types a keysym name on this display, 0 when none.
    int keycodeOf(const char* keysymName) const;
    // Keycodes the server holds down now (XQueryKeymap).
    std::vector<int> keysDown() const;

private:
    static void onData(XPointer self, XRecordInterceptData* data);
    bool pump(std::chrono::milliseconds timeout);

    Display* m_control = nullptr;
    Display* m_data = nullptr;
    unsigned long m_context = 0;
    bool m_started = false;
    std::vector<Event> m_events;
};

} // namespace pm::test
