/*
 * Turns one key combination into passive grabs on the root window and reports its presses through
 * pressed(). set() gives up the old grab, connects to the display if needed, translates key and
 * modifiers, and grabs the key once per lock state. After that the socket notifier, or a queued
 * call following a grab, runs readEvents(), which drains Xlib's queue into handleKey(). The two
 * halves share m_grab: while it is empty, handleKey() ignores what arrives.
 */
#include "platform/linux/x11/X11HotKeyGrabber.h"

#include "platform/linux/x11/X11Connection.h"

#include <QSocketNotifier>
#include <QTimer>

namespace pm {

namespace {

// Which ModN bit carries a keysym in the server's modifier map; `fallback`
// when no modifier carries it.
unsigned maskOf(Display* d, std::initializer_list<KeySym> keysyms, unsigned fallback)
{
    // The map holds eight rows of max_keypermod keycodes, and row n stands for modifier bit 1 <<
    // n; a Num Lock key found in row 4 gives 0x10, which is Mod2Mask. Code 0 marks an unfilled
    // slot. The lowest row with a match wins.
    XModifierKeymap* map = XGetModifierMapping(d);
    if (!map)
        return fallback;
    unsigned found = 0;
    for (int mod = 0; mod < 8 && !found; ++mod) {
        for (int k = 0; k < map->max_keypermod && !found; ++k) {
            const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
            if (code == 0)
                continue;
            for (KeySym sym : keysyms)
                if (XkbKeycodeToKeysym(d, code, 0, 0) == sym)
                    found = 1u << mod;
        }
    }
    XFreeModifiermap(map);
    return found ? found : fallback;
}

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber(EvdevForKey evdevForKey, QObject* parent)
    : HotKeyGrabber(parent)
    , m_evdevForKey(std::move(evdevForKey))
{
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    // ungrab() still needs m_x. The notifier goes here because, left to its QObject parent, it
    // would be deleted only after m_x, whose socket it watches.
    ungrab();
    delete m_notifier;
}

Status X11HotKeyGrabber::connectDisplay()
{
    if (m_x && !m_x->lost())
        return succeeded();
    // As in the destructor, the notifier goes before the assignment below replaces the connection
    // it watches.
    delete m_notifier;
    m_notifier = nullptr;
    QString why;
    m_x = x11::Connection::open(&why);
    if (!m_x)
        return failed(QStringLiteral("Global shortcuts need an X11 session: %1").arg(why));
    Display* d = m_x->display();
    // Held keys then repeat as presses alone, which handleKey() ignores.
    int supported = 0;
    XkbSetDetectableAutoRepeat(d, x11::xlibTrue, &supported);
    m_detectableRepeat = supported != 0;
    // A grab matches one exact modifier state, hence four masks. With Num Lock on Mod2 they are 0,
    // 0x02, 0x10 and 0x12, and m_ignoredMask is 0x12.
    const unsigned numLock = maskOf(d, {XK_Num_Lock}, Mod2Mask);
    m_lockMasks[0] = 0;
    m_lockMasks[1] = LockMask;
    m_lockMasks[2] = numLock;
    m_lockMasks[3] = LockMask | numLock;
    m_ignoredMask = LockMask | numLock;
    m_notifier = new QSocketNotifier(ConnectionNumber(d), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11HotKeyGrabber::readEvents);
    return succeeded();
}

Status X11HotKeyGrabber::set(std::optional<HotKey> hotKey)
{
    if (hotKey == m_hotKey && (m_grab || !hotKey))
        return succeeded();
    // The old combination is dropped before the new one is tried, so a failure below leaves
    // nothing grabbed and current() empty.
    ungrab();
    m_hotKey.reset();
    if (!hotKey)
        return succeeded();

    if (Status s = connectDisplay(); !s)
        return s;
    Display* d = m_x->display();
    const std::optional<int> evdev = m_evdevForKey(hotKey->carbonKeyCode);
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(d, &minKeycode, &maxKeycode);
    // X keycodes lie 8 above evdev codes: evdev 30 is keycode 38.
    if (!evdev || *evdev + 8 < minKeycode || *evdev + 8 > maxKeycode)
        return failed(QStringLiteral("The shortcut %1 uses a key this keyboard does not have").arg(hotKey->describe()));

    unsigned modifiers = 0;
    if (hotKey->carbonModifiers & HotKey::controlFlag)
        modifiers |= ControlMask;
    if (hotKey->carbonModifiers & HotKey::shiftFlag)
        modifiers |= ShiftMask;
    // Control and Shift have fixed bits, but Alt and Super sit on whichever ModN the server's map
    // gives them.
    if (hotKey->carbonModifiers & HotKey::optionFlag)
        modifiers |= maskOf(d, {XK_Alt_L, XK_Alt_R, XK_Meta_L}, Mod1Mask);
    if (hotKey->carbonModifiers & HotKey::commandFlag)
        modifiers |= maskOf(d, {XK_Super_L, XK_Super_R}, Mod4Mask);

    const Grab grab{*evdev + 8, modifiers};
    {
        x11::ErrorTrap trap(*m_x);
        for (unsigned lock : m_lockMasks)
            XGrabKey(d, grab.keycode, grab.modifiers | lock, m_x->root(), x11::xlibFalse, GrabModeAsync, GrabModeAsync);
        if (const QString error = trap.sync(); !error.isEmpty()) {
            // One refused lock state fails the whole combination, though the other grabs may have
            // been granted, so all four are undone.
            for (unsigned lock : m_lockMasks)
                XUngrabKey(d, grab.keycode, grab.modifiers | lock, m_x->root());
            XSync(d, x11::xlibFalse);
            return failed(
                QStringLiteral("The shortcut %1 is taken by another program (%2)").arg(hotKey->describe(), error));
        }
    }
    m_grab = grab;
    m_hotKey = hotKey;
    m_down = false;
    // XSync may have queued events that the socket will not announce again.
    QTimer::singleShot(0, this, &X11HotKeyGrabber::readEvents);
    return succeeded();
}

void X11HotKeyGrabber::ungrab()
{
    // The server drops a client's grabs with its connection, so only the local record needs
    // clearing.
    if (!m_grab || !m_x || m_x->lost()) {
        m_grab.reset();
        return;
    }
    x11::ErrorTrap trap(*m_x);
    for (unsigned lock : m_lockMasks)
        XUngrabKey(m_x->display(), m_grab->keycode, m_grab->modifiers | lock, m_x->root());
    trap.sync();
    m_grab.reset();
    m_down = false;
}

void X11HotKeyGrabber::readEvents()
{
    if (!m_x || m_x->lost())
        return;
    Display* d = m_x->display();
    // Runs until the queue is empty, as the notifier announces new socket data, not events Xlib
    // has already read.
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        // Without detectable repeat a held key arrives as release-press pairs
        // with one time stamp: such a pair is the same press going on.
        if (!m_detectableRepeat && e.type == x11::keyReleaseEvent && XEventsQueued(d, QueuedAfterReading) > 0) {
            XEvent next;
            // XPeekEvent() blocks on an empty queue, hence the XEventsQueued() test above.
            // Dropping both halves of the pair leaves m_down set.
            XPeekEvent(d, &next);
            if (next.type == x11::keyPressEvent && next.xkey.keycode == e.xkey.keycode
                && next.xkey.time == e.xkey.time) {
                XNextEvent(d, &next);
                continue;
            }
        }
        if (e.type == x11::keyPressEvent || e.type == x11::keyReleaseEvent)
            handleKey(e.type == x11::keyPressEvent, static_cast<int>(e.xkey.keycode), e.xkey.state);
    }
    // A closed socket stays readable, so the notifier would keep firing.
    if (m_x->lost() && m_notifier)
        m_notifier->setEnabled(false);
}

void X11HotKeyGrabber::handleKey(bool press, int keycode, unsigned state)
{
    if (!m_grab || keycode != m_grab->keycode)
        return;
    // A release counts whatever the modifiers are, since they may be let go before the key.
    if (!press) {
        m_down = false;
        return;
    }
    // 0xFF keeps the eight modifier bits and drops pointer buttons. Control with Num Lock on Mod2
    // arrives as 0x14; without the ignored 0x12 that leaves 0x04, ControlMask.
    if (m_down || (state & ~m_ignoredMask & 0xFF) != m_grab->modifiers)
        return;
    m_down = true;
    emit pressed();
}

} // namespace pm
