/*
 * Lists and controls windows and desktops by running small JavaScript bodies inside KWin. run()
 * writes a body to a temporary file, has KWin load and start it over D-Bus, and waits until the
 * script calls the inbox object with its result as JSON or the time-out passes. The inbox holds
 * one token and one answer, so runs must follow one another. KWin names windows by strings;
 * idFor() gives them numbers and onWindow() goes back from number to string. Showing the desktop
 * uses plain D-Bus calls without a script.
 */
#include "platform/linux/desktop/KWinWindowSystem.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace pm {

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString kwinPath = QStringLiteral("/KWin");
const QString kwinInterface = QStringLiteral("org.kde.KWin");
const QString inboxPath = QStringLiteral("/KWinReply");
// Must be the same text as the inbox's Q_CLASSINFO below: the scripts call this interface, and
// QtDBus exports the object under that one.
const QString inboxInterface = QStringLiteral("com.tallowmere.parlomatic.KWinReply");
// The limit for one D-Bus call. run() makes several and also waits for the answer, so it can take
// longer than this in total.
constexpr int callTimeoutMs = 3000;

// The windows in stacking order, bottom to top, with what ClientWindow
// holds, the active one and the desktops.
// What KWin 5 (Plasma 5) and KWin 6 (Plasma 6) name differently: 6 has
// windowList()/activeWindow for clientList()/activeClient, and desktops as
// objects (workspace.desktops a list, a window's desktops a list) where 5 has
// numbers counted from 1. The bodies below use these and no version's names.
const QString prelude = QStringLiteral(R"(
var pm = {
    all: function () { return workspace.windowList ? workspace.windowList() : workspace.clientList(); },
    stacked: function () { return workspace.stackingOrder || pm.all(); },
    active: function () { return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient; },
    activate: function (c) {
        if (workspace.activeWindow !== undefined) workspace.activeWindow = c; else workspace.activeClient = c;
    },
    numbered: function () { return typeof workspace.currentDesktop === "number"; },
    indexOf: function (d) {
        for (var i = 0; i < workspace.desktops.length; ++i)
            if (workspace.desktops[i] === d || (d && workspace.desktops[i].id === d.id)) return i;
        return -1;
    },
    desktop: function () { return pm.numbered() ? workspace.currentDesktop - 1 : pm.indexOf(workspace.currentDesktop); },
    desktops: function () { return pm.numbered() ? workspace.desktops : workspace.desktops.length; },
    setDesktop: function (i) {
        if (pm.numbered()) workspace.currentDesktop = i + 1; else workspace.currentDesktop = workspace.desktops[i];
    },
    desktopOf: function (c) {
        if (c.onAllDesktops) return -1;
        if (typeof c.desktop === "number") return c.desktop - 1;
        return c.desktops && c.desktops.length ? pm.indexOf(c.desktops[0]) : -1;
    }
};
)");

// The windows in stacking order, bottom to top, with what ClientWindow
// holds, the active one and the desktops.
const QString listBody = QStringLiteral(R"(
var list = pm.stacked();
var active = pm.active();
var windows = [];
for (var i = 0; i < list.length; ++i) {
    var c = list[i];
    if (!c || c.managed === false)
        continue;
    windows.push({id: String(c.internalId), pid: c.pid || 0, cls: String(c.resourceClass || ""),
        inst: String(c.resourceName || ""), title: String(c.caption || ""), hidden: !!c.minimized,
        ordinary: !!(c.normalWindow || c.dialog), desktop: pm.desktopOf(c), active: c === active});
}
return {windows: windows, desktop: pm.desktop(), desktops: pm.desktops()};
)");

QString jsString(const QString& s)
{
    // Lets the JSON writer do the quoting and escaping: abc becomes ["abc"], mid(1) takes off the
    // opening bracket and chopped(1) the closing one, which leaves "abc" with its quotes.
    return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

// Takes the scripts' answers: one call per run, with the run's token.
class KWinReplyInbox final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tallowmere.parlomatic.KWinReply")
public:
    // The name of the current run, set by run() before its script is loaded.
    QString token;
    // Tells whether json belongs to the current run. run() resets this flag but leaves the old
    // json in place.
    bool arrived = false;
    QString json;

signals:
    void answered();

public slots:
    Q_SCRIPTABLE void reply(const QString& from, const QString& value)
    {
        if (from != token)
            return; // a late answer of an earlier run
        arrived = true;
        json = value;
        // Sent after the two fields are set, because the waiting loop in run() ends on it and
        // reads them next.
        emit answered();
    }
};

