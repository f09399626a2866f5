/*
 * Exercises signedDownload end to end against local HTTP and HTTPS servers that each test starts
 * for itself. A test publishes a payload and, beside it at the path plus kSignatureSuffix, a
 * signature file from a test signing key. It then calls signedDownload with that key's verifier
 * and checks the return value and the target file's bytes. In most tests the target already holds
 * kOld, so a refused download shows as those bytes left in place. initTestCase runs before the
 * other slots, turning proxies off and trusting the test certificate. Each data-driven slot
 * fetches the columns its _data table adds.
 */
#include "local_http_server.h"
#include "signing.h"
#include "test_tls.h"
#include "test_support.h"
#include "update/signed_download.h"

#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using vtr::test::LocalHttpServer;
using vtr::test::TestSigningKey;
using vtr::test::TestTls;

namespace {

// Payload with a recognisable pattern, so a swapped byte is caught.
QByteArray payload(qsizetype size)
{
    // Qt::Uninitialized skips zero-filling, which is safe to do here only because the loop below
    // writes every byte.
    QByteArray data(size, Qt::Uninitialized);
    // Each byte mixes i*131 with i/251, so neighbouring bytes differ and the slow i/251 term
    // shifts the pattern as the file grows: i=1 gives 131, i=2 gives 262 & 0xff = 6.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    return data;
}

// kName is the name signature files are made for; the URL's last segment must carry the same name
// for the download to be accepted.
const QString kName = QStringLiteral("Vantorclip.rar");
const QString kPath = QStringLiteral("/downs/Vantorclip.rar");
// Written to the target before most downloads, so a refusal is proven by these bytes still being
// there.
const QByteArray kOld = "the older file";

} // namespace

