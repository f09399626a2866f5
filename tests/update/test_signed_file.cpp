#include "signing.h"
#include "test_support.h"
#include "update/signed_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vtr;
using vtr::test::TestSigningKey;

namespace {

QByteArray sha(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

} // namespace

class TestSignedFile : public QObject {
    Q_OBJECT

private:
    TestSigningKey m_key;

private Q_SLOTS:
    void goodStatementGivesItsFacts()
    {
        TestSigningKey key;
        const QByteArray content = "payload bytes";
        const auto facts =
            key.verifier().verify(key.signatureFile("Vantorclip.rar", content), QStringLiteral("Vantorclip.rar"));
        QVERIFY(facts);
        QCOMPARE(facts->name, QStringLiteral("Vantorclip.rar"));
        QCOMPARE(facts->size, content.size());
        QCOMPARE(facts->sha256, sha(content));
    }

    // Every way a signature file can be wrong is refused.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("signatureFile");
        QTest::addColumn<QString>("expectedName");

        const TestSigningKey &key = m_key;
        TestSigningKey other;
        const QByteArray good = key.signatureFile("Vantorclip.rar", "content");
        const QString name = QStringLiteral("Vantorclip.rar");
        QByteArray sizeChanged = good;
        sizeChanged.replace("size: 7", "size: 8");
        QByteArray hashChanged = good;
        const qsizetype at = hashChanged.indexOf("sha256: ") + 8;
        hashChanged[at] = hashChanged.at(at) == 'a' ? 'b' : 'a';
        QByteArray crlf = good;
        crlf.replace("\n", "\r\n");
        QByteArray upperHex = good;
        upperHex.replace(at, 64, good.mid(at, 64).toUpper());
        QByteArray badBase64 = good;
        badBase64.insert(badBase64.indexOf("signature: ") + 11, "*");

        QTest::newRow("other name (a genuine archive served as the tool)") << good << "VirOduro.dll";
        QTest::newRow("name differs in case") << good << "vantorclip.rar";
        QTest::newRow("other key") << other.signatureFile("Vantorclip.rar", "content") << name;
        QTest::newRow("size changed after signing") << sizeChanged << name;
        QTest::newRow("hash changed after signing") << hashChanged << name;
        QTest::newRow("CR LF line ends") << crlf << name;
        QTest::newRow("upper-case hex") << upperHex << name;
        QTest::newRow("bad base64") << badBase64 << name;
        QTest::newRow("signature line missing") << good.left(good.indexOf("signature: ")) << name;
        QTest::newRow("extra line") << good + "note: x\n" << name;
        QTest::newRow("no final line end") << good.chopped(1) << name;
        QTest::newRow("empty") << QByteArray() << name;
        QTest::newRow("oversized file") << good + QByteArray(kMaxSignatureFileBytes, '\n') << name;
        SignedFacts huge{name, kMaxSignedBytes + 1, sha("x")};
        QTest::newRow("size over the limit") << key.signatureFileFor(huge) << name;
        SignedFacts negative{name, -1, sha("x")};
        QTest::newRow("negative size") << key.signatureFileFor(negative) << name;
        QByteArray leadingZero = key.signatureFileFor(SignedFacts{name, 7, sha("content")});
        leadingZero.replace("size: 7", "size: 07");
        QTest::newRow("size with a leading zero") << leadingZero << name;
        QByteArray otherFormat = good;
        otherFormat.replace("Vantorclip signed file 1", "Vantorclip signed file 2");
        QTest::newRow("other format line") << otherFormat << name;
        QVERIFY(key.verifier().verify(good, name)); // the rows differ from a good file only as named
    }

    void refused()
    {
        QFETCH(QByteArray, signatureFile);
        QFETCH(QString, expectedName);
        QVERIFY(!m_key.verifier().verify(signatureFile, expectedName));
    }

    // The built-in keys never accept a key made elsewhere: nothing but the
    // verifier's constructor brings in another key.
    void builtInKeysRefuseTestKeys()
    {
        TestSigningKey key;
        qputenv("VTR_PUBLIC_KEY", key.publicKeyHex().toLatin1());
        QVERIFY(
            !SignatureVerifier().verify(key.signatureFile("Vantorclip.rar", "x"), QStringLiteral("Vantorclip.rar")));
        qunsetenv("VTR_PUBLIC_KEY");
    }

    // Room for two keys: a file signed with either is accepted; an empty slot
    // accepts nothing.
    void twoKeySlots()
    {
        TestSigningKey oldKey;
        TestSigningKey newKey;
        const SignatureVerifier both({oldKey.publicKey(), newKey.publicKey()});
        const SignatureVerifier withEmptySlot({SignatureVerifier::PublicKey{}, newKey.publicKey()});
        const QString name = QStringLiteral("Vantorclip.rar");
        QVERIFY(both.verify(oldKey.signatureFile(name, "a"), name));
        QVERIFY(both.verify(newKey.signatureFile(name, "a"), name));
        QVERIFY(!withEmptySlot.verify(oldKey.signatureFile(name, "a"), name));
        QVERIFY(withEmptySlot.verify(newKey.signatureFile(name, "a"), name));
    }

    void verifyFile()
    {
        TestSigningKey key;
        QTemporaryDir dir;
        const QByteArray content(100000, 'v');
        const QByteArray signature = key.signatureFile("Vantorclip.rar", content);
        const QString good = dir.filePath("good.rar");
        const QString changed = dir.filePath("changed.rar");
        const QString shorter = dir.filePath("short.rar");
        const QString link = dir.filePath("link.rar");
        QByteArray tampered = content;
        tampered[5000] = 'w';
        QVERIFY(test::writeFileBytes(good, content));
        QVERIFY(test::writeFileBytes(changed, tampered));
        QVERIFY(test::writeFileBytes(shorter, content.chopped(1)));
        QVERIFY(QFile::link(good, link));

        const SignatureVerifier verifier = key.verifier();
        const QString name = QStringLiteral("Vantorclip.rar");
        QVERIFY(verifier.verifyFile(good, signature, name));
        QVERIFY(!verifier.verifyFile(changed, signature, name));
        QVERIFY(!verifier.verifyFile(shorter, signature, name));
        QVERIFY(!verifier.verifyFile(link, signature, name));
        QVERIFY(!verifier.verifyFile(dir.filePath("missing.rar"), signature, name));
        QVERIFY(!verifier.verifyFile(dir.path(), signature, name));
    }

    void sha256InPieces()
    {
        const QByteArray data = QByteArray(300000, 'q') + "tail";
        Sha256 hash;
        for (qsizetype i = 0; i < data.size(); i += 7777)
            hash.add(data.mid(i, 7777));
        QCOMPARE(hash.result(), sha(data));
        Sha256 empty;
        QCOMPARE(empty.result(), sha(QByteArray()));
    }
};

QTEST_GUILESS_MAIN(TestSignedFile)
#include "test_signed_file.moc"
