/*
 * Decides by a file lock which process runs the program and lets later ones pass it a request over
 * a local socket. claim() drives it: whoever gets the lock goes on to takeDataLock() and listen(),
 * the others to handOver(). The exchange is one line each way, the request and then "ok", after
 * which the primary disconnects and emits the request. m_error is also part of the control flow,
 * since it tells a failing lock from one that is merely taken.
 */
#include "shell/SingleInstance.h"

#include "base/Paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace pm {

namespace {

// Bounds both the line that is read and what a client may pile up without ending a line.
constexpr qsizetype maxRequest = 256;
// The budget for all attempts together, not for each one.
constexpr int handOverMs = 5000;
const QByteArray answer = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(FileLocker locker, QString folder, QString key, QString dataFolder, QObject* parent)
    : QObject(parent)
    , m_locker(std::move(locker))
    , m_folder(std::move(folder))
    , m_key(std::move(key))
    , m_dataFolder(std::move(dataFolder))
{
}

SingleInstance::~SingleInstance()
{
    // The server has no parent, so it is deleted here. The locks are members and go only after
    // this body, so the socket file is removed while this process still holds them and cannot be a
    // successor's.
    if (m_server) {
        m_server->close(); // removes the socket file
        delete m_server;
    }
}

Result<QString> SingleInstance::defaultFolder(const std::function<Result<QString>()>& privateFallback)
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative path counts as unset, since it would mean a different folder for each working
    // directory.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime;
    return privateFallback();
}

QString SingleInstance::defaultKey()
{
    // One instance per data folder: that is what must never have two writers.
    const QByteArray folder = QDir::cleanPath(Paths::productFolder()).toUtf8();
    // Sixteen hex digits, the first 8 bytes of the hash, keep the socket path short. Cleaning the
    // path first gives "/a/b/" and "/a/b" the same key.
    return QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

QString SingleInstance::socketPath() const { return m_folder + QStringLiteral("/parlomatic-%1.sock").arg(m_key); }

SingleInstance::Role SingleInstance::claim(const QByteArray& request)
{
    m_error.clear();
    if (m_lock)
        return Role::primary;
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("Couldn't create %1").arg(m_folder);
        return Role::failed;
    }
    if (takeLock()) {
        if (!takeDataLock()) {
            // Giving up the first lock keeps a refused process from passing as the primary; a
            // later claim() starts over.
            m_lock.reset();
            return Role::failed;
        }
        return listen() ? Role::primary : Role::failed;
    }
    // takeLock() returns false in two cases. An error text means the lock could not be tried; no
    // text means another process holds it, and only then is the request handed over.
    if (!m_error.isEmpty())
        return Role::failed;
    return handOver(request) ? Role::handedOver : Role::failed;
}

bool SingleInstance::takeLock()
{
    const QString path = QStringLiteral("%1/parlomatic-%2.lock").arg(m_folder, m_key);
    Result<std::shared_ptr<FileLock>> lock = m_locker(path);
    if (!lock) {
        m_error = lock.error();
        return false;
    }
    m_lock = std::move(lock.value());
    // A successful result holding a null lock means that someone else has it, so m_error stays
    // empty for claim() to see.
    return m_lock != nullptr;
}

bool SingleInstance::takeDataLock()
{
    if (m_dataFolder.isEmpty())
        return true;
    // A data folder that cannot hold the lock (read-only, not made yet and
    // not makeable) cannot be written by two processes either.
    QDir().mkpath(m_dataFolder);
    const QString path = m_dataFolder + QStringLiteral("/.instance.lock");
    Result<std::shared_ptr<FileLock>> lock = m_locker(path);
    if (!lock)
        return true;
    // Held from another runtime folder, whose socket path is not known here, so this start is
    // refused instead of handed over.
    if (!lock.value()) {
        m_error = QStringLiteral("Parlomatic is already running on %1 from another session (another runtime "
                                 "folder); quit it there first")
                      .arg(m_dataFolder);
        return false;
    }
    m_dataLock = std::move(lock.value());
    return true;
}

bool SingleInstance::listen()
{
    // We hold the lock, so a socket file left here belongs to a process that ended.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer;
    // Limits the socket to the same user; it has to be set before listen() to take effect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        m_error = QStringLiteral("Couldn't listen on %1: %2").arg(socketPath(), m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
    return true;
}

void SingleInstance::serveConnection()
{
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request can arrive in pieces: after "open-" there is no full line yet and the
            // handler waits for the next readyRead. More than 256 bytes without a line end cuts
            // the connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxRequest)
                    socket->abort();
                return;
            }
            const QByteArray request = socket->readLine(maxRequest).trimmed();
            // The answer goes out before the signal, so the other process need not wait while a
            // slot builds a window.
            socket->write(answer);
            socket->flush();
            socket->disconnectFromServer();
            emit requestReceived(request);
        });
    }
}

bool SingleInstance::handOver(const QByteArray& request)
{
    // The primary may hold the lock but not listen yet: retry until the deadline.
    const QDeadlineTimer deadline(handOverMs);
    QString lastError;
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        // Each wait gets what is left of the budget, for example 3800 ms after 1200 ms have
        // passed, and at least 1 ms.
        if (socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(request + '\n');
            socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
            // Waits until a whole line is there; a timeout or a closed connection ends the loop as
            // well, and the comparison below then fails.
            while (!socket.canReadLine()
                && socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {}
            if (socket.readLine(maxRequest) == answer)
                return true;
            lastError = QStringLiteral("no answer");
        } else {
            lastError = socket.errorString();
        }
        // Connecting can fail at once while the primary is not listening yet; the pause keeps the
        // retries from spinning.
        QThread::msleep(50);
    }
    m_error
        = QStringLiteral("Parlomatic is already running but did not answer on %1 (%2)").arg(socketPath(), lastError);
    return false;
}

} // namespace pm
