#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QHash>
#include <QJSEngine>
#include <QMutex>
#include <QStringList>

#include <atomic>

namespace pm::test {

// What KWin 5's scripts see, as far as these commands go: the workspace with
// its clients, in JavaScript, and callDBus.
inline const char* workspaceModel = R"(
var clients = [];
var active = null;
function client(id, pid, cls, title, desktop) {
    return {internalId: "{" + id + "}", pid: pid, resourceClass: cls, resourceName: cls.toLowerCase(),
            caption: title, minimized: false, normalWindow: true, dialog: false, onAllDesktops: false,
            desktop: desktop, managed: true, closed: false,
            closeWindow: function () { this.closed = true; }};
}
var workspace = {
    currentDesktop: 1,
    desktops: 2,
    clientList: function () { return clients; },
    get stackingOrder() { return clients; },
    get activeClient() { return active; },
    set activeClient(c) {
        active = c;
        clients.splice(clients.indexOf(c), 1);
        clients.push(c);
    }
};
function callDBus() { kwin.callDBus(Array.prototype.slice.call(arguments)); }
)";

// What KWin 6 changed, on top of the model above: windowList() and
// activeWindow, desktops as objects, a window's desktops as a list of them.
inline const char* workspaceModel6 = R"(
var desktopObjects = [{id: "d-one", name: "One"}, {id: "d-two", name: "Two"}];
var currentIndex = 0;
var client5 = client;
client = function (id, pid, cls, title, desktop) {
    var c = client5(id, pid, cls, title, desktop);
    delete c.desktop;
    c.desktops = [desktopObjects[desktop - 1]];
    return c;
};
var workspace5 = workspace;
workspace = {
    desktops: desktopObjects,
    get currentDesktop() { return desktopObjects[currentIndex]; },
    set currentDesktop(d) { currentIndex = desktopObjects.indexOf(d); },
    windowList: workspace5.clientList
};
Object.defineProperty(workspace, "stackingOrder", Object.getOwnPropertyDescriptor(workspace5, "stackingOrder"));
Object.defineProperty(workspace, "activeWindow", Object.getOwnPropertyDescriptor(workspace5, "activeClient"));
)";

// KWin's scripting on the test's bus: loads a script from its file, runs it
// in a JavaScript engine against the model above and unloads it, as
// org.kde.kwin.Scripting does. Lives on a thread of its own.
class FakeKWin final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // `version`: 5 or 6, whose API the scripts meet and where a loaded one is run.
    explicit FakeKWin(const QString& address, int version = 5)
        : m_connection(QDBusConnection::connectToBus(address, QStringLiteral("fake-kwin")))
        , m_version(version)
    {
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        m_engine.globalObject().setProperty(QStringLiteral("kwin"), m_engine.newQObject(this));
        m_engine.evaluate(QString::fromUtf8(workspaceModel));
        if (version >= 6)
            m_engine.evaluate(QString::fromUtf8(workspaceModel6));
        m_connection.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
        m_connection.registerService(QStringLiteral("org.kde.KWin"));
    }
    ~FakeKWin() override
    {
        m_connection.unregisterService(QStringLiteral("org.kde.KWin"));
        m_connection.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-kwin"));
    }

    // Runs JavaScript on the model (to set it up or read it).
    QJSValue eval(const QString& code) { return m_engine.evaluate(code); }

    bool showingDesktop() const { return m_showingDesktop; }

    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    Q_INVOKABLE void callDBus(const QVariantList& args)
    {
        if (args.size() < 4)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            args[0].toString(), args[1].toString(), args[2].toString(), args[3].toString());
        call.setArguments(args.mid(4));
        m_connection.call(call, QDBus::NoBlock);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override
    {
        const QVariantList args = m.arguments();
        record(m.path() + QLatin1Char(' ') + m.member());
        if (m.path() == QLatin1String("/Scripting") && m.member() == QLatin1String("loadScript")) {
            QFile file(args.value(0).toString());
            if (!file.open(QIODevice::ReadOnly)) {
                connection.send(m.createReply(-1));
                return true;
            }
            m_scripts.insert(++m_lastId, QString::fromUtf8(file.readAll()));
            m_names.insert(m_lastId, args.value(1).toString());
            connection.send(m.createReply(m_lastId));
            return true;
        }
        // KWin's own interface: Show Desktop, as Plasma's button uses it.
        if (m.path() == QLatin1String("/KWin") && m.member() == QLatin1String("showDesktop")) {
            m_showingDesktop = args.value(0).toBool();
            connection.send(m.createReply());
            return true;
        }
        if (m.path() == QLatin1String("/KWin") && m.member() == QLatin1String("Get")
            && args.value(1).toString() == QLatin1String("showingDesktop")) {
            connection.send(m.createReply(QVariant::fromValue(QDBusVariant(m_showingDesktop.load()))));
            return true;
        }
        if (m.path() == QLatin1String("/Scripting") && m.member() == QLatin1String("unloadScript")) {
            record(QStringLiteral("unloaded ") + args.value(0).toString());
            connection.send(m.createReply(true));
            return true;
        }
        // KWin 5 puts a loaded script at /<id>, KWin 6 at /Scripting/Script<id>.
        const QString prefix = m_version >= 6 ? QStringLiteral("/Scripting/Script") : QStringLiteral("/");
        const int id = m.path().startsWith(prefix) ? m.path().mid(prefix.size()).toInt() : 0;
        if (m.member() == QLatin1String("run") && m_scripts.contains(id)) {
            connection.send(m.createReply());
            const QJSValue result = m_engine.evaluate(m_scripts.value(id));
            if (result.isError())
                record(QStringLiteral("script error ") + result.toString());
            return true;
        }
        connection.send(m.createErrorReply(QDBusError::UnknownObject, m.path()));
        return true;
    }

private:
    void record(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }

    QDBusConnection m_connection;
    int m_version;
    QJSEngine m_engine;
    QHash<int, QString> m_scripts;
    QHash<int, QString> m_names;
    int m_lastId = 0;
    std::atomic<bool> m_showingDesktop{false};
    mutable QMutex m_mutex;
    QStringList m_calls;
};

} // namespace pm::test
