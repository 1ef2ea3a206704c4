/*
 * Sends key presses to a Wayland compositor in two ways, through the virtual keyboard protocol or
 * through KWin's fake input. Each open function builds an injector, connects it, collects the
 * compositor's globals in a round trip and creates the protocol object, and gives back null with a
 * reason if a step fails. After that, press() and release() pass through the shared send(), which
 * checks the code, calls the subclass's sendKey() and flushes the connection. The two differ in
 * who tracks modifiers: the virtual keyboard reports them itself, KWin derives them from the keys.
 */
#include "platform/linux/wayland/WaylandKeyboard.h"

#include "fake-input-client-protocol.h"
#include "platform/linux/wayland/XkbKeymap.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace pm::wayland {
namespace {

// An empty name becomes a null pointer, which makes libwayland pick the session's display itself.
// The temporary byte array lives until the call returns, so the pointer into it stays valid.
wl_display* connectToDisplay(const QString& display)
{
    return wl_display_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData());
}

// Filled by onSeatGlobal() during the round trip in connect(); a member still null afterwards was
// not offered.
struct SeatGlobals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

// Keeps the first seat and the first manager and ignores later ones. Both are bound at version 1,
// which every compositor offering them supports.
void onSeatGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* g = static_cast<SeatGlobals*>(data);
    if (!g->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!g->manager && std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

// libwayland calls through each listener entry without a null check of its own use, so even an
// ignored event needs a function.
void onSeatGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener seatRegistryListener{&onSeatGlobal, &onSeatGlobalRemove};

// Milliseconds for the key events' timestamps: 5 s and 250000000 ns give 5250. The cast keeps the
// low 32 bits, so the value wraps after about 49.7 days.
uint32_t nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// Gives an empty string while the connection has no error. EPROTO means the compositor rejected a
// request, and then the interface and code tell which rule was broken; other values are ordinary
// errno codes.
QString displayError(wl_display* display)
{
    const int error = wl_display_get_error(display);
    if (error == 0)
        return {};
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        return QStringLiteral("The compositor refused our keys (%1 error %2)")
            .arg(QString::fromLatin1(interface ? interface->name : "protocol"))
            .arg(code);
    }
    return QStringLiteral("The connection to the Wayland compositor failed: %1")
        .arg(QString::fromLocal8Bit(strerror(error)));
}

// What the Wayland ways of keys share: a connection of their own to the
// compositor, the session's keymap for key names and codes, and a round trip
// as the flush.
class CompositorKeys : public KeyInjector {
public:
    ~CompositorKeys() override
    {
        if (m_registry)
            wl_registry_destroy(m_registry);
        if (m_display) {
            wl_display_flush(m_display);
            wl_display_disconnect(m_display);
        }
    }

    // An error on a wl_display is permanent, so once this turns false it stays false for this
    // object; a new injector has to be opened.
    bool canPostEvents() override { return m_display && wl_display_get_error(m_display) == 0; }

    QString unavailableReason() override
    {
        return canPostEvents() ? QString() : displayError(m_display) + QStringLiteral("; start Parlomatic again.");
    }

    QString unavailableBrief() override
    {
        return canPostEvents() ? QString() : QStringLiteral("Keyboard lost: restart Parlomatic");
    }

    Result<int> codeForKeysym(const QString& name) override { return m_keymap.codeForKeysym(name); }

    // The connection is checked before the code, so a lost compositor is reported as such and not
    // as a bad key.
    Status checkCode(int evdevCode) override
    {
        if (!canPostEvents())
            return failed(unavailableReason());
        return m_keymap.checkCode(evdevCode);
    }

    Status press(int evdevCode) override { return send(evdevCode, true); }
    Status release(int evdevCode) override { return send(evdevCode, false); }

    // A round trip: the compositor has handled every key when it answers.
    Status flush() override
    {
        if (!canPostEvents())
            return failed(unavailableReason());
        if (wl_display_roundtrip(m_display) < 0)
            return failed(displayError(m_display));
        return succeeded();
    }

protected:
    // Connects and hands the compositor's globals to `listener`; false with
    // `why` when that fails.
    bool connect(const QString& display, const wl_registry_listener* listener, void* data, QString& why)
    {
        m_display = connectToDisplay(display);
        if (!m_display) {
            why = QStringLiteral("no Wayland compositor answers");
            return false;
        }
        m_registry = wl_display_get_registry(m_display);
        // The listener runs only while events are dispatched, so the round trip below is what
        // fills `data`. When it returns, every global present at connect time has been announced.
        wl_registry_add_listener(m_registry, listener, data);
        return roundtrip(why);
    }

