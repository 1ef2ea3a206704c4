/*
 * Talks to sway over its i3-style IPC socket and turns the JSON answers into ClientWindow entries,
 * desktop indexes and command results. Queries go through request(), which connects on first use,
 * sends one framed message and waits for its reply; run() builds on it for commands. The window
 * calls walk the layout tree with collect(), while the desktop calls count positions in the
 * workspace list. Besides the path, only m_socket is kept between calls, and a failed exchange
 * drops it, so the next request connects anew.
 */
#include "platform/linux/wayland/SwayWindowSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace pm {
namespace {

// The terminating NUL is not sent, but it lets startsWith(magic) below compare just these six
// characters.
constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicSize = 6;
// The magic, a 4-byte payload length and a 4-byte message type: 6 + 8 = 14 bytes.
constexpr qsizetype headerSize = magicSize + 8;
// Limits each single wait on the socket, so a request, which waits several times, can take longer
// in total.
constexpr int ipcTimeoutMs = 2000;

enum MessageType : quint32 { runCommand = 0, getWorkspaces = 1, getTree = 4 };

QString commandTarget(WindowId id) { return QStringLiteral("[con_id=%1] ").arg(id); }

// A view: a node that shows a client (a native app_id or an X11 class).
bool isView(const QJsonObject& node)
{
    // Outputs, workspaces and plain containers carry no pid, so they are walked through but not
    // listed.
    return node.contains(QStringLiteral("pid")) && node.value(QStringLiteral("pid")).toInteger() > 0;
}

// Walks the tree depth first and appends an entry for each view. inScratchpad and desktop are
// passed by value, so what a workspace sets reaches its descendants but not its siblings; out and
// focused are shared by the whole walk.
void collect(const QJsonObject& node, bool inScratchpad, int desktop, std::vector<ClientWindow>& out, WindowId& focused)
{
    const QString type = node.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("workspace")) {
        inScratchpad = node.value(QStringLiteral("name")).toString() == QLatin1String("__i3_scratch");
        desktop = node.value(QStringLiteral("num")).toInt(-1);
    }
    if (isView(node)) {
        ClientWindow w;
        w.id = WindowId(node.value(QStringLiteral("id")).toInteger());
        w.pid = node.value(QStringLiteral("pid")).toInteger();
        const QJsonObject x11 = node.value(QStringLiteral("window_properties")).toObject();
        const QString appId = node.value(QStringLiteral("app_id")).toString();
        // X11 clients have no app_id; their class and instance come from window_properties
        // instead.
        w.className = appId.isEmpty() ? x11.value(QStringLiteral("class")).toString() : appId;
        w.instanceName = appId.isEmpty() ? x11.value(QStringLiteral("instance")).toString() : appId;
        w.title = node.value(QStringLiteral("name")).toString();
        w.hidden = inScratchpad;
        w.desktop = inScratchpad ? -1 : desktop;
        if (node.value(QStringLiteral("focused")).toBool())
            focused = w.id;
        out.push_back(std::move(w));
    }
    // Floating windows hang in an array of their own; without it they would be missing from the
    // list, and so would those in the scratchpad.
    for (const char* key : {"nodes", "floating_nodes"})
        for (const auto& child : node.value(QLatin1String(key)).toArray())
            collect(child.toObject(), inScratchpad, desktop, out, focused);
}

} // namespace

SwayWindowSystem::SwayWindowSystem(QString socketPath) : m_socketPath(std::move(socketPath)) {}

// Defined here because the header only declares QLocalSocket, and unique_ptr needs the complete
// type to delete it.
SwayWindowSystem::~SwayWindowSystem() = default;

// Sends one message and blocks until the whole reply is in. A failed connection, a timeout or a
// header without the magic becomes a failure.
Result<QJsonDocument> SwayWindowSystem::request(quint32 type, const QByteArray& payload)
{
    using R = Result<QJsonDocument>;
    if (m_socketPath.isEmpty())
        return R::failure(QStringLiteral("sway's IPC socket is not known (SWAYSOCK is not set)"));
    if (!m_socket) {
        m_socket = std::make_unique<QLocalSocket>();
        m_socket->connectToServer(m_socketPath);
        if (!m_socket->waitForConnected(ipcTimeoutMs)) {
            const QString why = m_socket->errorString();
            m_socket.reset();
            return R::failure(QStringLiteral("sway does not answer on its IPC socket (%1)").arg(why));
        }
    }
    QByteArray message(magic, magicSize);
    // Length and type travel in the machine's own byte order, as the IPC format has it. A getTree
    // request without payload is the magic, then 0, then 4.
    quint32 numbers[2] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    message.append(payload);
    m_socket->write(message);
    // Drops the socket after a failed step: a reply arriving late on it would otherwise be taken
    // for the answer to the next request.
    auto lost = [this] {
        m_socket.reset();
        return R::failure(QStringLiteral("The connection to sway was lost"));
    };
    if (!m_socket->waitForBytesWritten(ipcTimeoutMs))
        return lost();
    // Collects n bytes however they are split across arrivals, and takes no more than that, so
    // reading the header leaves the body in the socket.
    auto readExactly = [this](qsizetype n, QByteArray& into) {
        while (into.size() < n) {
            if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(ipcTimeoutMs))
                return false;
            into.append(m_socket->read(n - into.size()));
        }
        return true;
    };
    QByteArray header;
    if (!readExactly(headerSize, header) || !header.startsWith(magic))
        return lost();
    // Copied with memcpy because offset 6 is not aligned for a quint32.
    quint32 length = 0;
    std::memcpy(&length, header.constData() + magicSize, sizeof length);
    QByteArray body;
    if (!readExactly(qsizetype(length), body))
        return lost();
    return QJsonDocument::fromJson(body);
}

