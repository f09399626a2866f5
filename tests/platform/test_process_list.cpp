#include "platform/process_list.h"
#include "sleeping_processes.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace vtr::platform;

// The fast name test against real processes: copies of the system's sleep
// under unique names longer than the kernel's 15-character short name.
class TestProcessList : public QObject {
    Q_OBJECT

private:
    vtr::test::SleepingProcesses m_procs;

    // Listed by listProcesses(), and found by firstProcess() as well.
    static bool listed(const QString &name)
    {
        const QList<ProcessEntry> all = listProcesses();
        const bool inList =
            std::any_of(all.begin(), all.end(), [&](const ProcessEntry &e) { return e.exeName == name; });
        const bool first = firstProcess([&](const ProcessEntry &e) { return e.exeName == name; }).has_value();
        return inList && first;
    }

    static bool notListed(const QString &name)
    {
        const QList<ProcessEntry> all = listProcesses();
        return std::none_of(all.begin(), all.end(), [&](const ProcessEntry &e) { return e.exeName == name; })
               && !firstProcess([&](const ProcessEntry &e) { return e.exeName == name; });
    }

    // State letter and parent of a process from /proc/PID/stat.
    static QPair<QChar, qint64> stateAndParent(qint64 pid)
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return {QChar(), 0};
        const QByteArray line = f.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2)
            return {QChar(), 0};
        return {QChar::fromLatin1(rest.at(0).at(0)), rest.at(1).toLongLong()};
    }

    static int processCount()
    {
        int n = 0;
        for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool ok = false;
            name.toLongLong(&ok);
            n += ok ? 1 : 0;
        }
        return n;
    }

    // A zombie child of the given parent, or 0 when none came.
    static qint64 zombieChildOf(qint64 parent, int timeoutMs = vtr::test::kHangGuardMs)
    {
        QElapsedTimer t;
        t.start();
        do {
            const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &name : pids) {
                bool ok = false;
                const qint64 pid = name.toLongLong(&ok);
                if (!ok)
                    continue;
                const auto [state, ppid] = stateAndParent(pid);
                if (ppid == parent && state == u'Z')
                    return pid;
            }
            QTest::qWait(20);
        } while (t.elapsed() < timeoutMs);
        return 0;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_procs.isValid()); }

    void cleanup() { m_procs.endAll(); }

    void findsWholeNameIgnoringCase_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expected");
        const QString name = m_procs.uniqueName(QStringLiteral("FastNameTest"));
        QTest::newRow("same") << name << true;
        QTest::newRow("upper case") << name.toUpper() << true;
        QTest::newRow("lower case") << name.toLower() << true;
        QTest::newRow("first 15 characters") << name.left(15) << false;
        QTest::newRow("beginning only") << name.left(name.size() - 4) << false;
        QTest::newRow("longer") << name + QStringLiteral("x") << false;
        QTest::newRow("with folder") << m_procs.filePath(name) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void findsWholeNameIgnoringCase()
    {
        QFETCH(QString, query);
        QFETCH(bool, expected);
        const QString name = m_procs.uniqueName(QStringLiteral("FastNameTest"));
        QVERIFY(name.size() >= 20);
        QVERIFY(!anyProcessNamed(name));
        QProcess *p = m_procs.start(m_procs.copyOfSleep(name), {QStringLiteral("30")});
        QVERIFY(p);
        QCOMPARE(anyProcessNamed(query), expected);
        p->kill();
        QVERIFY(p->waitForFinished(vtr::test::kHangGuardMs));
        QVERIFY(!anyProcessNamed(name));
    }

    // Names beyond ASCII compare by Unicode case rules, as QString does.
    void nonAsciiName()
    {
        const QString name = QStringLiteral("Vtr视频Ärger%1.exe").arg(m_procs.tag());
        QProcess *p = m_procs.start(m_procs.copyOfSleep(name), {QStringLiteral("30")});
        QVERIFY(p);
        QVERIFY(anyProcessNamed(name));
        QVERIFY(anyProcessNamed(name.toUpper()));
        QVERIFY(anyProcessNamed(name.toLower()));
        QVERIFY(!anyProcessNamed(QStringLiteral("Vtr视频Arger%1.exe").arg(m_procs.tag())));
        QVERIFY(listed(name));
    }

    // The same answer as searching the full list, for every listed name.
    void agreesWithTheList()
    {
        QProcess *p =
            m_procs.start(m_procs.copyOfSleep(m_procs.uniqueName(QStringLiteral("Listed"))), {QStringLiteral("30")});
        QVERIFY(p);
        const QList<ProcessEntry> all = listProcesses();
        QVERIFY(!all.isEmpty());
        // Other programs' processes may end in between: only one that still
        // runs under that name must be found.
        const auto stillRuns = [](const ProcessEntry &e) {
            return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(e.pid)).symLinkTarget()).fileName()
                   == e.exeName;
        };
        for (const ProcessEntry &e : all)
            QVERIFY2(anyProcessNamed(e.exeName) || !stillRuns(e), qPrintable(e.exeName));
        // Every listed process is this user's.
        for (const ProcessEntry &e : all) {
            struct stat st { };
            if (::stat(qPrintable(QStringLiteral("/proc/%1").arg(e.pid)), &st) == 0)
                QCOMPARE(st.st_uid, ::getuid());
        }
    }

    // The short name is taken from the name the program was started by and
    // can differ from the executable's; only the executable counts.
    void startedThroughLinkMatchesTheExecutable()
    {
        const QString real = m_procs.uniqueName(QStringLiteral("RealExecutable"));
        const QString link = m_procs.uniqueName(QStringLiteral("OtherLinkName"));
        const QString linkPath = m_procs.filePath(link);
        QVERIFY(QFile::link(m_procs.copyOfSleep(real), linkPath));
        QProcess *p = m_procs.start(linkPath, {QStringLiteral("30")});
        QVERIFY(p);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(p->processId()));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(comm.readAll().trimmed()), link.left(15));
        QVERIFY(anyProcessNamed(real));
        QVERIFY(!anyProcessNamed(link));
        QVERIFY(listed(real));
    }

    void deletedExecutableStillFound()
    {
        const QString name = m_procs.uniqueName(QStringLiteral("DeletedWhileRunning"));
        QProcess *p = m_procs.start(m_procs.copyOfSleep(name), {QStringLiteral("30")});
        QVERIFY(p);
        QVERIFY(QFile::remove(m_procs.filePath(name)));
        QVERIFY(anyProcessNamed(name));
        QVERIFY(listed(name));
    }

    // A child that has ended but was never reaped by its parent.
    void zombiesAreSkipped()
    {
        const QString name = m_procs.uniqueName(QStringLiteral("ZombieChild"));
        const QString copy = m_procs.copyOfSleep(name);
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!copy.isEmpty() && !sleep.isEmpty());
        // The shell starts the copy in the background, then becomes a sleep
        // that never waits for it.
        QProcess *parent =
            m_procs.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("\"$0\" 0 & exec \"$1\" 30"), copy, sleep});
        QVERIFY(parent);
        const qint64 zombie = zombieChildOf(parent->processId());
        QVERIFY(zombie > 0);
        QVERIFY(!anyProcessNamed(name));
        QVERIFY(notListed(name));
    }

    void otherUsersProcessesAreIgnored()
    {
        if (::getuid() != 0)
            QSKIP("needs to start a process as another user (run as root)");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv not found");
        const QString name = m_procs.uniqueName(QStringLiteral("OtherUsersProcess"));
        const QString copy = m_procs.copyOfSleep(name);
        QProcess *p = m_procs.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                              QStringLiteral("--clear-groups"), copy, QStringLiteral("30")});
        QVERIFY(p);
        // Once setpriv has handed over to the copy.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QStringLiteral("/proc/%1/exe").arg(p->processId())).symLinkTarget() == copy,
                                 vtr::test::kHangGuardMs);
        QVERIFY(!anyProcessNamed(name));
        QVERIFY(notListed(name));
    }

    // A walk reads the executables of the processes it has not seen before
    // (and of young ones, which may still replace their program), not of
    // every process at every poll.
    void walkReadsOnlyNewProcesses()
    {
        constexpr int kOld = 40;
        const QString name = m_procs.uniqueName(QStringLiteral("SettledSleeper"));
        const QString copy = m_procs.copyOfSleep(name);
        for (int i = 0; i < kOld; ++i)
            QVERIFY(m_procs.start(copy, {QStringLiteral("30")}));
        const QString missing = m_procs.uniqueName(QStringLiteral("NeverStarted"));
        QVERIFY(!anyProcessNamed(missing));
        QTest::qWait(1200); // past the time a new process may still replace its program
        QVERIFY(!anyProcessNamed(missing));
        const int before = processCount();
        QVERIFY(!anyProcessNamed(missing));
        const int reads = lastNameTestLinkReads();
        const int after = processCount();
        QVERIFY2(reads + kOld <= std::max(before, after),
                 qPrintable(QStringLiteral("%1 links read, %2 processes").arg(reads).arg(after)));
        // A process started now is seen at the next walk; one that ended is not.
        const QString fresh = m_procs.uniqueName(QStringLiteral("FreshSleeper"));
        QProcess *p = m_procs.start(m_procs.copyOfSleep(fresh), {QStringLiteral("30")});
        QVERIFY(p);
        QVERIFY(anyProcessNamed(fresh));
        p->kill();
        QVERIFY(p->waitForFinished(vtr::test::kHangGuardMs));
        QVERIFY(!anyProcessNamed(fresh));
    }

    // A new process that replaces its program (a shell that runs the tool
    // with exec) is found under the tool's name once it has done so. The
    // shell waits for a line on its input, so it is still the shell when
    // first looked at, however long that takes.
    void processReplacingItsProgramIsFound()
    {
        const QString name = m_procs.uniqueName(QStringLiteral("ExecdLater"));
        const QString copy = m_procs.copyOfSleep(name);
        QProcess *p = m_procs.start(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("read go; exec \"$0\" 30"), copy});
        QVERIFY(p);
        QVERIFY(!anyProcessNamed(name)); // still the shell
        QVERIFY(p->write("go\n") == 3);
        QTRY_VERIFY_WITH_TIMEOUT(anyProcessNamed(name), vtr::test::kHangGuardMs);
    }

    // A PID used again by a new process is read again, however recently the
    // old process's executable was read.
    void reusedPidIsReadAgain()
    {
        QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        if (!lastPid.open(QIODevice::WriteOnly))
            QSKIP("the next PID cannot be chosen here (needs root in its own PID namespace)");
        const QString oldName = m_procs.uniqueName(QStringLiteral("FirstOwner"));
        const QString newName = m_procs.uniqueName(QStringLiteral("SecondOwner"));
        const QString newCopy = m_procs.copyOfSleep(newName);
        QProcess *a = m_procs.start(m_procs.copyOfSleep(oldName), {QStringLiteral("30")});
        QVERIFY(a);
        const qint64 pid = a->processId();
        QVERIFY(anyProcessNamed(oldName));
        QTest::qWait(1200);
        QVERIFY(anyProcessNamed(oldName)); // settled: not read again for a while
        a->kill();
        QVERIFY(a->waitForFinished(vtr::test::kHangGuardMs));
        // The next process gets the same PID.
        QVERIFY(lastPid.write(QByteArray::number(pid - 1)) > 0);
        lastPid.close();
        QProcess *b = m_procs.start(newCopy, {QStringLiteral("30")});
        QVERIFY(b);
        if (b->processId() != pid)
            QSKIP("another process took the PID first");
        QVERIFY(anyProcessNamed(newName));
        QVERIFY(!anyProcessNamed(oldName));
    }

    // The first match in the order of the list; the pick sees pid and name.
    void firstProcessIsTheListsFirstMatch()
    {
        const QString name = m_procs.uniqueName(QStringLiteral("FirstOfTwo"));
        QProcess *a = m_procs.start(m_procs.copyOfSleep(name), {QStringLiteral("30")});
        QProcess *b = m_procs.start(m_procs.copyOfSleep(name), {QStringLiteral("30")});
        QVERIFY(a && b);
        qint64 expected = 0;
        for (const ProcessEntry &e : listProcesses()) {
            if (e.exeName == name) {
                expected = e.pid;
                break;
            }
        }
        QVERIFY(expected == a->processId() || expected == b->processId());
        const auto same = [&](const ProcessEntry &e) { return e.exeName == name; };
        QCOMPARE(firstProcess(same).value_or(ProcessEntry{}).pid, expected);
        const qint64 other = expected == a->processId() ? b->processId() : a->processId();
        const auto notFirst = [&](const ProcessEntry &e) { return e.exeName == name && e.pid != expected; };
        QCOMPARE(firstProcess(notFirst).value_or(ProcessEntry{}).pid, other);
        QVERIFY(!firstProcess([&](const ProcessEntry &e) { return e.exeName == name.toUpper(); }));
    }
};

QTEST_GUILESS_MAIN(TestProcessList)
#include "test_process_list.moc"