class TestSignedDownload : public QObject {
    Q_OBJECT

private:
    // One key for the whole run; files it signs pass m_key.verifier(), while files from any fresh
    // TestSigningKey do not.
    TestSigningKey m_key;
    // Made once with the object; initTestCase checks it is not null before any HTTPS test depends
    // on it.
    TestTls m_tls = TestTls::make();

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(!m_tls.isNull());
        // Lets the servers started with listenTls(m_tls) complete TLS handshakes with this
        // process.
        m_tls.trustInThisProcess();
    }

    // What the server publishes at the payload's path and beside it; only a
    // payload that is exactly the signed file replaces the older file.
    void payloads_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Whether the reply announces its length; rows without it make the download detect
        // truncation or extra bytes from the body alone.
        QTest::addColumn<bool>("sendLength");
        QTest::addColumn<QByteArray>("signature"); // empty: none published
        QTest::addColumn<QString>("servedAs");
        QTest::addColumn<bool>("kept");

        // 300000 bytes, so the flipped byte at 123456 and the cut at 200000 both fall well inside
        // the body.
        const QByteArray good = payload(300000);
        const QByteArray goodSig = m_key.signatureFile(kName, good);
        QByteArray tampered = good;
        // XOR with 1 flips the lowest bit of one byte: the size stays 300000, so only the hash can
        // tell this body apart.
        tampered[123456] = static_cast<char>(tampered.at(123456) ^ 1);
        TestSigningKey stranger;

        QTest::newRow("good") << good << true << goodSig << kPath << true;
        QTest::newRow("good, no length sent") << good << false << goodSig << kPath << true;
        QTest::newRow("tampered") << tampered << true << goodSig << kPath << false;
        // The signature still states 300000 bytes, so 200000 bytes must be refused whether or not
        // a length is sent.
        QTest::newRow("truncated") << good.left(200000) << true << goodSig << kPath << false;
        QTest::newRow("truncated, no length") << good.left(200000) << false << goodSig << kPath << false;
        // 300001 bytes, one more than signed; the row without a length appends 50000 bytes
        // instead.
        QTest::newRow("oversized") << good + "x" << true << goodSig << kPath << false;
        QTest::newRow("oversized, no length") << good + payload(50000) << false << goodSig << kPath << false;
        // An empty signature column means payloads() publishes no signature file and also checks
        // the payload was never requested.
        QTest::newRow("unsigned") << good << true << QByteArray() << kPath << false;
        QTest::newRow("signed by a stranger") << good << true << stranger.signatureFile(kName, good) << kPath << false;
        // The good signature is published beside the other name, so refusal shows the name checked
        // comes from the URL, not from the file's contents.
        QTest::newRow("mis-named: the archive served as the tool")
            << good << true << goodSig << QStringLiteral("/downs/VirOduro.dll") << false;
        // A lone line end is not empty, so it is published; the verifier must refuse it as a
        // signature file.
        QTest::newRow("empty signature file") << good << true << QByteArray("\n") << kPath << false;
    }

    void payloads()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, sendLength);
        QFETCH(QByteArray, signature);
        QFETCH(QString, servedAs);
        QFETCH(bool, kept);

        LocalHttpServer server;
        QVERIFY(server.listen());
        LocalHttpServer::Reply reply;
        reply.body = body;
        reply.sendLength = sendLength;
        // setReply rather than setFile, so the row controls whether a length is announced.
        server.setReply(servedAs, reply);
        if (!signature.isEmpty())
            server.setFile(servedAs + kSignatureSuffix, signature);

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target.bin"));
        // The target must exist with kOld beforehand, so a refused row can be told from a deleted
        // file.
        QVERIFY(test::writeFileBytes(target, kOld));

        DrellsDL dl;
        // "/downs/" is 7 characters, so "/downs/Vantorclip.rar".mid(7) leaves "Vantorclip.rar",
        // appended to the server's base URL.
        const QString url = server.baseUrl() + servedAs.mid(QStringLiteral("/downs/").size());
        // The return value says whether the target was replaced, and must match the row's
        // expectation exactly.
        QCOMPARE(signedDownload(dl, url, target, m_key.verifier()), kept);
        QCOMPARE(test::fileBytes(target), kept ? body : kOld);
        // No temporary file is left behind either way.
        QCOMPARE(test::folderEntries(dir.path()), QStringList{QStringLiteral("target.bin")});
        // Without a good signature the payload is never asked for.
        if (signature.isEmpty())
            QCOMPARE(server.requestCount(servedAs), 0);
    }

    // With rules.keepSignature the signature file is also written beside the target at target plus
    // kSignatureSuffix; here the target does not exist beforehand, so a fresh file is created.
    void keepsSignatureBesideWhenAsked()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body = payload(5000);
        const QByteArray sig = m_key.signatureFile(kName, body);
        server.setFile(kPath, body);
        server.setFile(kPath + kSignatureSuffix, sig);
        QTemporaryDir dir;
        const QString target = dir.filePath(kName);

        DrellsDL dl;
        PayloadRules rules;
        rules.keepSignature = true;
        QVERIFY(signedDownload(dl, server.baseUrl() + kName, target, m_key.verifier(), rules));
        QCOMPARE(test::fileBytes(target + kSignatureSuffix), sig);
        // The kept signature must still verify the written target under kName, the name the target
        // was saved as.
        QVERIFY(m_key.verifier().verifyFile(target, test::fileBytes(target + kSignatureSuffix), kName));
    }

    // The media tool must be a program of this system: a genuine, signed
    // file of another kind (a Windows program) is not taken.
    void requiredHead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ELF program") << QByteArray("\x7f"
                                                   "ELF"
                                                   "\x02\x01\x01")
                                            + payload(4000)
                                     << true;
        // The explicit length 4 is needed because the embedded zero byte would otherwise end the
        // literal after three bytes.
        QTest::newRow("Windows program") << QByteArray("MZ\x90\x00", 4) + payload(4000) << false;
        // Two bytes, shorter than the required head: the check must refuse it rather than read
        // past the end.
        QTest::newRow("shorter than the magic") << QByteArray("\x7f"
                                                              "E")
                                                << false;
    }

    void requiredHead()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        // The file is signed and served as VirOduro.dll but saved under another name, so the
        // signed name checked is the served one.
        const QString name = QStringLiteral("VirOduro.dll");
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/") + name, body);
        server.setFile(QStringLiteral("/downs/") + name + kSignatureSuffix, m_key.signatureFile(name, body));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("VtrMediaTool.dll"));
        QVERIFY(test::writeFileBytes(target, kOld));

        DrellsDL dl;
        PayloadRules rules;
        // kProgramHead is the leading bytes the payload must start with; a signed file without
        // them is refused.
        rules.requiredHead = kProgramHead;
        QCOMPARE(signedDownload(dl, server.baseUrl() + name, target, m_key.verifier(), rules), kept);
        QCOMPARE(test::fileBytes(target), kept ? body : kOld);
    }

    // A file signed for an older release than the rules allow is refused
    // before its body is asked for.
    void oldestVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("oldest"); // empty: no limit
        QTest::addColumn<bool>("kept");
        // With oldest "072", versions "073" and "072" pass and "071" fails; an empty oldest sets
        // no limit.
        QTest::newRow("newer") << "073"
                               << "072" << true;
        QTest::newRow("the same") << "072"
                                  << "072" << true;
        QTest::newRow("older") << "071"
                               << "072" << false;
        QTest::newRow("older, no limit") << "071"
                                         << "" << true;
    }

    void oldestVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, oldest);
        QFETCH(bool, kept);
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body = payload(3000);
        server.setFile(kPath, body);
        // The version is part of the signed statement, so it is known before the payload is
        // requested.
        server.setFile(kPath + kSignatureSuffix, m_key.signatureFile(kName, body, version));
        QTemporaryDir dir;
        const QString target = dir.filePath(kName);
        QVERIFY(test::writeFileBytes(target, kOld));

        DrellsDL dl;
        PayloadRules rules;
        rules.oldestVersion = oldest;
        QCOMPARE(signedDownload(dl, server.baseUrl() + kName, target, m_key.verifier(), rules), kept);
        QCOMPARE(test::fileBytes(target), kept ? body : kOld);
        // Zero requests on refusal proves the version was judged from the signature file alone.
        QCOMPARE(server.requestCount(kPath), kept ? 1 : 0);
    }

    // A target that is a link is refused: the file it points to stays.
    void linkTargetRefused()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body = payload(1000);
        server.setFile(kPath, body);
        server.setFile(kPath + kSignatureSuffix, m_key.signatureFile(kName, body));
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
        QVERIFY(test::writeFileBytes(elsewhere, kOld));
        const QString link = dir.filePath(kName);
        // QFile::link makes a symbolic link, so the target path points at elsewhere.txt.
        QVERIFY(QFile::link(elsewhere, link));

        DrellsDL dl;
        QVERIFY(!signedDownload(dl, server.baseUrl() + kName, link, m_key.verifier()));
        QCOMPARE(test::fileBytes(elsewhere), kOld);
        // The link itself is left as a link, not replaced by a regular file.
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // The payload's address answers with a redirect. The file may come from
    // the same host and port, or over HTTPS; a plain-HTTP answer cannot send
    // the download to another host or port, even to a genuine file there.
    void redirects_data()
    {
        QTest::addColumn<QString>("location"); // %1: the first server's port, %2: the other's
        QTest::addColumn<bool>("kept");
        QTest::newRow("same host and port") << "http://127.0.0.1:%1/mirror/Vantorclip.rar" << true;
        // A relative location resolves against the first server, so it stays on the same host and
        // port.
        QTest::newRow("relative") << "/mirror/Vantorclip.rar" << true;
        QTest::newRow("same address, other port") << "http://127.0.0.1:%2/mirror/Vantorclip.rar" << false;
        QTest::newRow("other host name") << "http://localhost:%2/mirror/Vantorclip.rar" << false;
    }

    void redirects()
    {
        QFETCH(QString, location);
        QFETCH(bool, kept);
        LocalHttpServer server;
        LocalHttpServer other;
        QVERIFY(server.listen());
        QVERIFY(other.listen());
        const QByteArray body = payload(20000);
        // Both servers publish the same genuine body, so a refusal can only come from the redirect
        // rule, not from a bad file.
        for (LocalHttpServer *s : {&server, &other})
            s->setFile(QStringLiteral("/mirror/Vantorclip.rar"), body);
        location.replace("%1", QString::number(server.port())).replace("%2", QString::number(other.port()));
        // Only the payload's path redirects; the signature is still fetched directly from the
        // first server.
        server.setRedirect(kPath, location.toUtf8());
        server.setFile(kPath + kSignatureSuffix, m_key.signatureFile(kName, body));
        QTemporaryDir dir;
        const QString target = dir.filePath(kName);
        QVERIFY(test::writeFileBytes(target, kOld));

        DrellsDL dl;
        QCOMPARE(signedDownload(dl, server.baseUrl() + kName, target, m_key.verifier()), kept);
        QCOMPARE(test::fileBytes(target), kept ? body : kOld);
        // The other server must never be asked, in any row, including rows whose redirect points
        // at it.
        QCOMPARE(other.requestCount(QStringLiteral("/mirror/Vantorclip.rar")), 0);
    }

    // Redirects through an HTTPS server on the same address: each one is
    // judged by the address the download stands at, not the one it began
    // at. Once over HTTPS, a plain-HTTP answer may not bring it back to
    // plain HTTP, not even to the first server.
    void redirectsThroughHttps_data()
    {
        // Where the HTTPS server's /hop sends the download on (%1: the plain
        // server's port, %2: another HTTPS server's); empty: it serves the
        // file itself.
        QTest::addColumn<QString>("hop");
        QTest::addColumn<bool>("kept");
        QTest::newRow("http, https, the file there") << "" << true;
        QTest::newRow("http, https, https") << "https://127.0.0.1:%2/mirror/Vantorclip.rar" << true;
        QTest::newRow("http, https, back to http on the first host and port")
            << "http://127.0.0.1:%1/mirror/Vantorclip.rar" << false;
    }

    void redirectsThroughHttps()
    {
        QFETCH(QString, hop);
        QFETCH(bool, kept);
        LocalHttpServer plain;
        LocalHttpServer https;
        LocalHttpServer otherHttps;
        QVERIFY(plain.listen());
        // Both HTTPS servers share m_tls, whose certificate initTestCase trusted.
        QVERIFY(https.listenTls(m_tls));
        QVERIFY(otherHttps.listenTls(m_tls));
        const QByteArray body = payload(20000);
        const QString mirror = QStringLiteral("/mirror/Vantorclip.rar");
        for (LocalHttpServer *s : {&plain, &otherHttps})
            s->setFile(mirror, body);
        plain.setFile(kPath + kSignatureSuffix, m_key.signatureFile(kName, body));
        // The first hop always goes from plain HTTP to the HTTPS server's /hop.
        plain.setRedirect(kPath, QStringLiteral("https://127.0.0.1:%1/hop").arg(https.port()).toUtf8());
        // With no hop the HTTPS server answers /hop with the file itself, ending the chain there.
        if (hop.isEmpty())
            https.setFile(QStringLiteral("/hop"), body);
        else
            https.setRedirect(QStringLiteral("/hop"), hop.replace("%1", QString::number(plain.port()))
                                                          .replace("%2", QString::number(otherHttps.port()))
                                                          .toUtf8());
        QTemporaryDir dir;
        const QString target = dir.filePath(kName);
        QVERIFY(test::writeFileBytes(target, kOld));

        DrellsDL dl;
        QCOMPARE(signedDownload(dl, plain.baseUrl() + kName, target, m_key.verifier()), kept);
        // Every row reaches the HTTPS server, so the refusal in the last row is judged at the
        // HTTPS address.
        QVERIFY(https.requestCount(QStringLiteral("/hop")) > 0); // the HTTPS leg was taken
        QCOMPARE(test::fileBytes(target), kept ? body : kOld);
        // Returning to the plain server's mirror is refused before any request is made for it.
        QCOMPARE(plain.requestCount(mirror), 0);
        // The second HTTPS server is asked only in the row that redirects there and succeeds.
        QCOMPARE(otherHttps.requestCount(mirror) > 0, kept && !hop.isEmpty());
    }

    void serverFileNames()
    {
        // The name is the last path segment, with any query string dropped.
        QCOMPARE(serverFileName(QStringLiteral("https://h.invalid/downs/Vantorclip.rar")), kName);
        QCOMPARE(serverFileName(QStringLiteral("https://h.invalid/downs/Vantorclip.rar?x=1")), kName);
        // A path ending in a slash has no file name, giving an empty string.
        QCOMPARE(serverFileName(QStringLiteral("https://h.invalid/downs/")), QString());
    }
};

// Builds a non-GUI main that runs the slots; the moc include follows because the Q_OBJECT class is
// defined in this .cpp.
QTEST_GUILESS_MAIN(TestSignedDownload)
#include "test_signed_download.moc"
