#include "platform/linux/x11/X11Connection.h"

#include <mutex>

namespace pm::x11 {
namespace {

struct TrapState {
    bool active = false;
    bool haveError = false;
    XErrorEvent first{};
};

std::mutex registryMutex;
std::unordered_map<Display*, TrapState> registry; // our connections
XErrorHandler previousHandler = nullptr;

int trapHandler(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard lock(registryMutex);
        auto it = registry.find(display);
        if (it != registry.end()) {
            TrapState& s = it->second;
            if (s.active && !s.haveError) {
                s.first = *event;
                s.haveError = true;
            }
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

// Another library (Qt's xcb plugin) may install its handler after ours; take
// the place back and keep theirs for the displays that are not ours.
void installHandler()
{
    const XErrorHandler current = XSetErrorHandler(trapHandler);
    if (current != trapHandler)
        previousHandler = current;
}

} // namespace

std::unique_ptr<Connection> Connection::open(QString* why)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        if (why) {
            const QByteArray name = qgetenv("DISPLAY");
            *why = name.isEmpty() ? QStringLiteral("No X display is set (DISPLAY is empty)")
                                  : QStringLiteral("Cannot open X display %1").arg(QString::fromLocal8Bit(name));
        }
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(display));
}

Connection::Connection(Display* display) : m_display(display)
{
    XSetIOErrorExitHandler(m_display, &Connection::onLost, this);
    std::lock_guard lock(registryMutex);
    registry[m_display] = {};
    installHandler();
}

Connection::~Connection()
{
    // A lost connection is left as it is: closing would write to a dead socket.
    if (!m_lost)
        XCloseDisplay(m_display);
    std::lock_guard lock(registryMutex);
    registry.erase(m_display);
}

void Connection::onLost(Display*, void* self) { static_cast<Connection*>(self)->m_lost = true; }

Atom Connection::atom(const char* name)
{
    auto it = m_atoms.find(name);
    if (it != m_atoms.end())
        return it->second;
    const Atom a = XInternAtom(m_display, name, x11::xlibFalse);
    m_atoms.emplace(name, a);
    return a;
}

ErrorTrap::ErrorTrap(Connection& connection) : m_connection(connection)
{
    if (!connection.lost())
        XSync(connection.display(), x11::xlibFalse); // earlier errors are not this trap's
    std::lock_guard lock(registryMutex);
    installHandler();
    TrapState& state = registry[connection.display()];
    m_outerActive = state.active;
    m_outerHadError = state.haveError;
    state = TrapState{true, false, {}};
}

ErrorTrap::~ErrorTrap()
{
    if (!m_connection.lost())
        XSync(m_connection.display(), x11::xlibFalse);
    std::lock_guard lock(registryMutex);
    TrapState& state = registry[m_connection.display()];
    // An enclosing trap also sees what failed inside this one.
    state.active = m_outerActive;
    state.haveError = m_outerActive && (m_outerHadError || state.haveError);
}

QString ErrorTrap::sync()
{
    QString lostText = QStringLiteral("The connection to the X server was lost");
    if (m_connection.lost())
        return lostText;
    XSync(m_connection.display(), x11::xlibFalse);
    if (m_connection.lost())
        return lostText;
    XErrorEvent first;
    {
        std::lock_guard lock(registryMutex);
        const TrapState& s = registry[m_connection.display()];
        if (!s.haveError)
            return {};
        first = s.first;
    }
    char text[256] = {};
    XGetErrorText(m_connection.display(), first.error_code, text, sizeof text);
    return QStringLiteral("X error %1 (%2) on request %3")
        .arg(first.error_code)
        .arg(QString::fromLocal8Bit(text))
        .arg(first.request_code);
}

bool ErrorTrap::failed() const
{
    if (m_connection.lost())
        return true;
    std::lock_guard lock(registryMutex);
    return registry[m_connection.display()].haveError;
}

} // namespace pm::x11