// Builds the whole script around a body. The body sits in a function of its own, so it hands over
// its result with return, and an exception becomes an object with an "error" member. It is
// followed on the same line by the closing brace, so it must not end in a // comment.
QString KWinWindowSystem::scriptFor(const QString& body, const QString& service, const QString& token)
{
    // JSON.stringify(undefined) gives no string, so a body without a result sends null. The
    // arguments go in with one arg() call: a percent sign with a digit inside the body is then not
    // taken for another placeholder.
    return QStringLiteral("(function () {\n"
                          "%6"
                          "    var out;\n"
                          "    try {\n"
                          "        out = (function () {%1})();\n"
                          "    } catch (e) {\n"
                          "        out = {error: String(e)};\n"
                          "    }\n"
                          "    callDBus(%2, %3, %4, \"reply\", %5, JSON.stringify(out === undefined ? null : out));\n"
                          "})();\n")
        .arg(body, jsString(service), jsString(inboxPath), jsString(inboxInterface), jsString(token), prelude);
}

// Opens a connection of its own, named after this object's address. Two objects can then each
// register an inbox at the same path, which one shared connection would not allow.
KWinWindowSystem::KWinWindowSystem(QDBusConnection::BusType bus, std::chrono::milliseconds answerTimeout)
    : m_connectionName(QStringLiteral("parlomatic-kwin-%1").arg(quintptr(this)))
    , m_bus(QDBusConnection::connectToBus(bus, m_connectionName))
    , m_timeout(answerTimeout)
    , m_inbox(std::make_unique<KWinReplyInbox>())
{
    // Exports only the slots marked Q_SCRIPTABLE, here reply().
    m_bus.registerObject(inboxPath, m_inbox.get(), QDBusConnection::ExportScriptableSlots);
}

KWinWindowSystem::KWinWindowSystem(const QString& busAddress, std::chrono::milliseconds answerTimeout)
    : m_connectionName(QStringLiteral("parlomatic-kwin-%1").arg(quintptr(this)))
    , m_bus(QDBusConnection::connectToBus(busAddress, m_connectionName))
    , m_timeout(answerTimeout)
    , m_inbox(std::make_unique<KWinReplyInbox>())
{
    m_bus.registerObject(inboxPath, m_inbox.get(), QDBusConnection::ExportScriptableSlots);
}

KWinWindowSystem::~KWinWindowSystem()
{
    // The object leaves the bus before the connection is dropped by the name it was opened with.
    m_bus.unregisterObject(inboxPath);
    QDBusConnection::disconnectFromBus(m_connectionName);
}

