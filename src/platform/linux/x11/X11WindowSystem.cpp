/*
 * Lists, activates, minimizes and closes windows and switches desktops by talking to an EWMH
 * window manager over one X connection, opened in the constructor and not reopened. State is read
 * from window properties through cardinals() and text(); most changes are requested by
 * clientMessage(), which sends an event to the root window for the window manager to act on.
 * Nearly every public call first passes available(), so a missing window manager or lost
 * connection becomes an error instead of a silent nothing.
 */
#include "platform/WindowSystem.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/Xlib.h"

#include <optional>

namespace pm {
namespace {

using x11::Connection;
using x11::ErrorTrap;
using x11::noneId;
using x11::success;

constexpr long sourcePager = 2; // EWMH source indication: a pager or tool acting for the user
constexpr long iconicState = 3; // ICCCM WM_STATE IconicState

class X11WindowSystem final : public WindowSystem {
public:
    X11WindowSystem() { m_connection = Connection::open(&m_reason); }

    Status available() override
    {
        if (!live())
            return failed(m_reason);
        // The root names a check window, and that window must name itself in the same property. A
        // root property left behind by a window manager that has ended fails the second test,
        // because its window is gone or no longer carries the property.
        const auto check = windowProperty(root(), "_NET_SUPPORTING_WM_CHECK");
        if (!check || *check == 0)
            return failed(QStringLiteral("No EWMH window manager is running on this desktop"));
        const auto self = windowProperty(*check, "_NET_SUPPORTING_WM_CHECK");
        if (!self || *self != *check)
            return failed(QStringLiteral("No EWMH window manager is running on this desktop"));
        return succeeded();
    }

    // Looks the hint up in the list the window manager publishes on the root. A missing list reads
    // as not supported.
    bool supports(const char* hint) override
    {
        if (!live())
            return false;
        const Atom wanted = atom(hint);
        for (unsigned long a : cardinals(root(), "_NET_SUPPORTED", XA_ATOM))
            if (a == wanted)
                return true;
        return false;
    }

    Result<std::vector<ClientWindow>> clientWindows() override
    {
        using R = Result<std::vector<ClientWindow>>;
        if (Status s = available(); !s)
            return R::failure(s.error());
        // The stacking list runs from the bottom window to the top one. The fallback list is in
        // the order the windows were mapped, so with it the position says nothing about what
        // covers what.
        std::vector<unsigned long> ids = cardinals(root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
        if (ids.empty())
            ids = cardinals(root(), "_NET_CLIENT_LIST", XA_WINDOW);
        std::vector<ClientWindow> out;
        out.reserve(ids.size());
        for (unsigned long id : ids)
            if (auto w = describe(id))
                out.push_back(std::move(*w));
        // On a lost connection the reads above just come back empty, so a short list would look
        // like a real one without this test.
        if (m_connection->lost())
            return R::failure(QStringLiteral("The connection to the X server was lost"));
        return out;
    }

    Result<WindowId> activeWindow() override
    {
        if (Status s = available(); !s)
            return Result<WindowId>::failure(s.error());
        // 0 stands both for no active window and for a property that is not set.
        return WindowId(windowProperty(root(), "_NET_ACTIVE_WINDOW").value_or(0));
    }

    Status activate(WindowId window) override
    {
        // The items are the source, the time and the requester's own active window, here none.
        return clientMessage(window, "_NET_ACTIVE_WINDOW", {sourcePager, CurrentTime, 0});
    }

    Status iconify(WindowId window) override
    {
        if (Status s = available(); !s)
            return s;
        ErrorTrap trap(*m_connection);
        // Sends the ICCCM WM_CHANGE_STATE request to the root; the window manager does the
        // minimizing.
        XIconifyWindow(display(), Window(window), DefaultScreen(display()));
        return result(trap.sync(), "Could not minimize the window");
    }

    Status close(WindowId window) override
    {
        // Here the time comes before the source, the reverse of _NET_ACTIVE_WINDOW.
        return clientMessage(window, "_NET_CLOSE_WINDOW", {CurrentTime, sourcePager});
    }

    Result<bool> showingDesktop() override
    {
        if (Status s = available(); !s)
            return Result<bool>::failure(s.error());
        const auto v = cardinals(root(), "_NET_SHOWING_DESKTOP", XA_CARDINAL);
        // A window manager that does not set the property counts as not showing the desktop.
        return !v.empty() && v.front() != 0;
    }

    Status setShowingDesktop(bool on) override { return clientMessage(root(), "_NET_SHOWING_DESKTOP", {on ? 1 : 0}); }

    Result<int> currentDesktop() override { return rootCardinal("_NET_CURRENT_DESKTOP"); }
    Result<int> desktopCount() override { return rootCardinal("_NET_NUMBER_OF_DESKTOPS"); }

    Status setCurrentDesktop(int index) override
    {
        return clientMessage(root(), "_NET_CURRENT_DESKTOP", {index, CurrentTime});
    }

private:
    // Keeps m_reason in step with the answer: it holds the text of the failed open, or is replaced
    // once the connection is lost.
    bool live()
    {
        if (m_connection && m_connection->lost()) {
            m_reason = QStringLiteral("The connection to the X server was lost");
            return false;
        }
        return m_connection != nullptr;
    }
    Display* display() const { return m_connection->display(); }
    Window root() const { return m_connection->root(); }
    Atom atom(const char* name) { return m_connection->atom(name); }

    static Status result(const QString& error, const char* what)
    {
        if (error.isEmpty())
            return succeeded();
        return failed(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), error));
    }

