/*
 * Tests that parseHardwareAddress turns colon-separated hex pairs into bytes, and that
 * networkAdapterAddresses reads a folder with one subfolder per adapter, each holding ifindex and
 * address files, and returns the addresses in interface-number order.
 */
#include "platform/net_adapters.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr::platform;

class TestNetAdapters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("ethernet") << "02:fc:00:00:00:1a\n" << QByteArray("\x02\xFC\x00\x00\x00\x1A", 6);
        QTest::newRow("upper case") << "AA:BB:CC:DD:EE:FF" << QByteArray("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
        // Four pairs give four bytes, so the address length is not fixed at six.
        QTest::newRow("four bytes") << "00:00:00:00" << QByteArray(4, '\0');
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("not hex") << "zz:00" << QByteArray();
        // A three-digit pair, like empty or non-hex text, gives an empty array rather than a
        // partial result.
        QTest::newRow("too long a pair") << "123:00" << QByteArray();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(parseHardwareAddress(text), bytes);
    }

    void orderAndGaps()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        // name, interface number, address file (null: none)
        const struct {
            const char *name;
            const char *index;
            const char *address;
        } adapters[] = {
            {"eth0", "4\n", "02:fc:00:00:00:01\n"},
            {"lo", "1\n", "00:00:00:00:00:00\n"},
            {"tun0", "2\n", "\n"},
            {"wlan0", "3\n", nullptr},
        };
        for (const auto &a : adapters) {
            QVERIFY(root.mkdir(QString::fromLatin1(a.name)));
            const QString base = root.filePath(QString::fromLatin1(a.name)) + u'/';
            QVERIFY(vtr::test::writeFileBytes(base + QStringLiteral("ifindex"), a.index));
            if (a.address)
                QVERIFY(vtr::test::writeFileBytes(base + QStringLiteral("address"), a.address));
        }
        // Entries follow the interface numbers 1 to 4, not the folder names, so eth0 with number 4
        // comes last; the blank address file and the missing one each still fill their slot with
        // an empty array.
        const QList<QByteArray> expected = {QByteArray(6, '\0'), QByteArray(), QByteArray(),
                                            QByteArray("\x02\xFC\x00\x00\x00\x01", 6)};
        QCOMPARE(networkAdapterAddresses(dir.path()), expected);
        // A root folder that does not exist gives an empty list.
        QVERIFY(networkAdapterAddresses(dir.filePath(QStringLiteral("none"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNetAdapters)
#include "test_net_adapters.moc"
