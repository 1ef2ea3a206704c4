#include "platform/linux/x11/X11KeyInjector.h"

#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/Xlib.h"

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
            m_connection.reset();
            return;
        }
        XDisplayKeycodes(m_connection->display(), &m_minKeycode, &m_maxKeycode);
    }

    bool canPostEvents() override { return usable(); }

    QString unavailableReason() override { return usable() ? QString() : m_reason; }

    Result<int> codeForKeysym(const QString& name) override
    {
        if (!usable())
            return Result<int>::failure(m_reason);
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        if (sym == NoSymbol)
            return Result<int>::failure(QStringLiteral("Unknown key name \"%1\"").arg(name));
        const KeyCode code = XKeysymToKeycode(m_connection->display(), sym);
        if (code == 0)
            return Result<int>::failure(QStringLiteral("No key types \"%1\" on this keyboard layout").arg(name));
        return int(code) - evdevOffset;
    }

    Status checkCode(int evdevCode) override
    {
        if (!usable())
            return failed(m_reason);
        const int keycode = evdevCode + evdevOffset;
        if (keycode < m_minKeycode || keycode > m_maxKeycode)
            return failed(QStringLiteral("Key %1 is outside this keyboard's range").arg(evdevCode));
        if (XkbKeycodeToKeysym(m_connection->display(), KeyCode(keycode), 0, 0) == NoSymbol)
            return failed(QStringLiteral("Key %1 has no symbol on this keyboard layout").arg(evdevCode));
        return succeeded();
    }

    Status press(int evdevCode) override { return fake(evdevCode, x11::xlibTrue); }
    Status release(int evdevCode) override { return fake(evdevCode, x11::xlibFalse); }

    Status flush() override
    {
        if (!usable())
            return failed(m_reason);
        ErrorTrap trap(*m_connection);
        const QString error = trap.sync();
        return error.isEmpty() ? succeeded() : failed(error);
    }

private:
    bool usable() const
    {
        if (m_connection && m_connection->lost())
            m_reason = QStringLiteral("The connection to the X server was lost");
        return m_connection && !m_connection->lost();
    }

    Status fake(int evdevCode, int down)
    {
        if (!usable())
            return failed(m_reason);
        if (!XTestFakeKeyEvent(m_connection->display(), unsigned(evdevCode + evdevOffset), down, CurrentTime))
            return failed(QStringLiteral("XTest refused key %1").arg(evdevCode));
        return succeeded();
    }

    std::unique_ptr<Connection> m_connection;
    mutable QString m_reason;
    int m_minKeycode = 8;
    int m_maxKeycode = 255;
};

} // namespace

std::unique_ptr<KeyInjector> makeXTestKeyInjector() { return std::make_unique<XTestKeyInjector>(); }

} // namespace pm::x11
