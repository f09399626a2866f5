#include "local_http_server.h"
#include "test_tls.h"

#include "shared/app_state.h"
#include "update/download_file.h"
#include "update/version_check.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

namespace {

// A tiny HTTP/1.1 server on 127.0.0.1 for the download tests. Each path gets a
// canned answer; unknown paths get 404. Every request is counted and its
// header block kept.
class CannedHttpServer : public QObject {
public:
    // One canned reply. plain() fills the usual status-and-body case, and the other fields shape
    // the odd replies some tests need.
    struct Answer {
        int status = 200;
        QByteArray body;
        bool sendLength = true; // false: the body ends when the connection closes
        bool silent = false;    // accept the request, never answer
        QByteArray location;    // Location header (for redirects)
    };
    // Builds an Answer whose other fields keep their defaults: Content-Length sent, no Location,
    // not silent. serve also uses it for the 404 fallback.
    static Answer plain(int status, const QByteArray &body)
    {
        Answer a;
        a.status = status;
        a.body = body;
        return a;
    }

    // Each accepted socket is parented to this object, so it is deleted with the server. readyRead
    // may fire several times for one request, and each time it reaches serve.
    CannedHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
        // Port 0 lets the system pick a free port, which baseUrl and port read back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    // The version check fetches kVersionPath under this base URL, as the request counts in the
    // tests show.
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/downs/").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }
    void answer(const QByteArray &path, const Answer &a) { m_answers.insert(path, a); }
    // Zero for a path never requested, since QHash::value falls back to a default int.
    int requestCount(const QByteArray &path) const { return m_counts.value(path); }
    QByteArray lastHeaders() const { return m_lastHeaders; }

private:
    // Collects bytes for each socket until the blank line that ends the header block, because a
    // request can arrive in pieces; a request body is never read. The path is the second word of
    // the request line, e.g. "GET /downs/Vantorclip.txt HTTP/1.1" gives "/downs/Vantorclip.txt".
    // It is counted before the answer is chosen, so silent and 404 requests count too.
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = pending.left(end);
        pending.clear();
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray path = requestLine.value(1);
        ++m_counts[path];
        m_lastHeaders = head;

