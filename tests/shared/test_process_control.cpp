/*
 * Tests the process-list and process-control helpers against real processes that
 * test::SleepingProcesses starts and cleanup ends after every test. Each name carries
 * m_procs.tag(). listProcesses must report the whole executable name. IsProcessRunning matches the
 * whole name regardless of case, while KillProcessByName also accepts a name that a process name
 * begins with. KillProcessByName ends one matching process per call and returns whether it found
 * one.
 */
#include "platform/process_list.h"
#include "shared/process_control.h"
#include "sleeping_processes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace vtr;

// Real processes: uniquely named copies of the system's sleep, longer than the
// 15 characters the kernel keeps as a process's short name.
class TestProcessControl : public QObject {
    Q_OBJECT

private:
    // Owns every process started by the tests; cleanup ends any that are still alive.
    test::SleepingProcesses m_procs;

    // Waits until the process has ended; false after the timeout.
    static bool ended(QProcess *p, int timeoutMs = 3000)
    {
        // The state is checked first because QProcess::waitForFinished returns false for a process
        // that is not running, which would report an ended process as still running.
        return p->state() == QProcess::NotRunning || p->waitForFinished(timeoutMs);
    }

private Q_SLOTS:
    // Every test needs the sleep copies, and a failure in initTestCase skips the whole test
    // object.
    void initTestCase() { QVERIFY(m_procs.isValid()); }

    void cleanup() { m_procs.endAll(); }

    void listShowsWholeExeName()
    {
        // This name is far beyond the short-name limit, so finding it in the list proves the list
        // reports the full name.
        const QString name = QStringLiteral("VtrLongProcessName%1.exe").arg(m_procs.tag());
        QProcess *p = m_procs.startCopy(name);
        QVERIFY(p);
        bool found = false;
        for (const platform::ProcessEntry &e : platform::listProcesses())
            found = found || (e.pid == p->processId() && e.exeName == name);
        QVERIFY(found);
    }

    void isProcessRunning_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expected");
        const QString name = QStringLiteral("VtrRunCheck%1.exe").arg(m_procs.tag());
        QTest::newRow("same") << name << true;
        QTest::newRow("upper case") << name.toUpper() << true;
        QTest::newRow("lower case") << name.toLower() << true;
        // Dropping ".exe" leaves a beginning of the name, which IsProcessRunning does not accept
        // even though KillProcessByName does.
        QTest::newRow("beginning only") << name.left(name.size() - 4) << false;
        QTest::newRow("longer") << name + QStringLiteral("x") << false;
        // A full path is not a process name and does not match.
        QTest::newRow("with folder") << m_procs.filePath(name) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void isProcessRunning()
    {
        QFETCH(QString, query);
        QFETCH(bool, expected);
        const QString name = QStringLiteral("VtrRunCheck%1.exe").arg(m_procs.tag());
        // The tagged name must be absent before the copy starts, or the later checks would prove
        // nothing.
        QVERIFY(!IsProcessRunning(name));
        QProcess *p = m_procs.startCopy(name);
        QVERIFY(p);
        QCOMPARE(IsProcessRunning(query), expected);
        // The test waits for the exit so the final check does not race with the process ending.
        p->kill();
        QVERIFY(ended(p));
        QVERIFY(!IsProcessRunning(name));
    }

    void killEndsOneProcessPerCall()
    {
        const QString name = QStringLiteral("VtrTwice%1.exe").arg(m_procs.tag());
        QProcess *a = m_procs.startCopy(name);
        QProcess *b = m_procs.startCopy(name);
        QVERIFY(a && b);

        // The upper-case name shows that killing also ignores case.
        QVERIFY(KillProcessByName(name.toUpper()));
        // One of the two ends, the other keeps running.
        QElapsedTimer t;
        t.start();
        // Both processes are polled in 20 ms slices until one ends or 3 s pass; waiting on only
        // one would block for the whole timeout if the other was the one killed.
        while (a->state() != QProcess::NotRunning && b->state() != QProcess::NotRunning && t.elapsed() < 3000) {
            a->waitForFinished(20);
            b->waitForFinished(20);
        }
        QVERIFY(a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning);
        QProcess *left = a->state() == QProcess::NotRunning ? b : a;
        // Staying alive for 200 ms is the evidence that the second copy survived the first kill.
        QVERIFY(!left->waitForFinished(200));
        QVERIFY(IsProcessRunning(name));

        QVERIFY(KillProcessByName(name));
        QVERIFY(ended(left));
        QVERIFY(!IsProcessRunning(name));
        // With no copy left, the call finds nothing and returns false.
        QVERIFY(!KillProcessByName(name));
    }

    void killMatchesOnlyItsOwnName()
    {
        const QString stem = QStringLiteral("VtrX%1").arg(m_procs.tag());
        const QString shortName = stem + QStringLiteral(".exe");
        const QString longName = stem + QStringLiteral("64.exe");
        // The longer name starts first, so it comes first in the list.
        QProcess *longer = m_procs.startCopy(longName);
        QVERIFY(longer);

        // ".exe" follows the tag directly in shortName, so it is not a beginning of the longer
        // name and must not match it.
        QVERIFY(!KillProcessByName(shortName));
        QVERIFY(!longer->waitForFinished(200));

        QProcess *shorter = m_procs.startCopy(shortName);
        QVERIFY(shorter);
        // Even with the longer name listed first, only the exact match ends.
        QVERIFY(KillProcessByName(shortName));
        QVERIFY(ended(shorter));
        QVERIFY(!longer->waitForFinished(200));

        // The common beginning matches the other tool as well.
        QVERIFY(KillProcessByName(stem));
        QVERIFY(ended(longer));
    }

    void killWithoutMatch()
    {
        QVERIFY(!KillProcessByName(QStringLiteral("VtrNobody%1.exe").arg(m_procs.tag())));
        // An empty name matches nothing, although it is a beginning of every name.
        QVERIFY(!KillProcessByName(QString()));
    }
};

QTEST_GUILESS_MAIN(TestProcessControl)
#include "test_process_control.moc"
