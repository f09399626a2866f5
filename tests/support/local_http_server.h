#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace vtr::test {

// A tiny HTTP/1.0 server on 127.0.0.1 for download tests. Serves the given
// paths with 200, anything else with 404; a path set "silent" is accepted but
// never answered.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    explicit LocalHttpServer(QObject *parent = nullptr);
    bool listen();
    QString baseUrl() const; // "http://127.0.0.1:<port>/downs/"
    void setFile(const QString &path, const QByteArray &body) { m_files.insert(path, body); }
    void setSilent(const QString &path) { m_silent.insert(path, true); }
    int requestCount(const QString &path) const { return m_requests.value(path); }

private:
    void onConnection();
    QTcpServer m_server;
    QHash<QString, QByteArray> m_files;
    QHash<QString, bool> m_silent;
    QHash<QString, int> m_requests;
};

} // namespace vtr::test