    bool roundtrip(QString& why)
    {
        if (wl_display_roundtrip(m_display) >= 0)
            return true;
        why = displayError(m_display);
        return false;
    }

    // One key, already checked, on its way to the compositor.
    virtual void sendKey(int evdevCode, bool down) = 0;

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    // Maps key names to evdev codes and checks codes for both subclasses; the virtual keyboard
    // also hands it to the compositor.
    XkbKeymap m_keymap;

private:
    // The one path for press and release: sendKey() only sees codes that passed checkCode() on a
    // working connection.
    Status send(int evdevCode, bool down)
    {
        if (Status s = checkCode(evdevCode); !s)
            return s;
        sendKey(evdevCode, down);
        // EAGAIN means the socket is full for now: the request stays in libwayland's buffer and
        // goes out with a later flush, so it does not count as a failure.
        if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
            return failed(QStringLiteral("Sending key %1 to the compositor failed: %2")
                              .arg(evdevCode)
                              .arg(QString::fromLocal8Bit(strerror(errno))));
        }
        return succeeded();
    }
};

// A keyboard of our own on the compositor's seat, with the keymap we give it. m_state follows the
// keys sent so far, because the modifiers have to be reported along with them.
class VirtualKeyboard final : public CompositorKeys {
public:
    // These objects belong to the connection, so they go first; the base destructor then flushes
    // the destroy requests and disconnects.
    ~VirtualKeyboard() override
    {
        if (m_keyboard)
            zwp_virtual_keyboard_v1_destroy(m_keyboard);
        if (m_manager)
            zwp_virtual_keyboard_manager_v1_destroy(m_manager);
        if (m_seat)
            wl_seat_destroy(m_seat);
        if (m_state)
            xkb_state_unref(m_state);
    }

    // Connects, finds the manager and makes the keyboard with its keymap;
    // false with `why` when any of it fails.
    bool open(const QString& display, QString& why)
    {
        SeatGlobals globals;
        if (!connect(display, &seatRegistryListener, &globals, why))
            return false;
        m_seat = globals.seat;
        m_manager = globals.manager;
        if (!m_manager) {
            why = QStringLiteral("the compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1)");
            return false;
        }
        if (!m_seat) {
            why = QStringLiteral("the compositor has no seat");
            return false;
        }
        // Starts with no key held and no modifier set, matching a keyboard that has just been
        // created.
        m_state = m_keymap.keymap() ? xkb_state_new(m_keymap.keymap()) : nullptr;
        if (!m_state) {
            why = QStringLiteral("no XKB keymap could be made (is xkb-data installed?)");
            return false;
        }
        // The keymap has to go out before the first key; the protocol treats a key without one as
        // an error.
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager, m_seat);
        if (Status s = sendKeymap(); !s) {
            why = s.error();
            return false;
        }
        // Creating the keyboard and setting its keymap have no reply. A refusal arrives as a
        // protocol error, which this round trip brings to light before the keyboard is handed out.
        return roundtrip(why);
    }

    QString way() override { return QStringLiteral("the compositor's virtual keyboard (Wayland)"); }

private:
    // Writes the keymap as text into an anonymous memory file and passes its descriptor, since the
    // protocol takes a file to map and not a string.
    Status sendKeymap()
    {
        char* text = xkb_keymap_get_as_string(m_keymap.keymap(), XKB_KEYMAP_FORMAT_TEXT_V1);
        if (!text)
            return failed(QStringLiteral("the XKB keymap could not be written out"));
        // The terminating NUL counts too, as the compositor reads the mapped file as a C string.
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("parlomatic-keymap", MFD_CLOEXEC);
        bool ok = fd >= 0;
        // write() may take only part of the text, so the loop goes on from `done`; a failed
        // memfd_create skips it entirely.
        for (size_t done = 0; ok && done < size;) {
            const ssize_t n = ::write(fd, text + done, size - done);
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
        std::free(text);
        if (!ok) {
            const QString why = QString::fromLocal8Bit(strerror(errno));
            if (fd >= 0)
                ::close(fd);
            return failed(QStringLiteral("the keymap could not be handed over: %1").arg(why));
        }
        // The request carries a duplicate of the descriptor.
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
        ::close(fd);
        return succeeded();
    }

    // The compositor takes the modifier state from us, not from the keys: it
    // is sent after each key that changes it.
    void sendKey(int evdevCode, bool down) override
    {
        // The XKB state counts keycodes from evdevOffset up, while the request takes the plain
        // evdev code: left Shift is 42 + evdevOffset for the state and 42 on the wire.
        const auto key = static_cast<xkb_keycode_t>(evdevCode + evdevOffset);
        const xkb_state_component changed = xkb_state_update_key(m_state, key, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), static_cast<uint32_t>(evdevCode),
            down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        // A letter key normally changes nothing here and sends one event. Pressing Shift changes
        // the depressed modifiers, so the full state follows, and its release sends it again with
        // Shift cleared.
        if (changed != 0) {
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
                xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
                xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
        }
    }

    wl_seat* m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_manager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    xkb_state* m_state = nullptr;
};