    // Whole property as 32-bit items (Xlib hands them out as longs).
    std::vector<unsigned long> cardinals(Window w, const char* name, Atom type)
    {
        std::vector<unsigned long> out;
        Atom actualType = noneId;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(*m_connection);
        // Asks for up to 1 << 16 items of 32 bits, 256 KiB.
        const int status = XGetWindowProperty(
            display(), w, atom(name), 0, 1L << 16, x11::xlibFalse, type, &actualType, &format, &count, &after, &data);
        // An absent property, another type and an X error such as a vanished window all end in an
        // empty vector, so callers cannot tell them apart.
        if (status == success && !trap.failed() && data && format == 32 && actualType == type) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            out.assign(items, items + count);
        }
        if (data)
            XFree(data);
        return out;
    }

    std::optional<unsigned long> windowProperty(Window w, const char* name)
    {
        // Window properties are taken as lists of which only the first item counts; an empty list
        // becomes nullopt.
        const auto v = cardinals(w, name, XA_WINDOW);
        if (v.empty())
            return std::nullopt;
        return v.front();
    }

    Result<int> rootCardinal(const char* name)
    {
        if (Status s = available(); !s)
            return Result<int>::failure(s.error());
        const auto v = cardinals(root(), name, XA_CARDINAL);
        if (v.empty())
            return Result<int>::failure(QStringLiteral("The window manager does not publish %1").arg(name));
        return int(v.front());
    }

    // Reads at most 1024 units of 4 bytes, so a title is cut at 4096 bytes. The type picks the
    // decoding: STRING is Latin-1 by the X conventions, anything else is read as UTF-8.
    QString text(Window w, const char* name, Atom type)
    {
        Atom actualType = noneId;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        QString out;
        ErrorTrap trap(*m_connection);
        if (XGetWindowProperty(
                display(), w, atom(name), 0, 1024, x11::xlibFalse, type, &actualType, &format, &count, &after, &data)
                == success
            && !trap.failed() && data && format == 8)
            out = type == XA_STRING ? QString::fromLatin1(reinterpret_cast<const char*>(data), int(count))
                                    : QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        if (data)
            XFree(data);
        return out;
    }

    // A window that disappears while it is being read is left out.
    std::optional<ClientWindow> describe(unsigned long id)
    {
        ClientWindow w;
        w.id = id;
        {
            // The block ends this trap before cardinals() and text() set up their own.
            ErrorTrap trap(*m_connection);
            XClassHint hint{};
            if (XGetClassHint(display(), id, &hint)) {
                w.instanceName = QString::fromLocal8Bit(hint.res_name);
                w.className = QString::fromLocal8Bit(hint.res_class);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            if (!trap.sync().isEmpty())
                return std::nullopt;
        }
        const auto pid = cardinals(id, "_NET_WM_PID", XA_CARDINAL);
        // 0 means the window does not state its process.
        w.pid = pid.empty() ? 0 : std::int64_t(pid.front());
        w.title = text(id, "_NET_WM_NAME", atom("UTF8_STRING"));
        // Older programs set only the Latin-1 WM_NAME.
        if (w.title.isEmpty())
            w.title = text(id, "WM_NAME", XA_STRING);
        // Minimized shows in either of two places: the EWMH state list or the ICCCM WM_STATE. One
        // is enough.
        const Atom hiddenAtom = atom("_NET_WM_STATE_HIDDEN");
        for (unsigned long a : cardinals(id, "_NET_WM_STATE", XA_ATOM))
            if (a == hiddenAtom)
                w.hidden = true;
        const auto wmState = cardinals(id, "WM_STATE", atom("WM_STATE"));
        if (!wmState.empty() && long(wmState.front()) == iconicState)
            w.hidden = true;
        const auto types = cardinals(id, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (!types.empty()) {
            // The list is in order of preference, and only its first entry is judged. Without the
            // property, ordinary keeps its default.
            const Atom t = types.front();
            w.ordinary = t == atom("_NET_WM_WINDOW_TYPE_NORMAL") || t == atom("_NET_WM_WINDOW_TYPE_DIALOG");
        }
        const auto desktop = cardinals(id, "_NET_WM_DESKTOP", XA_CARDINAL);
        // -1 covers a window shown on all desktops (0xFFFFFFFF) and one that names no desktop.
        w.desktop = desktop.empty() || desktop.front() == 0xFFFFFFFFul ? -1 : int(desktop.front());
        return w;
    }

    // The event carries the target window but is sent to the root, with the two substructure masks
    // under which a window manager listens there. Success means that the server took the event,
    // not that the window manager obeyed.
    Status clientMessage(Window w, const char* type, std::initializer_list<long> data)
    {
        if (Status s = available(); !s)
            return s;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        // data.l has room for five longs, so a caller may pass no more; items not given stay 0
        // from the initializer above.
        int i = 0;
        for (long v : data)
            event.xclient.data.l[i++] = v;
        ErrorTrap trap(*m_connection);
        XSendEvent(display(), root(), x11::xlibFalse, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        return result(trap.sync(), type);
    }

    std::unique_ptr<Connection> m_connection;
    QString m_reason;
};

} // namespace

std::unique_ptr<WindowSystem> makeX11WindowSystem() { return std::make_unique<X11WindowSystem>(); }

} // namespace pm
