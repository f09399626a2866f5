/*
 * Checks SignatureVerifier and the signature-file format it reads: a statement of name, size,
 * SHA-256 and, for most names, a version, followed by a signature line. verify returns those facts
 * only when every part matches exactly, and refuses everything else. TestSigningKey makes good
 * signature files and a verifier for its own public key, and most refused rows start from one good
 * file and change one thing. Further tests cover the keys built in from VTR_UPDATE_PUBLIC_KEYS,
 * the CMake script that validates that option, and verifyFile on files on disk. The last test
 * compares the incremental Sha256 with Qt's hash.
 */
#include "signing.h"
#include "test_support.h"
#include "update/signed_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using vtr::test::TestSigningKey;

namespace {

// Reference SHA-256 from Qt, used to check the verifier's facts and the project's own Sha256.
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
    // verify returns optional facts: "payload bytes" is 13 bytes, so size must read back 13, with
    // the name and hash as signed.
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

        // Rows signed with m_key are checked by refused() with the same key's verifier, so only
        // their edits can cause refusal.
        const TestSigningKey &key = m_key;
        TestSigningKey other;
        const QByteArray good = key.signatureFile("Vantorclip.rar", "content");
        const QString name = QStringLiteral("Vantorclip.rar");
        QByteArray sizeChanged = good;
        // "content" is 7 bytes, so the statement reads size: 7; changing it after signing must
        // break the signature.
        sizeChanged.replace("size: 7", "size: 8");
        QByteArray hashChanged = good;
        // Adding 8 skips "sha256: " to the first hex digit, which is then swapped for another hex
        // digit so only the signature can catch it.
        const qsizetype at = hashChanged.indexOf("sha256: ") + 8;
        hashChanged[at] = hashChanged.at(at) == 'a' ? 'b' : 'a';
        QByteArray crlf = good;
        crlf.replace("\n", "\r\n");
        QByteArray upperHex = good;
        // The same hash written in upper-case hex must still be refused, as the format is taken
        // byte for byte.
        upperHex.replace(at, 64, good.mid(at, 64).toUpper());
        QByteArray badBase64 = good;
        // "signature: " is 11 characters, so the star lands at the start of the base64 value.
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
        // chopped(1) removes the final line end.
        QTest::newRow("no final line end") << good.chopped(1) << name;
        QTest::newRow("empty") << QByteArray() << name;
        // Padding with kMaxSignatureFileBytes line ends puts the file over the limit by at least
        // its original length.
        QTest::newRow("oversized file") << good + QByteArray(kMaxSignatureFileBytes, '\n') << name;
        // signatureFileFor signs any facts, so these rows carry valid signatures and are refused
        // by the value checks alone.
        SignedFacts huge{name, kMaxSignedBytes + 1, sha("x"), kBuiltinVersion};
        QTest::newRow("size over the limit") << key.signatureFileFor(huge) << name;
        SignedFacts negative{name, -1, sha("x"), kBuiltinVersion};
        QTest::newRow("negative size") << key.signatureFileFor(negative) << name;
        QByteArray leadingZero = key.signatureFileFor(SignedFacts{name, 7, sha("content"), kBuiltinVersion});
        leadingZero.replace("size: 7", "size: 07");
        QTest::newRow("size with a leading zero") << leadingZero << name;
        QByteArray otherFormat = good;
        otherFormat.replace("Vantorclip signed file 1", "Vantorclip signed file 2");
        QTest::newRow("other format line") << otherFormat << name;
        QByteArray versionChanged = good;
        versionChanged.replace("version: 072", "version: 073");
        QTest::newRow("version changed after signing") << versionChanged << name;
        QByteArray versionMoved = good;
        versionMoved.replace("version: 072\n", "");
        // The version line is moved in front of the name line, so order is part of the format.
        versionMoved.insert(versionMoved.indexOf("name: "), "version: 072\n");
        QTest::newRow("version line out of place") << versionMoved << name;
        // The unchanged file passes, so each refused row differs from an accepted file only by its
        // named change.
        QVERIFY(key.verifier().verify(good, name)); // the rows differ from a good file only as named
    }

    void refused()
    {
        QFETCH(QByteArray, signatureFile);
        QFETCH(QString, expectedName);
        QVERIFY(!m_key.verifier().verify(signatureFile, expectedName));
    }

    // Every statement names the release it belongs to; only the version
    // file's may go without, since it names versions itself.
    void versionLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version"); // empty: no version line
        QTest::addColumn<bool>("accepted");

        QTest::newRow("update archive") << "Vantorclip.rar"
                                        << "073" << true;
        QTest::newRow("update archive, no version") << "Vantorclip.rar"
                                                    << "" << false;
        QTest::newRow("setup archive, no version") << "Vantorclip_Setup.rar"
                                                   << "" << false;
        QTest::newRow("media tool, no version") << "VirOduro.dll"
                                                << "" << false;
        // Only the version file may omit the version line; it is accepted with or without one.
        QTest::newRow("version file, no version") << "Vantorclip.txt"
                                                  << "" << true;
        QTest::newRow("version file with one") << "Vantorclip.txt"
                                               << "073" << true;
        QTest::newRow("dotted version") << "Vantorclip.rar"
                                        << "1.2.3" << true;
        // Surrounding blanks and tabs are not trimmed, so they make the version invalid.
        QTest::newRow("blank before the version") << "Vantorclip.rar"
                                                  << " 073" << false;
        QTest::newRow("tab after the version") << "Vantorclip.rar"
                                               << "073\t" << false;
        QTest::newRow("not a version") << "Vantorclip.rar"
                                       << "<html>" << false;
        QTest::newRow("no digit") << "Vantorclip.rar"
                                  << "abc" << false;
    }

    void versionLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(bool, accepted);
        // An empty version makes signatureFile write no version line, per the column comment.
        const auto facts = m_key.verifier().verify(m_key.signatureFile(name, "content", version), name);
        QCOMPARE(facts.has_value(), accepted);
        // An accepted version reads back exactly as signed.
        if (accepted)
            QCOMPARE(facts->version, version);
    }

    // The build's keys (VTR_UPDATE_PUBLIC_KEYS) are the ones the program
    // checks against.
    void builtInKeysAreTheConfiguredOnes()
    {
        // The default constructor holds the built-in keys only.
        const SignatureVerifier builtIn;
        QStringList hex;
        for (const SignatureVerifier::PublicKey &key : builtIn.keys())
            hex.append(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(key.data()), key.size()).toHex()));
        // The option is lower-cased, split on commas and trimmed so that a value such as "A, B"
        // compares equal to the hex list.
        QStringList configured = QStringLiteral(VTR_UPDATE_PUBLIC_KEYS).toLower().split(u',');
        for (QString &key : configured)
            key = key.trimmed();
        QCOMPARE(hex, configured);
    }

    // What the build option accepts: one or two keys of 64 hex digits; any
    // other value stops the configure step.
    void configuredKeysChecked_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("keys"); // 0: refused

        const QString a = QStringLiteral("a3ed461ca55275cb68f007d5130a0fce92b7829d2c9245f8ec71aad904c0c8d8");
        const QString b = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
        QTest::newRow("one key") << a << 1;
        QTest::newRow("two keys") << a + "," + b << 2;
        QTest::newRow("upper case, blank after the comma") << a.toUpper() + ", " + b << 2;
        QTest::newRow("empty") << "" << 0;
        // The third key is b with F turned to E, so it is new: the refusal is about the count, not
        // a duplicate.
        QTest::newRow("three keys") << a + "," + b + "," + b.toUpper().replace("F", "E") << 0;
        QTest::newRow("63 digits") << a.chopped(1) << 0;
        QTest::newRow("65 digits") << a + "0" << 0;
        QTest::newRow("not hex") << a.chopped(1) + "g" << 0;
        QTest::newRow("all zero") << QString(64, u'0') << 0;
        // Keys differing only in case count as the same key.
        QTest::newRow("the same key twice") << a + "," + a.toUpper() << 0;
        QTest::newRow("empty second key") << a + "," << 0;
    }

    void configuredKeysChecked()
    {
        QFETCH(QString, value);
        QFETCH(int, keys);
        QTemporaryDir dir;
        const QString header = dir.filePath("update_keys.h");
        // Runs the key script in CMake's script mode with the option and an output header path;
        // success must match the row exactly.
        QProcess cmake;
        cmake.start(QStringLiteral(VTR_CMAKE_COMMAND),
                    {"-DVTR_UPDATE_PUBLIC_KEYS=" + value, "-DVTR_UPDATE_KEYS_HEADER=" + header, "-P",
                     QStringLiteral(VTR_UPDATE_KEYS_SCRIPT)});
        // Waits up to 60 seconds for the script to finish.
        QVERIFY(cmake.waitForFinished(60000));
        QCOMPARE(cmake.exitCode() == 0, keys > 0);
        QCOMPARE(QFile::exists(header), keys > 0);
        if (keys > 0) {
            const QByteArray text = test::fileBytes(header);
            // The header's array is sized by the key count, written just before "> kConfigured".
            QVERIFY(text.contains(", " + QByteArray::number(keys) + "> kConfigured"));
            // Every accepted row starts with key a, so its first three and last two bytes must
            // appear as hex literals.
            QVERIFY(text.contains("{{0xa3,0xed,0x46,"));
            QVERIFY(text.contains("0xc8,0xd8}}"));
        }
    }

    // The built-in keys never accept a key made elsewhere: nothing but the
    // verifier's constructor brings in another key.
    void builtInKeysRefuseTestKeys()
    {
        TestSigningKey key;
        // Even with the test key offered through the environment, the default verifier refuses its
        // files; the variable is unset afterwards so later tests do not see it.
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
        // An empty PublicKey in the first slot must match no signature, while the second slot
        // still works.
        const SignatureVerifier withEmptySlot({SignatureVerifier::PublicKey{}, newKey.publicKey()});
        const QString name = QStringLiteral("Vantorclip.rar");
        QVERIFY(both.verify(oldKey.signatureFile(name, "a"), name));
        QVERIFY(both.verify(newKey.signatureFile(name, "a"), name));
        QVERIFY(!withEmptySlot.verify(oldKey.signatureFile(name, "a"), name));
        QVERIFY(withEmptySlot.verify(newKey.signatureFile(name, "a"), name));
    }

    // verifyFile reads the bytes on disk: one changed byte, one byte short, a link to the good
    // file, a missing path and a directory are all refused.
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
        // 300004 bytes in 7777-byte pieces is 39 add calls, the last of 4478 bytes; 7777 is not a
        // multiple of 64, so pieces cross SHA-256 block boundaries.
        for (qsizetype i = 0; i < data.size(); i += 7777)
            hash.add(data.mid(i, 7777));
        QCOMPARE(hash.result(), sha(data));
        Sha256 empty;
        // With no add calls the result must equal the hash of empty input.
        QCOMPARE(empty.result(), sha(QByteArray()));
    }
};

// Same non-GUI runner as the download tests; the moc include supplies this file's Q_OBJECT code.
QTEST_GUILESS_MAIN(TestSignedFile)
#include "test_signed_file.moc"