        // Unknown paths get a 404 with a short body.
        const Answer a = m_answers.value(path, plain(404, "not here"));
        // The socket stays open and unanswered, so only the client's own timeout ends the request.
        if (a.silent)
            return;
        // The reason phrase is a fixed word; only the status number varies.
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
        // Without Content-Length, only the close below marks the end of the body. The size-limit
        // tests use this to send a stream of unknown length.
        if (a.sendLength)
            reply += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        if (!a.location.isEmpty())
            reply += "Location: " + a.location + "\r\n";
        reply += "Connection: close\r\n\r\n" + a.body;
        socket->write(reply);
        // Closes after writing, as the Connection: close header says.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, int> m_counts;
    // Header bytes received so far for each socket that has not yet been answered.
    QHash<QTcpSocket *, QByteArray> m_pending;
    // Header block of the latest request, read by the Cache-Control check.
    QByteArray m_lastHeaders;
};

// Request path of the version file under baseUrl.
const QByteArray kVersionPath = "/downs/Vantorclip.txt";

} // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The tests talk to 127.0.0.1 only; a proxy from the environment must not interfere.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Each row pairs the raw bytes of a version file with the built-in version, and differs is
    // what versionDiffers should report. Spaces, CR and LF around the first line are ignored, but
    // a tab is not. The comparison is exact text, and lines may end in CRLF, LF or CR alone. A
    // byte-order mark picks the encoding, and a first line that is not shaped like a version never
    // counts as differing.
    void versionDiffers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("builtin");
        QTest::addColumn<bool>("differs");

        QTest::newRow("same") << QByteArray("072") << "072" << false;
        QTest::newRow("spaces around") << QByteArray("   072  \r\n") << "072" << false;
        // looksLikeVersion accepts tabs around a version, but the text comparison keeps the tab,
        // so "072\t" differs from "072".
        QTest::newRow("trailing tab") << QByteArray("072\t\r\n") << "072" << true;
        QTest::newRow("leading tab") << QByteArray("\t072") << "072" << true;
        QTest::newRow("newer") << QByteArray("073\r\n") << "072" << true;
        // Differs means any other version, not only a newer one, so an older server version also
        // counts.
        QTest::newRow("older") << QByteArray("071\r\n") << "072" << true;
        // Compared as text, so "72" differs from "072", although compareVersions ranks the two as
        // equal.
        QTest::newRow("no leading zero") << QByteArray("72\r\n") << "072" << true;
        QTest::newRow("longer") << QByteArray("0720") << "072" << true;
        QTest::newRow("case matters") << QByteArray("v1a") << "v1A" << true;
        QTest::newRow("further lines ignored") << QByteArray("072\r\n073\r\nwhat's new\r\n") << "072" << false;
        QTest::newRow("only first line counts") << QByteArray("073\r\n072\r\n") << "072" << true;
        QTest::newRow("LF lines") << QByteArray("072\n073\n") << "072" << false;
        QTest::newRow("CR-only lines") << QByteArray(" 072 \r073\r") << "072" << false;
        QTest::newRow("CR-only newer") << QByteArray("073\r072\r") << "072" << true;
        // The mark is dropped before the first line is compared.
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                  "072\r\n")
                                    << "072" << false;
        // The length has to be given because the bytes contain zeros, which would end a plain C
        // string: 2 mark bytes plus 5 two-byte characters ("072\r\n") make 12.
        QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE"
                                                     "0\0"
                                                     "7\0"
                                                     "2\0"
                                                     "\r\0\n\0",
                                                     12)
                                       << "072" << false;
        // Big-endian this time: 2 mark bytes plus 3 two-byte characters make 8, with each zero
        // byte before its digit.
        QTest::newRow("UTF-16BE newer") << QByteArray("\xFE\xFF"
                                                      "\0"
                                                      "0\0"
                                                      "7\0"
                                                      "3",
                                                      8)
                                        << "072" << true;
        // Only a first line shaped like a version offers an update.
        QTest::newRow("non-ASCII text is no version") << QByteArray("\xB0\xE6"
                                                                    "072")
                                                      << "072" << false;
        // A page's first line fails the version shape, so the 073 further down is never looked at.
        QTest::newRow("web page") << QByteArray("<!DOCTYPE html>\r\n<html><body>073</body></html>") << "072" << false;
        // It has digits, but the spaces inside mean it is no version.
        QTest::newRow("error text") << QByteArray("404 Not Found\r\n") << "072" << false;
        // A file without version text tells nothing about a newer version.
        QTest::newRow("empty file") << QByteArray() << "072" << false;
        // The first line decides on its own. It is blank once trimmed, so there is no version,
        // even though 073 follows.
        QTest::newRow("blank first line") << QByteArray("  \r\n073\r\n") << "072" << false;
    }

    void versionDiffers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, builtin);
        QFETCH(bool, differs);
        QCOMPARE(vtr::versionDiffers(bytes, builtin), differs);
    }

    // The rows mark the edges of looksLikeVersion. Tabs and spaces around are allowed, and 32
    // characters is the longest accepted. At least one digit is needed. ASCII letters, digits and
    // . - _ + pass. Spaces or tabs inside, markup, braces and full-width digits fail.
    void versionShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("version");

        QTest::newRow("digits") << "073" << true;
        QTest::newRow("dotted") << "1.2.3" << true;
        QTest::newRow("letters and digits") << "v1a" << true;
        QTest::newRow("pre-release") << "2.0.1-beta_2+7" << true;
        QTest::newRow("tabs around") << "\t 073\t" << true;
        QTest::newRow("32 characters") << QString(32, u'7') << true;
        QTest::newRow("33 characters") << QString(33, u'7') << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no digit") << "OK" << false;
        QTest::newRow("error sentence") << "404 Not Found" << false;
        QTest::newRow("doctype") << "<!DOCTYPE html>" << false;
        QTest::newRow("html tag") << "<html><head><title>Login</title>" << false;
        QTest::newRow("JSON") << "{\"version\":\"073\"}" << false;
        // Unicode counts these as digits, but they are not ASCII, and they are refused.
        QTest::newRow("full-width digits") << QStringLiteral("\uFF10\uFF17\uFF13") << false;
        QTest::newRow("inner tab") << "07\t3" << false;
    }

    void versionShape()
    {
        QFETCH(QString, text);
        QFETCH(bool, version);
        QCOMPARE(looksLikeVersion(text), version);
    }

    // The order of releases, each pair checked both ways round.
    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order"); // of a against b

        QTest::newRow("next") << "072"
                              << "073" << -1;
        QTest::newRow("by number, not by text") << "072"
                                                << "100" << -1;
        // As text "9" would sort after "10", so this row shows that runs of digits are compared by
        // value.
        QTest::newRow("shorter number") << "9"
                                        << "10" << -1;
        QTest::newRow("the same") << "072"
                                  << "072" << 0;
        // Leading zeros don't count here, while versionDiffers treats "72" and "072" as different
        // text.
        QTest::newRow("leading zero") << "72"
                                      << "072" << 0;
        QTest::newRow("dotted") << "1.2.9"
                                << "1.2.10" << -1;
        // An extra part makes a later release: 1.2 < 1.2.1.
        QTest::newRow("more parts") << "1.2"
                                    << "1.2.1" << -1;
        // Any suffix after the number makes a later release: 072 < 072a.
        QTest::newRow("suffix after the number") << "072"
                                                 << "072a" << -1;
        QTest::newRow("letters") << "072a"
                                 << "072b" << -1;
        // A number part sorts before a letter part: 1.2 < 1.a.
        QTest::newRow("number before letters") << "1.2"
                                               << "1.a" << -1;
        // Both values exceed 2^64 − 1 (about 1.8e19), so the order has to hold beyond 64-bit
        // integers: 20 nines against 1 followed by 20 zeros.
        QTest::newRow("numbers past 64 bits") << "99999999999999999999"
                                              << "100000000000000000000" << -1;
    }

    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // Swapping the arguments must flip the sign, and a version compared with itself must give
        // 0, so each row also checks that the order is symmetric.
        QCOMPARE(compareVersions(a, b), order);
        QCOMPARE(compareVersions(b, a), -order);
        QCOMPARE(compareVersions(a, a), 0);
    }

    // Same parsing rules as versionDiffers, but through a real fetch with status 200. offer is
    // what checkForNewVersion returns, and the rows are written for a built-in version of 072.
    void checkAgainstServer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offer");

        QTest::newRow("same, blanks around") << QByteArray("  072   \r\nnotes\r\n") << false;
        QTest::newRow("same, tab after") << QByteArray("072\t\r\n") << true;
        QTest::newRow("073") << QByteArray("073\r\n") << true;
        QTest::newRow("071") << QByteArray("071\r\n") << true;
        // Offered because the check compares text, not release order.
        QTest::newRow("72") << QByteArray("72") << true;
        QTest::newRow("further lines ignored") << QByteArray("072\r\n999\r\n") << false;
        QTest::newRow("CR-only lines") << QByteArray("072\r999\r") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // Captive portals and broken servers answer other pages with status 200.
        QTest::newRow("portal login page")
            << QByteArray("<html><head><title>Wi-Fi login</title></head></html>\r\n") << false;
        QTest::newRow("error text with status 200") << QByteArray("404 Not Found\r\n") << false;
    }

    // Each check makes exactly one request, and it leaves the work folder empty whatever the
    // answer.
    void checkAgainstServer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, offer);
        CannedHttpServer server;
        server.answer(kVersionPath, CannedHttpServer::plain(200, body));
        QTemporaryDir work;
        QVERIFY(work.isValid());

        QCOMPARE(checkForNewVersion(server.baseUrl(), work.path(), kBuiltinVersion), offer);
        QCOMPARE(server.requestCount(kVersionPath), 1);
        QVERIFY(!QFile::exists(work.filePath(kVersionFileName)));
        QVERIFY(QDir(work.path()).isEmpty()); // no temporary file left either
    }

    // Failures are quiet: no offer, nothing left behind, not even an older copy.
    void failedCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("404") << 404 << QByteArray("073");
        QTest::newRow("500") << 500 << QByteArray("073");
        // One byte over kDownloadMaxBytes fails the check, even with status 200 and a
        // version-shaped body.
        QTest::newRow("oversized") << 200 << QByteArray(kDownloadMaxBytes + 1, '7');
    }

    void failedCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        CannedHttpServer server;
        server.answer(kVersionPath, CannedHttpServer::plain(status, body));
        QTemporaryDir work;
        // This stale copy says 073, so reading it would offer an update. The check must answer
        // false and remove it.
        QFile stale(work.filePath(kVersionFileName));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("073\r\n");
        stale.close();

        QVERIFY(!checkForNewVersion(server.baseUrl(), work.path(), kBuiltinVersion));
        QCOMPARE(server.requestCount(kVersionPath), 1);
        QVERIFY(QDir(work.path()).isEmpty());
    }

    void serverDown()
    {
        // The probe takes a free port and closes as it leaves the block, so nothing listens there
        // and the connection is refused.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QTemporaryDir work;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(
            !checkForNewVersion(QStringLiteral("http://127.0.0.1:%1/downs/").arg(port), work.path(), kBuiltinVersion));
        // A refused connection must fail well inside 3 seconds instead of waiting for a timeout.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(QDir(work.path()).isEmpty());
    }

    void silentServerTimesOut()
    {
        CannedHttpServer server;
        // The request is accepted but never answered, so only the timeout ends the check.
        CannedHttpServer::Answer never;
        never.silent = true;
        server.answer(kVersionPath, never);
        QTemporaryDir work;
        const int timeout = 1500;

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!checkForNewVersion(server.baseUrl(), work.path(), kBuiltinVersion, timeout));
        const qint64 elapsed = clock.elapsed();
        // For the 1500 ms timeout, elapsed must lie between 1400 and 2500 ms. The lower bound
        // shows the timeout was waited out, and the upper bound shows nothing else held the check
        // up.
        QVERIFY2(elapsed >= timeout - 100 && elapsed < timeout + 1000, qPrintable(QString::number(elapsed)));
        QCOMPARE(server.requestCount(kVersionPath), 1);
        QVERIFY(QDir(work.path()).isEmpty());
    }

    // Two checks must make two requests, so no answer is reused between checks. The request also
    // carries Cache-Control: no-cache.
    void everyCheckAsksTheServer()
    {
        CannedHttpServer server;
        server.answer(kVersionPath, CannedHttpServer::plain(200, "073\r\n"));
        QTemporaryDir work;

        QVERIFY(checkForNewVersion(server.baseUrl(), work.path(), kBuiltinVersion));
        QVERIFY(checkForNewVersion(server.baseUrl(), work.path(), kBuiltinVersion));
        QCOMPARE(server.requestCount(kVersionPath), 2);
        QVERIFY(server.lastHeaders().contains("Cache-Control: no-cache"));
    }

    // The size limit holds with and without a Content-Length in the answer.
    void sizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("sendLength");
        QTest::addColumn<bool>("ok");

        // DownloadFile gets a limit of 64 in these rows: 64 bytes pass and 65 fail, whether the
        // size comes in Content-Length or only turns up while reading.
        QTest::newRow("at limit") << 64 << true << true;
        QTest::newRow("over limit") << 65 << true << false;
        QTest::newRow("at limit, no length") << 64 << false << true;
        QTest::newRow("over limit, no length") << 65 << false << false;
        // Far over the limit with no length: the download must stop and leave nothing behind.
        QTest::newRow("far over, no length") << 300000 << false << false;
    }

    void sizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, sendLength);
        QFETCH(bool, ok);
        CannedHttpServer server;
        CannedHttpServer::Answer a;
        a.body = QByteArray(size, 'x');
        a.sendLength = sendLength;
        server.answer("/f.bin", a);
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("f.bin"));

        const QString url = QStringLiteral("http://127.0.0.1:%1/f.bin").arg(server.port());
        QCOMPARE(DownloadFile(url, path, kDownloadTimeoutMs, 64), ok);
        QCOMPARE(QFile::exists(path), ok);
        if (ok) {
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), a.body);
        } else {
            // A refused download leaves no file, not even a partial one.
            QVERIFY(QDir(work.path()).isEmpty());
        }
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("ok");

        QTest::newRow("same host and port") << QStringLiteral("http://127.0.0.1:%1/target") << true;
        QTest::newRow("relative") << QStringLiteral("/target") << true;
        QTest::newRow("same address, other port") << QStringLiteral("http://127.0.0.1:%2/target") << false;
        QTest::newRow("other host name") << QStringLiteral("http://localhost:%1/target") << false;
        QTest::newRow("file scheme") << QStringLiteral("file:///etc/hostname") << false;
    }

    void redirects()
    {
        QFETCH(QString, location);
        QFETCH(bool, ok);
        CannedHttpServer server;
        CannedHttpServer other;
        CannedHttpServer::Answer moved;
        moved.status = 302;
        // The ports are known only once both servers listen, so %1 and %2 are filled in here.
        moved.location = location.replace("%1", QString::number(server.port()))
                             .replace("%2", QString::number(other.port()))
                             .toUtf8();
        server.answer("/moved", moved);
        // Both servers serve /target, so a redirect to the other port, if followed, would succeed
        // and show up in its request count.
        for (CannedHttpServer *s : {&server, &other})
            s->answer("/target", CannedHttpServer::plain(200, "073"));
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("f.txt"));

        const QString url = QStringLiteral("http://127.0.0.1:%1/moved").arg(server.port());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(DownloadFile(url, path, 5000), ok);
        QCOMPARE(QFile::exists(path), ok);
        // A refused redirect ends at once, without trying the other address.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // No request on the other server shows that the refused redirect was not followed.
        QCOMPARE(other.requestCount("/target"), 0);
    }

    // The silent downloads follow the same rule through an HTTPS server on
    // the same address: each redirect is judged by the address the download
    // stands at, so once over HTTPS it never goes back to plain HTTP, not
    // even to the server it began at.
    void redirectsThroughHttps_data()
    {
        // Where the HTTPS server's /hop sends the download on (%1: the plain
        // server's port, %2: another HTTPS server's); empty: it serves the
        // file itself.
        QTest::addColumn<QString>("hop");
        QTest::addColumn<bool>("ok");
        QTest::newRow("http, https, the file there") << QString() << true;
        QTest::newRow("http, https, https") << QStringLiteral("https://127.0.0.1:%2/target") << true;
        QTest::newRow("http, https, back to http on the first host and port")
            << QStringLiteral("http://127.0.0.1:%1/target") << false;
    }

    // The plain server redirects /moved to the HTTPS server's /hop, which either serves the file
    // or redirects again, as the row says.
    void redirectsThroughHttps()
    {
        QFETCH(QString, hop);
        QFETCH(bool, ok);
        // The test certificate is trusted in this process only, so the local HTTPS servers pass
        // the TLS check.
        const test::TestTls tls = test::TestTls::make();
        QVERIFY(!tls.isNull());
        tls.trustInThisProcess();
        test::LocalHttpServer plain;
        test::LocalHttpServer https;
        test::LocalHttpServer otherHttps;
        QVERIFY(plain.listen());
        QVERIFY(https.listenTls(tls));
        QVERIFY(otherHttps.listenTls(tls));
        for (test::LocalHttpServer *s : {&plain, &otherHttps})
            s->setFile(QStringLiteral("/target"), "073");
        plain.setRedirect(QStringLiteral("/moved"),
                          QStringLiteral("https://127.0.0.1:%1/hop").arg(https.port()).toUtf8());
        if (hop.isEmpty())
            https.setFile(QStringLiteral("/hop"), "073");
        else
            https.setRedirect(QStringLiteral("/hop"), hop.replace("%1", QString::number(plain.port()))
                                                          .replace("%2", QString::number(otherHttps.port()))
                                                          .toUtf8());
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("f.txt"));

        QCOMPARE(DownloadFile(QStringLiteral("http://127.0.0.1:%1/moved").arg(plain.port()), path, 5000), ok);
        QVERIFY(https.requestCount(QStringLiteral("/hop")) > 0); // the HTTPS leg was taken
        QCOMPARE(QFile::exists(path), ok);
        // The plain server's /target must never be fetched, in any row.
        QCOMPARE(plain.requestCount(QStringLiteral("/target")), 0);
        // The other HTTPS server is reached only in the row that redirects there.
        QCOMPARE(otherHttps.requestCount(QStringLiteral("/target")) > 0, ok && !hop.isEmpty());
    }

    // Each row must fail and leave the folder empty. The cases are a file scheme, text that is no
    // URL, an empty URL, and a save path whose folder does not exist.
    void badArguments_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("goodFolder");

        QTest::newRow("file URL") << QStringLiteral("file:///etc/hostname") << true;
        QTest::newRow("not a URL") << QStringLiteral("::") << true;
        QTest::newRow("empty URL") << QString() << true;
        // The URL is well formed; the save path points into folders that were never made.
        QTest::newRow("missing folder") << QStringLiteral("http://127.0.0.1:1/x") << false;
    }

    void badArguments()
    {
        QFETCH(QString, url);
        QFETCH(bool, goodFolder);
        QTemporaryDir work;
        const QString path =
            goodFolder ? work.filePath(QStringLiteral("f.txt")) : work.filePath(QStringLiteral("no/such/f.txt"));
        QVERIFY(!DownloadFile(url, path));
        QVERIFY(QDir(work.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "test_version_check.moc"