Result<QJsonValue> KWinWindowSystem::run(const QString& body)
{
    using R = Result<QJsonValue>;
    if (!m_bus.isConnected())
        return R::failure(QStringLiteral("There is no session bus to reach KWin"));
    static std::atomic<int> serial{0};
    // The process id keeps two programs apart and the counter two runs of one program. The name
    // serves twice: KWin loads and unloads the script by it, and the answer carries it as the
    // token.
    const QString name = QStringLiteral("parlomatic-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    // Deletes the directory when run() returns, so the file is there for as long as KWin may read
    // it.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("script.js")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return R::failure(QStringLiteral("Cannot write the script for KWin"));
    // Set before the script can run, so that its answer finds the right token. From here on an
    // answer to an earlier run is dropped.
    m_inbox->token = name;
    m_inbox->arrived = false;
    // baseService() is this connection's unique name on the bus, so the script's answer comes to
    // this very connection without a registered service name.
    file.write(scriptFor(body, m_bus.baseService(), name).toUtf8());
    // Closing flushes the text to the disk; KWin opens the file by its path in the next step.
    file.close();

    QDBusMessage load
        = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, QStringLiteral("loadScript"));
    load << file.fileName() << name;
    const QDBusMessage loaded = m_bus.call(load, QDBus::Block, callTimeoutMs);
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty())
        return R::failure(QStringLiteral("KWin's scripting does not answer (%1)").arg(loaded.errorMessage()));
    const int id = loaded.arguments().constFirst().toInt();
    // A negative number is KWin's way of saying no in a normal reply, so the reply type alone does
    // not show it.
    if (id < 0)
        return R::failure(QStringLiteral("KWin did not load the script"));
    // KWin 5 puts a loaded script at /<id>, KWin 6 at /Scripting/Script<id>.
    QDBusMessage ran;
    QString scriptPath;
    // With id 3 these are /3 and then /Scripting/Script3. The path that answers is remembered,
    // because unload() has to watch that one.
    for (const QString& path : {QStringLiteral("/%1").arg(id), QStringLiteral("/Scripting/Script%1").arg(id)}) {
        ran = m_bus.call(QDBusMessage::createMethodCall(kwinService, path, QString(), QStringLiteral("run")),
            QDBus::Block, callTimeoutMs);
        if (ran.type() == QDBusMessage::ReplyMessage) {
            scriptPath = path;
            break;
        }
    }
    // KWin numbers a script by how many are loaded and frees its path only
    // once the unloaded one is gone, a moment after it answers: the next
    // script, given the same number, would find its path taken and then
    // lost. So an unload waits for that.
    auto unload = [&] {
        QDBusMessage m = QDBusMessage::createMethodCall(
            kwinService, scriptingPath, scriptingInterface, QStringLiteral("unloadScript"));
        m << name;
        m_bus.call(m, QDBus::Block, callTimeoutMs);
        // At most 100 tries with 5 ms between them, so about half a second of sleeping plus the
        // time of the calls. Without a known path there is nothing to watch, and the wait is
        // skipped.
        for (int i = 0; i < 100 && !scriptPath.isEmpty(); ++i) {
            const QDBusMessage probe
                = m_bus.call(QDBusMessage::createMethodCall(kwinService, scriptPath,
                                 QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")),
                    QDBus::Block, callTimeoutMs);
            // This one error means that the path is free. Another error, such as a time-out, says
            // nothing about that, so the loop goes on.
            if (probe.type() == QDBusMessage::ErrorMessage
                && probe.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
                return;
            QThread::msleep(5);
        }
    };
    if (ran.type() != QDBusMessage::ReplyMessage) {
        // The script was loaded even though it did not start, so it is taken out again.
        unload();
        return R::failure(QStringLiteral("KWin did not run the script (%1)").arg(ran.errorMessage()));
    }
    // An answer that is already in has sent its signal, and a loop started now would sit until the
    // time-out.
    if (!m_inbox->arrived) {
        QEventLoop loop;
        QObject::connect(m_inbox.get(), &KWinReplyInbox::answered, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a timer still pending when the loop goes out
        // of scope does not fire on it.
        QTimer::singleShot(m_timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Done before the result is looked at, so the script leaves KWin after a time-out as well.
    unload();
    if (!m_inbox->arrived)
        return R::failure(QStringLiteral("KWin's script did not answer"));
    // The answer may be a bare value such as true or 2, while a JSON document is an array or an
    // object. In brackets, true becomes [true], and at(0) takes it out again.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + m_inbox->json.toUtf8() + "]");
    const QJsonValue value = doc.array().at(0);
    // scriptFor() reports exceptions this way, so a body must not return an object with a member
    // called "error" for its own use.
    if (value.isObject() && value.toObject().contains(QStringLiteral("error")))
        return R::failure(QStringLiteral("KWin's script failed: %1").arg(value.toObject().value("error").toString()));
    return value;
}

// Gives a window the same number for the life of this object, so an id from one listing still fits
// in later calls.
WindowId KWinWindowSystem::idFor(const QString& internalId)
{
    auto it = m_ids.find(internalId);
    if (it != m_ids.end())
        return *it;
    // Numbers start at 1, which leaves 0 for "no window". Entries are added here and not taken
    // out, so size() + 1 is still unused: with two windows known, the next one gets 3.
    const WindowId id = WindowId(m_ids.size() + 1);
    m_ids.insert(internalId, id);
    m_internalIds.insert(id, internalId);
    return id;
}

Status KWinWindowSystem::available()
{
    // The smallest body there is, but it goes the whole way: file, loading, running and the answer
    // back to the inbox.
    auto r = run(QStringLiteral("return true;"));
    return r ? succeeded() : failed(r.error());
}

bool KWinWindowSystem::supports(const char* hint)
{
    // Callers ask with the X11 hint names. These three match the desktop functions below, and the
    // answer is fixed, without a question to KWin.
    const QLatin1String h(hint);
    return h == QLatin1String("_NET_CURRENT_DESKTOP") || h == QLatin1String("_NET_NUMBER_OF_DESKTOPS")
        || h == QLatin1String("_NET_SHOWING_DESKTOP");
}

Result<std::vector<ClientWindow>> KWinWindowSystem::clientWindows()
{
    using R = Result<std::vector<ClientWindow>>;
    auto r = run(listBody);
    if (!r)
        return R::failure(r.error());
    std::vector<ClientWindow> out;
    // The script lists the windows from bottom to top, and the result keeps that order.
    for (const auto& v : r->toObject().value(QStringLiteral("windows")).toArray()) {
        const QJsonObject o = v.toObject();
        ClientWindow w;
        w.id = idFor(o.value(QStringLiteral("id")).toString());
        w.pid = o.value(QStringLiteral("pid")).toInteger();
        w.className = o.value(QStringLiteral("cls")).toString();
        w.instanceName = o.value(QStringLiteral("inst")).toString();
        w.title = o.value(QStringLiteral("title")).toString();
        w.hidden = o.value(QStringLiteral("hidden")).toBool();
        w.ordinary = o.value(QStringLiteral("ordinary")).toBool();
        // -1 is what the script sends for a window on all desktops or on one it cannot find, and
        // it also stands in for a missing number. A window on several desktops of KWin 6 is given
        // with the first of them.
        w.desktop = o.value(QStringLiteral("desktop")).toInt(-1);
        out.push_back(std::move(w));
    }
    return out;
}

Result<WindowId> KWinWindowSystem::activeWindow()
{
    // Without an active window the script sends an empty string, which becomes id 0 below.
    auto r = run(QStringLiteral("var c = pm.active(); return c ? String(c.internalId) : \"\";"));
    if (!r)
        return Result<WindowId>::failure(r.error());
    const QString internalId = r->toString();
    return internalId.isEmpty() ? WindowId(0) : idFor(internalId);
}

// Runs a piece of JavaScript on one window. The action is put into the script as source text and
// finds the window in the variable c, so it is written by this class's own callers and not quoted.
Status KWinWindowSystem::onWindow(WindowId window, const QString& action)
{
    // The lookup gives an empty string for a number idFor() has not handed out, and 0 is one of
    // these. No script is run then.
    const QString internalId = m_internalIds.value(window);
    if (internalId.isEmpty())
        return failed(QStringLiteral("No such window"));
    auto r = run(QStringLiteral("var list = pm.all();\n"
                                "for (var i = 0; i < list.length; ++i) {\n"
                                "    var c = list[i];\n"
                                "    if (String(c.internalId) == %1) { %2; return true; }\n"
                                "}\n"
                                "return false;")
                     .arg(jsString(internalId), action));
    if (!r)
        return failed(r.error());
    // The loop in the script returns true right after the action; false means that no window has
    // this id now, as when it was closed since the listing.
    return r->toBool() ? succeeded() : failed(QStringLiteral("The window is gone"));
}

Status KWinWindowSystem::activate(WindowId window)
{
    // The window is brought back from its minimised state first, then made the active one.
    return onWindow(window, QStringLiteral("c.minimized = false; pm.activate(c)"));
}

Status KWinWindowSystem::iconify(WindowId window) { return onWindow(window, QStringLiteral("c.minimized = true")); }

// Success means that the window was found and the call made, not that the window has closed.
Status KWinWindowSystem::close(WindowId window) { return onWindow(window, QStringLiteral("c.closeWindow()")); }

// Showing the desktop is KWin's own D-Bus interface (/KWin, org.kde.KWin), as
// Plasma's Show Desktop button uses it; the scripts cannot.
Result<bool> KWinWindowSystem::showingDesktop()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kwinService, kwinPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kwinInterface << QStringLiteral("showingDesktop");
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Result<bool>::failure(
            QStringLiteral("KWin does not say whether it shows the desktop (%1)").arg(reply.errorMessage()));
    // Get wraps the property in a D-Bus variant, so the boolean is one layer down.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

Status KWinWindowSystem::setShowingDesktop(bool on)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kwinService, kwinPath, kwinInterface, QStringLiteral("showDesktop"));
    call << on;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return failed(QStringLiteral("KWin did not show the desktop (%1)").arg(reply.errorMessage()));
    // KWin's reply is taken as success; the state is not read back.
    return succeeded();
}

Result<int> KWinWindowSystem::currentDesktop()
{
    // Counted from 0 with both versions: KWin 5's desktop number 3 gives 2, and KWin 6's desktop
    // object gives its position in workspace.desktops.
    auto r = run(QStringLiteral("return pm.desktop();"));
    return r ? Result<int>(r->toInt()) : Result<int>::failure(r.error());
}

Result<int> KWinWindowSystem::desktopCount()
{
    auto r = run(QStringLiteral("return pm.desktops();"));
    return r ? Result<int>(r->toInt()) : Result<int>::failure(r.error());
}

Status KWinWindowSystem::setCurrentDesktop(int index)
{
    // The index counts from 0, as in currentDesktop(). For 2, KWin 5 is given the number 3 and
    // KWin 6 the object workspace.desktops[2].
    auto r = run(QStringLiteral("pm.setDesktop(%1); return true;").arg(index));
    return r ? succeeded() : failed(r.error());
}

} // namespace pm

#include "KWinWindowSystem.moc"