// KWin's fake input: evdev codes that KWin passes through its own input, so
// it keeps the modifiers from the keys themselves, and its shortcuts see them.
class KWinFakeInput final : public CompositorKeys {
public:
    ~KWinFakeInput() override
    {
        if (m_input)
            org_kde_kwin_fake_input_destroy(m_input);
    }

    bool open(const QString& display, QString& why)
    {
        if (!connect(display, &listener, this, why))
            return false;
        // Still 0 after the round trip means the global was not announced, since versions of
        // globals start at 1.
        if (m_version == 0) {
            // KWin lists it only to a program whose desktop entry asks for it.
            why = QStringLiteral("the compositor offers no fake input (KWin gives it to a program whose installed "
                                 "desktop entry lists org_kde_kwin_fake_input in X-KDE-Wayland-Interfaces)");
            return false;
        }
        if (m_version < keyboardSince) {
            why = QStringLiteral("KWin's fake input has no keys in version %1").arg(m_version);
            return false;
        }
        // KWin is not sent this keymap, but codeForKeysym() and checkCode() cannot work without
        // it.
        if (!m_keymap.keymap()) {
            why = QStringLiteral("no XKB keymap could be made (is xkb-data installed?)");
            return false;
        }
        // Bound at exactly the version needed: if KWin offers 5, the object still speaks 4. Asking
        // for more than is offered would be a protocol error, hence the check above.
        m_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(m_registry, m_name, &org_kde_kwin_fake_input_interface, keyboardSince));
        // KWin grants it without asking the user.
        org_kde_kwin_fake_input_authenticate(
            m_input, "Parlomatic", "Types the keyboard shortcuts you speak into the focused window");
        return roundtrip(why);
    }

    QString way() override { return QStringLiteral("KWin's fake input (Wayland)"); }

private:
    static constexpr uint32_t keyboardSince = 4; // keyboard_key came with version 4

    // Only notes the global's name and version; open() binds it later, once it knows that the
    // version has keys.
    static void onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<KWinFakeInput*>(data);
        if (self->m_version == 0 && std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
            self->m_name = name;
            self->m_version = version;
        }
    }
    static void onGlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener listener{&onGlobal, &onGlobalRemove};

    void sendKey(int evdevCode, bool down) override
    {
        org_kde_kwin_fake_input_keyboard_key(m_input, static_cast<uint32_t>(evdevCode),
            down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    org_kde_kwin_fake_input* m_input = nullptr;
    // The registry's number for the global, meaningful only while m_version is not 0.
    uint32_t m_name = 0;
    uint32_t m_version = 0;
};

} // namespace

// Tests the connection alone: true says nothing about whether either way of sending keys is
// offered.
bool compositorAnswers(const QString& display)
{
    wl_display* d = connectToDisplay(display);
    if (!d)
        return false;
    wl_display_disconnect(d);
    return true;
}

// `why` is written only on failure. A keyboard that opened halfway is destroyed on return, and its
// destructor skips what was not created.
std::unique_ptr<KeyInjector> openVirtualKeyboard(QString& why, const QString& display)
{
    auto keyboard = std::make_unique<VirtualKeyboard>();
    if (!keyboard->open(display, why))
        return nullptr;
    return keyboard;
}

// Works like openVirtualKeyboard(), so a caller can try one after the other and keep the reason
// each gave.
std::unique_ptr<KeyInjector> openKWinFakeInput(QString& why, const QString& display)
{
    auto input = std::make_unique<KWinFakeInput>();
    if (!input->open(display, why))
        return nullptr;
    return input;
}

} // namespace pm::wayland
