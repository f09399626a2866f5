/*
 * Serves set replies by path over HTTP/1.0 on the loopback address, plain or over TLS, with
 * redirects, a missing length, a rate cap or a stall. Each socket's request head is read once. Its
 * reply then lives in m_sending, and feed sends the body piece by piece, called again on each
 * bytesWritten and by a short timer while the rate cap holds it back.
 */
#include "local_http_server.h"

#include "test_tls.h"

#include <QSslConfiguration>

#include <QTcpSocket>
#include <QTimer>

namespace vtr::test {

namespace {
// The most bytes one feed call writes, and the unsent backlog above which feed waits for the next
// bytesWritten instead of adding more.
constexpr qint64 kPiece = 256 * 1024;
} // namespace

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
    // A TLS connection is handed over once its handshake is through.
    connect(&m_tlsServer, &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::onConnection);
}

LocalHttpServer::~LocalHttpServer()
{
    // Open connections end with the server; their handlers must not run then.
    for (QTcpSocket *socket : server().findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

bool LocalHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool LocalHttpServer::listenTls(const TestTls &tls)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(tls.server);
    config.setPrivateKey(tls.serverKey);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_tlsServer.setSslConfiguration(config);
    m_tls = true;
    return m_tlsServer.listen(QHostAddress::LocalHost, 0);
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/downs/")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(server().serverPort());
}

void LocalHttpServer::onConnection()
{
    while (QTcpSocket *socket = server().nextPendingConnection()) {
        // Dropping the record here stops feed and any pending retry from writing to a closed
        // socket.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_sending.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Bytes that arrive after the reply has begun are left unread rather than taken as a
            // new request.
            if (m_sending.contains(socket))
                return;
            // Peeking leaves a partial head in the buffer until a later readyRead brings its blank
            // line.
            const QByteArray request = socket->peek(8192);
            if (!request.contains("\r\n\r\n"))
                return;
            socket->readAll();
            const QList<QByteArray> parts = request.left(request.indexOf("\r\n")).split(' ');
            const QString path = parts.size() > 1 ? QString::fromUtf8(parts.at(1)) : QString();
            m_requests[path] += 1;
            if (m_silent.contains(path))
                return;
            if (!m_replies.contains(path)) {
                socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const Reply &reply = m_replies[path];
            if (!reply.redirectTo.isEmpty()) {
                socket->write("HTTP/1.0 302 Found\r\nLocation: " + reply.redirectTo
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
            // Without the length, the client can tell where the body ends only from the closing
            // connection.
            if (reply.sendLength)
                head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            head += "\r\n";
            Sending sending;
            sending.reply = reply;
            sending.since.start();
            m_sending.insert(socket, sending);
            socket->write(head);
            feed(socket);
        });
    }
}

void LocalHttpServer::feed(QTcpSocket *socket)
{
    auto it = m_sending.find(socket);
    if (it == m_sending.end() || socket->bytesToWrite() > kPiece)
        return;
    Sending &s = it.value();
    // With stallAfter 1000 and a 5000-byte body, end is 1000: those bytes go out, and the
    // connection then stays open with nothing more.
    const qint64 end =
        s.reply.stallAfter >= 0 ? qMin<qint64>(s.reply.stallAfter, s.reply.body.size()) : s.reply.body.size();
    if (s.sent < end) {
        qint64 n = qMin(kPiece, end - s.sent);
        if (s.reply.bytesPerSecond > 0) {
            // These are the bytes the rate allows by now: at 100000 B/s, 500 ms in and 30000 sent,
            // that is 20000. Below the smaller of n and 64 KiB it waits, so capped writes come in
            // pieces of at least 64 KiB or the whole rest.
            const qint64 allowed = s.since.elapsed() * s.reply.bytesPerSecond / 1000 - s.sent;
            if (allowed < qMin<qint64>(n, 64 * 1024)) {
                // The flag keeps at most one retry timer per socket.
                if (!s.waiting) {
                    s.waiting = true;
                    QTimer::singleShot(1, socket, [this, socket] {
                        const auto again = m_sending.find(socket);
                        if (again != m_sending.end())
                            again->waiting = false;
                        feed(socket);
                    });
                }
                return;
            }
            n = qMin(n, allowed);
        }
        socket->write(s.reply.body.constData() + s.sent, n);
        s.sent += n;
        return;
    }
    if (s.reply.stallAfter >= 0)
        return; // keeps the connection open, sends nothing more
    // The record is kept until the buffer drains; each bytesWritten calls feed again, and the last
    // one closes the socket.
    if (socket->bytesToWrite() == 0) {
        m_sending.erase(it);
        socket->disconnectFromHost();
    }
}

} // namespace vtr::test