Status SwayWindowSystem::run(const QString& command)
{
    auto reply = request(runCommand, command.toUtf8());
    if (!reply)
        return failed(reply.error());
    // sway answers with one result per command in the string; the first one that failed supplies
    // the error.
    for (const auto& r : reply->array()) {
        const QJsonObject o = r.toObject();
        if (!o.value(QStringLiteral("success")).toBool())
            return failed(QStringLiteral("sway: %1").arg(o.value(QStringLiteral("error")).toString()));
    }
    return succeeded();
}

Status SwayWindowSystem::available()
{
    auto reply = request(getWorkspaces);
    return reply ? succeeded() : failed(reply.error());
}

// Only the two desktop hints are claimed, the ones currentDesktop(), desktopCount() and
// setCurrentDesktop() stand for.
bool SwayWindowSystem::supports(const char* hint)
{
    const QLatin1String h(hint);
    return h == QLatin1String("_NET_CURRENT_DESKTOP") || h == QLatin1String("_NET_NUMBER_OF_DESKTOPS");
}

Result<std::vector<ClientWindow>> SwayWindowSystem::clientWindows()
{
    using R = Result<std::vector<ClientWindow>>;
    auto tree = request(getTree);
    if (!tree)
        return R::failure(tree.error());
    std::vector<ClientWindow> out;
    // With views 5, 8 and 9 and the focus on 8, the partition below gives 5, 9, 8: the focused one
    // goes last and the others keep their tree order.
    WindowId focused = 0;
    collect(tree->object(), false, -1, out, focused);
    // sway keeps no stacking order: the focused window counts as the top one.
    std::stable_partition(out.begin(), out.end(), [focused](const ClientWindow& w) { return w.id != focused; });
    // Desktops by position in the workspace list, as EWMH counts them.
    auto workspaces = request(getWorkspaces);
    if (workspaces) {
        // Turns sway's workspace numbers into list positions: with workspaces 1, 3 and 7, a window
        // on 3 gets desktop 1. A number not in the list gives -1.
        QList<int> numbers;
        for (const auto& ws : workspaces->array())
            numbers.append(ws.toObject().value(QStringLiteral("num")).toInt(-1));
        for (ClientWindow& w : out)
            w.desktop = w.desktop < 0 ? -1 : int(numbers.indexOf(w.desktop));
    }
    return out;
}

// Succeeds with 0 when no view has the focus, for example on an empty workspace.
Result<WindowId> SwayWindowSystem::activeWindow()
{
    auto tree = request(getTree);
    if (!tree)
        return Result<WindowId>::failure(tree.error());
    std::vector<ClientWindow> views;
    WindowId focused = 0;
    collect(tree->object(), false, -1, views, focused);
    return focused;
}

Status SwayWindowSystem::activate(WindowId window)
{
    // The list is fetched first because the command depends on whether the window is in the
    // scratchpad at this moment.
    auto list = clientWindows();
    if (!list)
        return failed(list.error());
    const auto it
        = std::find_if(list->begin(), list->end(), [window](const ClientWindow& w) { return w.id == window; });
    if (it == list->end())
        return failed(QStringLiteral("The window is gone"));
    // A window in the scratchpad comes back into the current workspace's layout.
    if (it->hidden)
        return run(commandTarget(window) + QStringLiteral("scratchpad show, floating disable, focus"));
    return run(commandTarget(window) + QStringLiteral("focus"));
}

Status SwayWindowSystem::iconify(WindowId window)
{
    // sway cannot minimise: the scratchpad is its place for windows out of sight.
    return run(commandTarget(window) + QStringLiteral("move scratchpad"));
}

Status SwayWindowSystem::close(WindowId window) { return run(commandTarget(window) + QStringLiteral("kill")); }

Result<bool> SwayWindowSystem::showingDesktop() { return false; }

Status SwayWindowSystem::setShowingDesktop(bool) { return failed(QStringLiteral("sway has no desktop to show")); }

Result<int> SwayWindowSystem::currentDesktop()
{
    auto workspaces = request(getWorkspaces);
    if (!workspaces)
        return Result<int>::failure(workspaces.error());
    const QJsonArray list = workspaces->array();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).toObject().value(QStringLiteral("focused")).toBool())
            return int(i);
    return Result<int>::failure(QStringLiteral("sway shows no workspace"));
}

Result<int> SwayWindowSystem::desktopCount()
{
    auto workspaces = request(getWorkspaces);
    if (!workspaces)
        return Result<int>::failure(workspaces.error());
    return int(workspaces->array().size());
}

// The index is a position in the list as it is now, the same count currentDesktop() uses. With
// workspaces 1, 3 and 7, index 2 switches to the one named 7.
Status SwayWindowSystem::setCurrentDesktop(int index)
{
    auto workspaces = request(getWorkspaces);
    if (!workspaces)
        return failed(workspaces.error());
    const QJsonArray list = workspaces->array();
    if (index < 0 || index >= list.size())
        return failed(QStringLiteral("No such workspace"));
    QString name = list.at(index).toObject().value(QStringLiteral("name")).toString();
    name.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return run(QStringLiteral("workspace \"%1\"").arg(name));
}

} // namespace pm
