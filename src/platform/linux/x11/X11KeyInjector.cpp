/*
 * Posts key presses and releases through the X server's XTest extension, on a connection each
 * injector opens for itself. Methods that talk to the server first ask usable(), which also puts a
 * lost connection into m_reason. press() and release() only issue requests; flush() waits until
 * the server has handled them. Alongside, the process-wide held-key counts rise at a press and
 * fall once a flush has confirmed the release, so that a crash in between can still let the keys
 * go.
 */
#include "platform/linux/x11/X11KeyInjector.h"

#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11HeldKeys.h"
#include "platform/linux/x11/Xlib.h"

#include <vector>

namespace pm::x11 {
namespace {

constexpr int evdevOffset = 8; // X keycode = evdev code + 8 (the evdev keycodes of XKB)

class XTestKeyInjector final : public KeyInjector {
public:
    XTestKeyInjector()
    {
        m_connection = Connection::open(&m_reason);
        if (!m_connection)
            return;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_connection->display(), &event, &error, &major, &minor)) {
            m_reason = QStringLiteral("The X server has no XTest extension, so key events cannot be posted");
            // Without a connection usable() stays false, and m_reason keeps the text just set.
            m_connection.reset();
            return;
        }
        XDisplayKeycodes(m_connection->display(), &m_minKeycode, &m_maxKeycode);
        takeOverXTestKeyboard(*m_connection);
    }

    ~XTestKeyInjector() override
    {
        // The held-key counts outlive this object, so releases that no flush confirmed are settled
        // here. A key pressed without a release() stays counted.
        for (int code : m_unconfirmed)
            noteKeyHeld(code, false);
        m_unconfirmed.clear();
    }

    bool canPostEvents() override { return usable(); }

    QString unavailableReason() override { return usable() ? QString() : m_reason; }

    QString unavailableBrief() override { return usable() ? QString() : QStringLiteral("The X server takes no keys"); }

    QString way() override { return QStringLiteral("the X server's XTest extension"); }

    // The keyboard mapping is asked of the server each time rather than
    // through Xlib's keyboard calls: those work on a cached XKB map that a
    // server gone in the middle of its refresh leaves freed (a crash), where
    // a plain request just fails.
    Result<int> codeForKeysym(const QString& name) override
    {
        if (!usable())
            return Result<int>::failure(m_reason);
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        if (sym == NoSymbol)
            return Result<int>::failure(QStringLiteral("Unknown key name \"%1\"").arg(name));
        const int count = m_maxKeycode - m_minKeycode + 1;
        int perKey = 0;
        KeySym* map = XGetKeyboardMapping(m_connection->display(), KeyCode(m_minKeycode), count, &perKey);
        // A null map can also mean that this very request found the server gone; usable() then
        // updates m_reason before it is returned.
        if (!map)
            return Result<int>::failure(usable() ? QStringLiteral("The keyboard mapping cannot be read") : m_reason);
        // Level by level over all keys, as XKeysymToKeycode looks.
        int code = 0;
        // A match on level 0 of a later key beats one on level 1 of an earlier key. With a lowest
        // keycode of 8, a match at k = 30 is keycode 38 and is returned as evdev code 30.
        for (int level = 0; level < perKey && code == 0; ++level) {
            for (int k = 0; k < count && code == 0; ++k) {
                if (map[k * perKey + level] == sym)
                    code = m_minKeycode + k;
            }
        }
        XFree(map);
        if (code == 0)
            return Result<int>::failure(QStringLiteral("No key types \"%1\" on this keyboard layout").arg(name));
        return code - evdevOffset;
    }

