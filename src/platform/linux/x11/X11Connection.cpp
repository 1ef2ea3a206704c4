#include "platform/linux/x11/X11Connection.h"

#include "base/AppLog.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <xcb/xcb.h>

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
XIOErrorHandler previousIOHandler = nullptr;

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

// libX11's default (and Qt's, which calls it) prints and calls exit() on
// whichever thread made the call. For ours, returning hands over to the
// connection's exit handler, which only marks it lost.
int ioErrorHandler(Display* display)
{
    {
        std::lock_guard lock(registryMutex);
        if (registry.count(display))
            return 0;
    }
    return previousIOHandler ? previousIOHandler(display) : 0;
}

// Another library (Qt's xcb plugin) may install its handler after ours; take
// the place back and keep theirs for the displays that are not ours.
void installHandler()
{
    const XErrorHandler current = XSetErrorHandler(trapHandler);
    if (current != trapHandler)
        previousHandler = current;
    const XIOErrorHandler currentIO = XSetIOErrorHandler(ioErrorHandler);
    if (currentIO != ioErrorHandler)
        previousIOHandler = currentIO;
}

// The program's ending on a lost display: armed by endProgramWhenDisplayLost().
std::atomic<bool> g_endOnLoss{false};
// 0: the display is there; 1: its loss is being logged; 2: logged.
std::atomic<int> g_loss{0};

void logLoss()
{
    Logger(QString::fromLatin1(appLog::subsystem), QStringLiteral("session"))
        .error(QStringLiteral("The connection to the X server was lost; quitting"));
    g_loss.store(2);
}

// Whoever notices first logs; the others wait for the line to be written.
bool claimLoss()
{
    int expected = 0;
    if (g_loss.compare_exchange_strong(expected, 1))
        return true;
    for (int i = 0; i < 200 && g_loss.load() == 1; ++i)
        usleep(5000);
    return false;
}

bool qtDisplayBroken()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0;
}

// Runs in exit(). Qt's xcb platform calls exit(1) when its connection breaks,
// while other threads may still post keys: the static teardown would run
// under them. With the display gone nothing is left to save, so the process
// ends here.
void exitOnLostDisplay()
{
    if (g_loss.load() == 0 && !qtDisplayBroken())
        return; // an ordinary exit
    if (claimLoss())
        logLoss();
    _exit(1);
}

void noticeLoss()
{
    if (!g_endOnLoss.load() || !claimLoss())
        return;
    logLoss();
    std::atexit(exitOnLostDisplay); // again, so that it runs before what was registered since
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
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

void Connection::onLost(Display*, void* self)
{
    static_cast<Connection*>(self)->m_lost = true;
    noticeLoss();
}

void endProgramWhenDisplayLost()
{
    if (g_endOnLoss.exchange(true))
        return;
    std::atexit(exitOnLostDisplay);
    std::lock_guard lock(registryMutex);
    installHandler(); // in front of Qt's, which the application object installed
}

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

bool compositingManagerRunning()
{
    std::unique_ptr<Connection> connection = Connection::open();
    if (!connection)
        return false;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(connection->display()));
    return XGetSelectionOwner(connection->display(), connection->atom(selection.c_str())) != x11::noneId;
}

void endStartupNotification(const QByteArray& startupId)
{
    if (startupId.isEmpty())
        return;
    std::unique_ptr<Connection> connection = Connection::open();
    if (!connection)
        return;
    Display* display = connection->display();
    // The startup-notification message: key=value, a value quoted with its
    // quotes and backslashes escaped, sent with its closing NUL in pieces of
    // 20 bytes to the root window, the first as _NET_STARTUP_INFO_BEGIN.
    QByteArray id = startupId;
    id.replace('\\', "\\\\").replace('"', "\\\"");
    const QByteArray message = "remove: ID=\"" + id + "\"" + '\0';
    const Window sender = XCreateSimpleWindow(display, connection->root(), -100, -100, 1, 1, 0, 0, 0);
    const Atom begin = connection->atom("_NET_STARTUP_INFO_BEGIN");
    const Atom more = connection->atom("_NET_STARTUP_INFO");
    constexpr int piece = 20;
    for (qsizetype at = 0; at < message.size(); at += piece) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = sender;
        event.xclient.message_type = at == 0 ? begin : more;
        event.xclient.format = 8;
        const QByteArray part = message.mid(at, piece);
        std::memcpy(event.xclient.data.b, part.constData(), static_cast<size_t>(part.size()));
        XSendEvent(display, connection->root(), xlibFalse, PropertyChangeMask, &event);
    }
    XDestroyWindow(display, sender);
    XSync(display, xlibFalse);
}

} // namespace pm::x11
