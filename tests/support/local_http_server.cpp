/*
 * Answers each request on the loopback address with a stored body (200), with a 404, or, for
 * silent paths, with nothing, counting every request by its path first. Each answered socket is
 * closed after its one reply.
 */
#include "local_http_server.h"

#include <QTcpSocket>

namespace vtr::test {

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
}

// Port 0 lets the system pick a free port, which baseUrl then reads.
bool LocalHttpServer::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/downs/").arg(m_server.serverPort());
}

void LocalHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The head must arrive whole: until its blank line is in, the bytes stay buffered for
            // a later readyRead.
            const QByteArray request = socket->peek(8192);
            if (!request.contains("\r\n\r\n"))
                return;
            socket->readAll();
            const QList<QByteArray> parts = request.left(request.indexOf("\r\n")).split(' ');
            // This is the request line's target, such as "/downs/a.bin" from "GET /downs/a.bin
            // HTTP/1.0", so paths given to setFile must carry the /downs/ prefix to match URLs
            // built from baseUrl.
            const QString path = parts.size() > 1 ? QString::fromUtf8(parts.at(1)) : QString();
            m_requests[path] += 1;
            if (m_silent.contains(path))
                return;
            QByteArray reply;
            if (m_files.contains(path)) {
                const QByteArray &body = m_files.value(path);
                reply = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            } else {
                reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            }
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }
}

} // namespace vtr::test
