/*
 * Checks redirectAllowed against a table of redirect cases. Each row gives the address the
 * download began at, the address it has reached, the next address, and whether that step is
 * expected to be allowed; redirects() compares the function's answer row by row.
 */
#include "update/network_request.h"

#include <QTest>

using namespace vtr;

class TestNetworkRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where a download may be sent on: anywhere over HTTPS, over plain HTTP
    // only to the host and port it began at, and never back from HTTPS.
    void redirects_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("allowed");

        // s is both the source and the current address in most rows, so those rows test a first
        // redirect away from plain HTTP.
        const QString s = QStringLiteral("http://dl.example.invalid/downs/Vantorclip.rar");
        QTest::newRow("http, same host, other path") << s << s << "http://dl.example.invalid/mirror/a.rar" << true;
        // Port 80 is HTTP's default, so writing it out still counts as the same port as leaving it
        // unwritten.
        QTest::newRow("http, default port written out") << s << s << "http://dl.example.invalid:80/a.rar" << true;
        // Host names are expected to match regardless of letter case.
        QTest::newRow("http, host in capitals") << s << s << "http://DL.Example.invalid/a.rar" << true;
        QTest::newRow("http, other port") << s << s << "http://dl.example.invalid:8080/a.rar" << false;
        QTest::newRow("http, other host") << s << s << "http://mirror.example.invalid/a.rar" << false;
        // A subdomain counts as another host, not as the same one.
        QTest::newRow("http, a subdomain") << s << s << "http://x.dl.example.invalid/a.rar" << false;
        QTest::newRow("http, an address") << s << s << "http://127.0.0.2/a.rar" << false;
        QTest::newRow("http to https, other host") << s << s << "https://mirror.example.invalid/a.rar" << true;
        QTest::newRow("http to https, other port") << s << s << "https://dl.example.invalid:8443/a.rar" << true;
        QTest::newRow("https to https, other host") << "https://dl.example.invalid/a.rar"
                                                    << "https://dl.example.invalid/a.rar"
                                                    << "https://cdn.example.invalid/a.rar" << true;
        QTest::newRow("https back to http, same host") << "https://dl.example.invalid/a.rar"
                                                       << "https://dl.example.invalid/a.rar"
                                                       << "http://dl.example.invalid/a.rar" << false;
        // Here current differs from source: once HTTPS has been reached, even the first HTTP host
        // is refused.
        QTest::newRow("http, once https, back to http on the first host") << s << "https://cdn.example.invalid/a.rar"
                                                                          << "http://dl.example.invalid/a.rar" << false;
        // A user name in the address is refused even when the host and port match.
        QTest::newRow("http, same host, user name in the address")
            << s << s << "http://user@dl.example.invalid/a.rar" << false;
        QTest::newRow("ftp") << s << s << "ftp://dl.example.invalid/a.rar" << false;
        QTest::newRow("file") << s << s << "file:///etc/passwd" << false;
        // An address without a host is refused.
        QTest::newRow("no host") << s << s << "http:///a.rar" << false;
    }

    void redirects()
    {
        QFETCH(QString, source);
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(bool, allowed);
        QCOMPARE(redirectAllowed(QUrl(source), QUrl(current), QUrl(next)), allowed);
    }
};

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestNetworkRequest)
#include "test_network_request.moc"
