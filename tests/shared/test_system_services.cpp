/*
 * Checks the shared system helpers against real clocks, files and network adapters, all through Qt
 * Test. DelaySeconds must wait the asked time while still running queued calls and timers and
 * while sleeping rather than spinning, and it must return at once for zero, negative or NaN input.
 * CopyFileDate must set the destination's modified and read times to the source's modification
 * time in whole seconds, leaving every file's contents and the source's times alone, and it must
 * fail without creating anything. The MAC address helpers must give six dash-separated upper-case
 * hex pairs. Every file test works inside one temporary folder, which initTestCase checks first.
 */
#include "shared/system_services.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <ctime>

using namespace vtr;

namespace {

// QFileDevice::setFileTime needs an open file, so the file is opened read-write first; the result
// is false as soon as opening or either time change fails, and the test then stops before it
// relies on wrong source times.
bool setTimes(const QString &path, const QDateTime &access, const QDateTime &modified)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(access, QFileDevice::FileAccessTime)
           && f.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

class TestSystemServices : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void delayWaitsAndHandlesEvents()
    {
        bool queuedRan = false;
        bool timerRan = false;
        // Queued before the wait, this call can only run if DelaySeconds processes events, so
        // queuedRan proves it does.
        QMetaObject::invokeMethod(
            this, [&] { queuedRan = true; }, Qt::QueuedConnection);
        QTimer::singleShot(50, this, [&] { timerRan = true; });
        QElapsedTimer wall;
        wall.start();
        // Process CPU time, set against the wall time below to tell a sleeping wait from a busy
        // loop.
        const std::clock_t cpuStart = std::clock();
        DelaySeconds(0.2);
        const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        QVERIFY(wall.elapsed() >= 200);
        // The upper bound catches a wait that overshoots badly; the message shows the measured
        // milliseconds.
        QVERIFY2(wall.elapsed() < 1000, qPrintable(QString::number(wall.elapsed())));
        QVERIFY(queuedRan);
        QVERIFY(timerRan);
        // The wait sleeps between rounds of events instead of spinning.
        QVERIFY2(cpuSeconds < 0.1, qPrintable(QString::number(cpuSeconds)));
    }

    void delayZeroOrBad_data()
    {
        // Negative and NaN delays must behave like zero: no measurable wait.
        QTest::addColumn<double>("seconds");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -5.0;
        QTest::newRow("not a number") << qQNaN();
    }

    void delayZeroOrBad()
    {
        QFETCH(double, seconds);
        bool queuedRan = false;
        QMetaObject::invokeMethod(
            this, [&] { queuedRan = true; }, Qt::QueuedConnection);
        QElapsedTimer wall;
        wall.start();
        DelaySeconds(seconds);
        // Even a zero delay must run pending events once, as queuedRan shows.
        QVERIFY(wall.elapsed() < 100);
        QVERIFY(queuedRan);
    }

    void copyFileDate()
    {
        const QString source = m_dir.filePath(QStringLiteral("source 源.mp4"));
        const QString destination = m_dir.filePath(QStringLiteral("out 出.mp4"));
        QVERIFY(test::writeFileBytes(source, "source bytes"));
        QVERIFY(test::writeFileBytes(destination, "output"));
        // The 890 ms part is set on purpose: the expected destination time below is 05:06:07 with
        // no milliseconds, so the copy keeps whole seconds only.
        const QDateTime modified(QDate(2021, 3, 4), QTime(5, 6, 7, 890));
        const QDateTime accessed(QDate(2020, 1, 2), QTime(3, 4, 5));
        QVERIFY(setTimes(source, accessed, modified));

        QVERIFY(CopyFileDate(source, destination));

        const QDateTime whole(QDate(2021, 3, 4), QTime(5, 6, 7));
        const QFileInfo out(destination);
        QCOMPARE(out.lastModified(), whole);
        QCOMPARE(out.lastRead(), whole); // not the source's access time
        const QFileInfo in(source);
        QCOMPARE(in.lastModified(), modified); // the source is left as it was
        QCOMPARE(in.lastRead(), accessed);
        QFile f(destination);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("output"));
    }

    void copyFileDateFailures()
    {
        const QString present = m_dir.filePath(QStringLiteral("present.txt"));
        QVERIFY(test::writeFileBytes(present, "x"));
        const QDateTime before = QFileInfo(present).lastModified();
        const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));

        // A missing source must fail and leave the destination's time as it was.
        QVERIFY(!CopyFileDate(missing, present));
        QCOMPARE(QFileInfo(present).lastModified(), before);

        QVERIFY(!CopyFileDate(present, missing));
        QVERIFY(!QFile::exists(missing)); // never created

        // An empty source path must fail as well.
        QVERIFY(!CopyFileDate(QString(), present));
    }

    void macText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("six bytes") << QByteArray("\x00\x1A\x2B\x3C\x4D\x5E", 6) << "00-1A-2B-3C-4D-5E";
        QTest::newRow("eight-byte field: first six")
            << QByteArray("\xFF\xEE\xDD\xCC\xBB\xAA\x99\x88", 8) << "FF-EE-DD-CC-BB-AA";
        QTest::newRow("short address still gives six pairs")
            << QByteArray("\x01\x02\x03\x04", 4) << "01-02-03-04-00-00";
        QTest::newRow("none") << QByteArray() << "00-00-00-00-00-00";
    }

    void macText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(BytesToMacText(bytes), text);
    }

    void macAddresses()
    {
        const QStringList addresses = GetMacAddresses();
        const QRegularExpression form(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$"));
        for (const QString &a : addresses)
            QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
        // Where /sys/class/net exists it holds one folder per interface, loopback included, so the
        // count must match exactly; elsewhere only the form of each address is checked.
        const QDir adapters(QStringLiteral("/sys/class/net"));
        if (adapters.exists())
            QCOMPARE(addresses.size(), adapters.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }

    void isWow64() { QCOMPARE(IsWow64(), 0); }
};

QTEST_GUILESS_MAIN(TestSystemServices)
#include "test_system_services.moc"
