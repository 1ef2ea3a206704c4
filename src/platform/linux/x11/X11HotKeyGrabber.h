#pragma once

#include "platform/HotKeyGrabber.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace pm {

namespace x11 {
class Connection;
}

// One system-wide key combination on X11: XGrabKey on the root window, once
// for each state of the lock keys (none, CapsLock, NumLock, both) so that it
// works whatever lights are on. Key events are read on the main thread from
// the X connection's socket. Holding the keys down fires once; the next
// press after a release fires again.
class X11HotKeyGrabber final : public HotKeyGrabber {
    Q_OBJECT
public:
    // The evdev code of the key at a stored key code's place; none for a key
    // this host has no code for. The stored codes are the other platform's,
    // so the caller brings the table.
    using EvdevForKey = std::function<std::optional<int>(std::uint16_t keyCode)>;

    explicit X11HotKeyGrabber(EvdevForKey evdevForKey, QObject* parent = nullptr);
    ~X11HotKeyGrabber() override;
    X11HotKeyGrabber(const X11HotKeyGrabber&) = delete;
    X11HotKeyGrabber& operator=(const X11HotKeyGrabber&) = delete;

    // Grabs `hotKey` in place of the current one; none releases it. Setting
    // the combination already grabbed changes nothing. Fails naming why:
    // no X display, a key this keyboard lacks, a combination another program
    // holds (then nothing stays grabbed).
    Status set(std::optional<HotKey> hotKey) override;
    std::optional<HotKey> current() const override { return m_hotKey; }
    QString registration() const override
    {
        return m_hotKey ? QStringLiteral("Registered with the X server.") : QString();
    }

private:
    struct Grab {
        int keycode = 0;
        unsigned modifiers = 0;
    };
    Status connectDisplay();
    void ungrab();
    void readEvents();
    void handleKey(bool press, int keycode, unsigned state);

    EvdevForKey m_evdevForKey;
    std::unique_ptr<x11::Connection> m_x;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<HotKey> m_hotKey;
    std::optional<Grab> m_grab;
    unsigned m_lockMasks[4] = {};
    unsigned m_ignoredMask = 0;
    bool m_down = false;
    bool m_detectableRepeat = false;
};

} // namespace pm
