/*
 * Serves scripted HTTP answers to tests. Each accepted socket gathers its bytes in m_pending until
 * a whole request is in; onData() then records the request and answers, stays silent or breaks off
 * as the mode says. A flood goes on in floodMore(), driven by the socket's bytesWritten signal.
 * Everything runs from Qt signals, so the server's thread must run its event loop for a client to
 * get an answer.
 */
#include "support/LoopbackServer.h"

#include <QTcpSocket>
#include <QUrl>

#include <algorithm>

namespace pm::test {

LoopbackServer::LoopbackServer(const QHostAddress& host)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::onConnection);
    // No port is given, so the system picks a free one; address() and port() report it.
    m_server.listen(host);
}

LoopbackServer::~LoopbackServer() { m_server.close(); }

QString LoopbackServer::address() const
{
    return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(port());
}

void LoopbackServer::onConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The pointer serves only as a key here. Without the removal, a later socket at the same
        // address would inherit old bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] {
            m_pending.remove(socket);
            m_flooded.remove(socket);
        });
    }
}

void LoopbackServer::onData(QTcpSocket* socket)
{
    // A request can arrive in pieces split anywhere; each early return below keeps the bytes for
    // the next readyRead.
    QByteArray& data = m_pending[socket];
    data += socket->readAll();
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing header counts as 0, so a plain GET is complete at its blank line. With headerEnd
    // 100 and a length of 20, 124 bytes are needed, 4 of them the blank-line separator.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (data.size() - headerEnd - 4 < length)
        return;
    request.body = data.mid(headerEnd + 4, length);
    m_requests.append(request);
    data.clear();

    switch (mode) {
    case Mode::reply: {
        // With a location ending in /b, a request for /a gets `status` and the Location header,
        // one for /b gets 200.
        const bool redirects = !location.isEmpty() && request.path != QUrl(QString::fromUtf8(location)).path().toUtf8();
        const int status = location.isEmpty() || redirects ? this->status : 200;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        // Responses with 204 or 304 carry no body in HTTP.
        if (status != 204 && status != 304)
            response
                += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (redirects)
            response += "Location: " + location + "\r\n";
        response += "Connection: close\r\n\r\n";
        if (status != 204 && status != 304)
            response += body;
        socket->write(response);
        socket->flush();
        socket->disconnectFromHost();
        break;
    }
    case Mode::close:
        // Drops the connection at once, whereas disconnectFromHost() first sends what is still
        // queued.
        socket->abort();
        break;
    case Mode::closeInHeaders:
        socket->write("HTTP/1.1 200 OK\r\nContent-Ty");
        socket->disconnectFromHost();
        break;
    case Mode::silent:
        break;
    case Mode::raw:
        socket->write(body);
        socket->flush();
        socket->disconnectFromHost();
        break;
    case Mode::flood:
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType
            + "\r\nConnection: close\r\n\r\n");
        // The entry must exist before floodMore() runs, which ignores sockets without one.
        m_flooded.insert(socket, 0);
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { floodMore(socket); });
        floodMore(socket);
        break;
    }
}

void LoopbackServer::floodMore(QTcpSocket* socket)
{
    // A little at a time, as the client takes it: bounded by floodBytes.
    constexpr qint64 chunk = 256 * 1024;
    // Adding a chunk only when at most one is queued keeps the buffer within 512 KiB.
    if (!m_flooded.contains(socket) || socket->bytesToWrite() > chunk)
        return;
    qint64& sent = m_flooded[socket];
    if (sent >= floodBytes) {
        socket->disconnectFromHost();
        return;
    }
    // The last chunk is cut to fit: 600 KiB goes out as 256, 256 and 88.
    const qint64 n = std::min(chunk, floodBytes - sent);
    socket->write(QByteArray(n, 'z'));
    sent += n;
}

} // namespace pm::test
