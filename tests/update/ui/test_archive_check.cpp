#include "signing.h"
#include "test_support.h"
#include "update/ui/archive_check.h"
#include "update/update_bounds.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace vtr;

class TestArchiveCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The check runs on a worker thread: the caller's event loop keeps
    // turning (windows paint and answer) until the answer is there.
    void eventLoopTurnsWhileChecking_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        // The folder and its files: as many entries as an update holds.
        QList<test::ArchiveEntry> many;
        for (int i = 0; i + 1 < kMaxUpdateEntries; ++i)
            many.append({QStringLiteral("data/f%1.txt").arg(i), QByteArray::number(i)});
        QTest::newRow("as many entries as an update holds") << test::makeArchive(many) << true;
        QTest::newRow("not an archive") << QByteArray("plain text") << false;
    }

    void eventLoopTurnsWhileChecking()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QTemporaryDir root;
        QVERIFY(test::writeFileBytes(root.filePath("Vantorclip.rar"), bytes));
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&turns] { ++turns; });
        ticker.start();
        QCOMPARE(archiveReadableInBackground(root.filePath("Vantorclip.rar")), readable);
        if (readable)
            QVERIFY(turns > 0);
    }
};

QTEST_MAIN(TestArchiveCheck)
#include "test_archive_check.moc"