    Status checkCode(int evdevCode) override
    {
        if (!usable())
            return failed(m_reason);
        const int keycode = evdevCode + evdevOffset;
        // This also keeps the eight-bit KeyCode() below from wrapping: evdev 300 gives 308, which
        // would turn into keycode 52.
        if (keycode < m_minKeycode || keycode > m_maxKeycode)
            return failed(QStringLiteral("Key %1 is outside this keyboard's range").arg(evdevCode));
        int perKey = 0;
        KeySym* map = XGetKeyboardMapping(m_connection->display(), KeyCode(keycode), 1, &perKey);
        // Only the key's first level is looked at; a symbol on a higher level alone does not
        // count.
        const bool hasSymbol = map && perKey > 0 && map[0] != NoSymbol;
        if (map)
            XFree(map);
        // Asked again before the symbol is judged, so that a connection lost during the request is
        // not reported as a key without a symbol.
        if (!usable())
            return failed(m_reason);
        if (!hasSymbol)
            return failed(QStringLiteral("Key %1 has no symbol on this keyboard layout").arg(evdevCode));
        return succeeded();
    }

    Status press(int evdevCode) override
    {
        Status s = fake(evdevCode, x11::xlibTrue);
        // Counted once Xlib has taken the request, without waiting for the server, so a crash
        // before the next flush already finds the key.
        if (s)
            noteKeyHeld(evdevCode + evdevOffset, true);
        return s;
    }

    // Counted as held until a flush has delivered the release: a crash in
    // between still releases the key.
    Status release(int evdevCode) override
    {
        Status s = fake(evdevCode, x11::xlibFalse);
        if (s)
            m_unconfirmed.push_back(evdevCode + evdevOffset);
        return s;
    }

    Status flush() override
    {
        if (!usable())
            return failed(m_reason);
        ErrorTrap trap(*m_connection);
        const QString error = trap.sync();
        // An X error does not keep releases pending, as the round trip shows the server has
        // handled them. After a lost connection they stay listed until the destructor.
        if (!m_connection->lost()) {
            for (int code : m_unconfirmed)
                noteKeyHeld(code, false);
            m_unconfirmed.clear();
        }
        return error.isEmpty() ? succeeded() : failed(error);
    }

    // The server's own key state, as the next key event will find it.
    Result<bool> isDown(int evdevCode) override
    {
        if (!usable())
            return Result<bool>::failure(m_reason);
        const int keycode = evdevCode + evdevOffset;
        // Keycodes outside the server's range read as up, which also keeps the index below within
        // the 32 bytes.
        if (keycode < m_minKeycode || keycode > m_maxKeycode)
            return false;
        char keys[32] = {};
        XQueryKeymap(m_connection->display(), keys);
        // If the connection went during the query, the array holds no answer to read.
        if (!usable())
            return Result<bool>::failure(m_reason);
        // One bit per keycode: evdev 30 is keycode 38, found in byte 4, bit 6.
        return ((static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1) != 0;
    }

private:
    bool usable() const
    {
        // Overwrites the reason only when a connection existed and was lost, so a failure from the
        // constructor keeps its own text.
        if (m_connection && m_connection->lost())
            m_reason = QStringLiteral("The connection to the X server was lost");
        return m_connection && !m_connection->lost();
    }

    Status fake(int evdevCode, int down)
    {
        if (!usable())
            return failed(m_reason);
        // Success means only that the request was issued; an error from the server shows up in
        // flush().
        if (!XTestFakeKeyEvent(m_connection->display(), unsigned(evdevCode + evdevOffset), down, CurrentTime))
            return failed(QStringLiteral("XTest refused key %1").arg(evdevCode));
        return succeeded();
    }

    std::unique_ptr<Connection> m_connection;
    mutable QString m_reason;
    int m_minKeycode = 8;
    int m_maxKeycode = 255;
    std::vector<int> m_unconfirmed; // released, the release not yet delivered
};

} // namespace

// Returns an injector even when the display could not be used; canPostEvents() tells.
std::unique_ptr<KeyInjector> makeXTestKeyInjector() { return std::make_unique<XTestKeyInjector>(); }

std::unique_ptr<KeyInjector> openXTestKeyInjector(QString& why)
{
    std::unique_ptr<KeyInjector> xtest = makeXTestKeyInjector();
    if (xtest->canPostEvents())
        return xtest;
    // The text is copied out before the unusable injector is destroyed on return; on success `why`
    // is left untouched.
    why = xtest->unavailableReason();
    return nullptr;
}

} // namespace pm::x11
