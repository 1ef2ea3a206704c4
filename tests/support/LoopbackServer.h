#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace pm::test {

// A tiny HTTP/1.1 server on 127.0.0.1 for the tests that post feedback or
// fetch the update feed: it reads one request per connection (headers and a
// Content-Length body) and then does what `mode` says. Every request it read
// is kept.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        reply, // answers `status` with `body`
        close, // closes the connection without answering
        closeInHeaders, // sends part of the status line and headers, then closes
        silent, // never answers
        raw, // writes `body` as it is, no HTTP around it, and closes
        flood, // answers `status` and then `floodBytes` of body, without a length
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    explicit LoopbackServer(const QHostAddress& host = QHostAddress::LocalHost);
    ~LoopbackServer() override;

    quint16 port() const { return m_server.serverPort(); }
    QString address() const;

    Mode mode = Mode::reply;
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    // When set, a request anywhere but at this address's path is answered
    // with `status` and this Location; one at it with 200.
    QByteArray location;
    // What flood sends after the headers; it stops early when the client goes.
    qint64 floodBytes = 0;

    const QList<Request>& requests() const { return m_requests; }
    // Connections accepted, whether or not a request came.
    int connections() const { return m_connections; }

private:
    void onConnection();
    void onData(QTcpSocket* socket);
    void floodMore(QTcpSocket* socket);

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_pending;
    QMap<QTcpSocket*, qint64> m_flooded; // body bytes a flood wrote so far
    QList<Request> m_requests;
    int m_connections = 0;
};

} // namespace pm::test
