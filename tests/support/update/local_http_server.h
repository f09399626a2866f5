#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QSslServer>
#include <QTcpServer>

class QTcpSocket;

namespace vtr::test {

struct TestTls;

// A tiny HTTP/1.0 server on 127.0.0.1 for download tests, or with
// listenTls() an HTTPS one. Serves the given
// paths with 200, anything else with 404; a path set "silent" is accepted but
// never answered. Bodies are sent in pieces as the connection takes them, so
// large ones do not pile up in memory twice.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        QByteArray body;
        bool sendLength = true;    // false: the body ends when the connection closes
        qint64 stallAfter = -1;    // >= 0: send the headers and this many bytes, then nothing more
        qint64 bytesPerSecond = 0; // > 0: the body is sent no faster (a network link's speed)
        QByteArray redirectTo{};   // not empty: a "302 Found" to this address, no body
    };

    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;
    bool listen();
    // Listens for HTTPS instead, with the server certificate tls made.
    bool listenTls(const TestTls &tls);
    quint16 port() const { return server().serverPort(); }
    QString baseUrl() const; // "http://127.0.0.1:<port>/downs/" ("https:" with TLS)
    void setFile(const QString &path, const QByteArray &body) { m_replies.insert(path, Reply{body}); }
    void setReply(const QString &path, const Reply &reply) { m_replies.insert(path, reply); }
    void setRedirect(const QString &path, const QByteArray &to)
    {
        Reply reply;
        reply.redirectTo = to;
        m_replies.insert(path, reply);
    }
    void setSilent(const QString &path) { m_silent.insert(path, true); }
    void remove(const QString &path) { m_replies.remove(path); }
    int requestCount(const QString &path) const { return m_requests.value(path); }

private:
    QTcpServer &server() { return m_tls ? m_tlsServer : m_server; }
    const QTcpServer &server() const { return m_tls ? m_tlsServer : m_server; }
    void onConnection();
    void feed(QTcpSocket *socket);

    struct Sending {
        Reply reply;
        qint64 sent = 0;
        QElapsedTimer since;
        bool waiting = false; // a timer will feed it
    };
    QTcpServer m_server;
    QSslServer m_tlsServer;
    bool m_tls = false;
    QHash<QString, Reply> m_replies;
    QHash<QString, bool> m_silent;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket *, Sending> m_sending;
};

} // namespace vtr::test
