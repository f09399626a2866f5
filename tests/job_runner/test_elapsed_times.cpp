// The times a row's cell and the status panel show.
#include "job_runner/elapsed_times.h"

#include <QDateTime>
#include <QTest>

using namespace vtr;

class TestElapsedTimes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void elapsed_data();
    void elapsed();
};

// file() shows h:mm:ss and counts the whole-second boundaries passed: going from 900 to 1100 ms
// gives 1 second, but 100 to 900 gives 0. Hours run past 24, and a clock that went back gives 0.
void TestElapsedTimes::elapsed_data()
{
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<QString>("expected");
    const qint64 base = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)).toMSecsSinceEpoch();
    QTest::newRow("boundary passed in 200 ms") << base + 900 << base + 1100 << "0:00:01";
    QTest::newRow("no boundary in 800 ms") << base + 100 << base + 900 << "0:00:00";
    QTest::newRow("1:02:03") << base << base + 3723000 << "1:02:03";
    QTest::newRow("past a day") << base << base + 25 * 3600000LL << "25:00:00";
    QTest::newRow("clock went back") << base + 5000 << base << "0:00:00";
}

void TestElapsedTimes::elapsed()
{
    QFETCH(qint64, startMs);
    QFETCH(qint64, nowMs);
    QFETCH(QString, expected);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    // The job's start is a minute before the file's start, so the total must never be less than
    // the file's seconds.
    const ElapsedTimes t = GetElapsedTimes(start, start.addSecs(-60), now);
    QCOMPARE(t.file(), expected);
    QVERIFY(t.totalSeconds >= t.fileSeconds);
}

QTEST_GUILESS_MAIN(TestElapsedTimes)
#include "test_elapsed_times.moc"
