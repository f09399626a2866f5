#include "shared/probe_pool.h"

#include "platform/process_list.h"
#include "shared/app_state.h"
#include "shared/media_probe.h"
#include "shared/probe_protocol.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vtr;

namespace {

const QString kWorker = QStringLiteral(VTR_PROBE_WORKER);

bool running(qint64 pid)
{
    const QList<platform::ProcessEntry> all = platform::listProcesses();
    return std::any_of(all.begin(), all.end(), [pid](const platform::ProcessEntry &p) { return p.pid == pid; });
}

// Runs the pool until every file is in (or the time is up).
bool probeAll(ProbePool &pool, const QStringList &files, int timeoutMs = 60000)
{
    pool.start(files);
    QElapsedTimer clock;
    clock.start();
    while (pool.readyCount() < files.size() && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    return pool.readyCount() == files.size();
}

QString describe(const DurationAndSize &f)
{
    return QStringLiteral("%1 s, %2 s, %3")
        .arg(f.duration, 0, 'g', 17)
        .arg(f.exactDuration, 0, 'g', 17)
        .arg(f.size ? QStringLiteral("%1x%2 %3 kb/s").arg(f.size->width, f.size->height).arg(f.size->bitrate)
                    : QStringLiteral("no size"));
}

} // namespace

class TestProbePool : public QObject {
    Q_OBJECT

private:
    // Every file's facts as the probe in this process finds them.
    void compareWithInProcess(const ProbePool &pool, const QStringList &files, const QString &lostName = {})
    {
        QCOMPARE(pool.count(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            const bool lost = !lostName.isEmpty() && QFileInfo(files[i]).fileName() == lostName;
            const DurationAndSize want = lost ? DurationAndSize{} : m_expected.value(files[i]);
            QVERIFY2(pool.isReady(i), qPrintable(files[i]));
            QVERIFY2(pool.facts(i) == want, qPrintable(files[i] + QStringLiteral(": ") + describe(pool.facts(i))
                                                       + QStringLiteral(" against ") + describe(want)));
        }
    }

    QString script(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        return test::writeFileBytes(path, text, true) ? path : QString();
    }

    QTemporaryDir m_dir;
    QStringList m_files;
    QHash<QString, DurationAndSize> m_expected;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFileInfo(kWorker).isExecutable());
        const QString dir = m_dir.path();
        const QString av = test::makeClip(dir, QStringLiteral("av.mp4"));
        test::ClipSpec tone;
        tone.video = false;
        tone.seconds = 1.2;
        test::ClipSpec big;
        big.width = 320;
        big.height = 240;
        big.seconds = 1.3;
        big.audio = false;
        test::ClipSpec small;
        small.width = 96;
        small.height = 54;
        small.seconds = 0.7;
        small.rate = 10;
        m_files = {av, test::makeClip(dir, QStringLiteral("tone.m4a"), tone),
                   test::makeClip(dir, QStringLiteral("big.mkv"), big),
                   test::makeClip(dir, QStringLiteral("small.mp4"), small)};
        QVERIFY(!m_files.contains(QString()));
        const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(test::writeFileBytes(text, "not a clip\n"));
        m_files << text << m_dir.filePath(QStringLiteral("gone.mp4")) << dir << QString();
        QStringList names = test::hostileFileNames();
        names << QStringLiteral("line\nbreak") << QStringLiteral("tab\tand\r");
        for (const QString &name : std::as_const(names)) {
            const QString copy = m_dir.filePath(name + QStringLiteral(".mp4"));
            if (QFile::copy(av, copy))
                m_files << copy;
            else
                QVERIFY2(name.contains(u'\n') || name.contains(u'\r'), qPrintable(name));
        }
        for (const QString &file : std::as_const(m_files))
            m_expected.insert(file, GetDurationAndVideoSize(file));
        // The table must hold both kinds: facts found, and none.
        QVERIFY(m_expected.value(av).size && m_expected.value(av).exactDuration > 1.9);
        QVERIFY(!m_expected.value(m_files[1]).size && m_expected.value(m_files[1]).duration > 0);
        QCOMPARE(m_expected.value(m_files[2]).size->width, QStringLiteral("320"));
        QVERIFY(m_expected.value(text) == DurationAndSize{});
    }

    void cleanup() { qunsetenv("VTR_PROBE_TEST_ABORT_ON"); }

    // The media list looks for the worker the build puts beside the program.
    void installedWorkerIsTheBuiltOne()
    {
        const QString saved = appState().installDir;
        appState().installDir = test::appDir();
        const QString installed = ProbePool::installedWorkerProgram();
        appState().installDir = saved;
        QCOMPARE(QFileInfo(installed).canonicalFilePath(), QFileInfo(kWorker).canonicalFilePath());
    }

    // Each file's facts at its own index, whatever worker probed it.
    void workersGiveTheInProcessFacts_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one worker") << 1;
        QTest::newRow("three workers") << 3;
        QTest::newRow("one per core") << 0;
    }

    void workersGiveTheInProcessFacts()
    {
        QFETCH(int, workers);
        QStringList files = m_files;
        for (int i = static_cast<int>(m_files.size()) - 1; i >= 0; --i)
            files << m_files[i];
        ProbePool pool(kWorker, workers);
        QVERIFY(probeAll(pool, files));
        QVERIFY(!pool.probesInProcess());
        compareWithInProcess(pool, files);
    }

    // Whatever is wrong with the worker program, the files are probed here.
    void brokenWorkerProgramFallsBack_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("no such worker"));
        QTest::newRow("a folder") << m_dir.path();
        const QString plain = m_dir.filePath(QStringLiteral("not executable"));
        QVERIFY(test::writeFileBytes(plain, "#!/bin/sh\n"));
        QTest::newRow("not executable") << plain;
        QTest::newRow("ends at once") << script(QStringLiteral("ends.sh"), "#!/bin/sh\nexit 0\n");
        QTest::newRow("crashes at start") << script(QStringLiteral("crash.sh"), "#!/bin/sh\nkill -SEGV $$\n");
        // Nothing to blame on a file: the files must not be lost one by one.
        QTest::newRow("greets, then ends")
            << script(QStringLiteral("greets.sh"), "#!/bin/sh\nprintf 'VtrProbe 2\\n'\n");
        QTest::newRow("answers without starting on a file")
            << script(QStringLiteral("answers.sh"),
                      "#!/bin/sh\nprintf 'VtrProbe 2\\n1:0 1:0 1:0 0: 0: 1:0 1:0\\n'\nexec cat >/dev/null\n");
        QTest::newRow("another program's output")
            << script(QStringLiteral("other.sh"), "#!/bin/sh\necho 'usage: other [file]'\nexec cat >/dev/null\n");
    }

    void brokenWorkerProgramFallsBack()
    {
        QFETCH(QString, program);
        QVERIFY(!program.isEmpty());
        ProbePool pool(program, 3);
        QVERIFY(probeAll(pool, m_files, 30000));
        QVERIFY(pool.probesInProcess());
        compareWithInProcess(pool, m_files);
        QVERIFY(pool.workerProcessIds().isEmpty());
    }

    // A worker that dies on a file (MediaInfo crashing on a damaged one):
    // that file has no facts, every other file its own.
    void workerDeathLosesOnlyItsFile_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one worker") << 1;
        QTest::newRow("two workers") << 2;
    }

    void workerDeathLosesOnlyItsFile()
    {
        QFETCH(int, workers);
        QStringList files = m_files;
        for (const QString &folder : {QStringLiteral("a"), QStringLiteral("b")}) {
            const QString damaged = m_dir.filePath(folder + QStringLiteral("/damaged.mp4"));
            QVERIFY(QDir().mkpath(QFileInfo(damaged).path()));
            if (!QFileInfo::exists(damaged))
                QVERIFY(QFile::copy(m_files.first(), damaged));
            files.insert(folder == QLatin1String("a") ? 3 : files.size() - 2, damaged);
        }
        files.append(files.first()); // after the last death
        qputenv("VTR_PROBE_TEST_ABORT_ON", "damaged.mp4");
        ProbePool pool(kWorker, workers);
        QVERIFY(probeAll(pool, files));
        QVERIFY(!pool.probesInProcess());
        compareWithInProcess(pool, files, QStringLiteral("damaged.mp4"));
    }

    // Stopping or destroying the pool ends its workers at once, even ones
    // that never answer; nothing comes in afterwards.
    void stopEndsTheWorkers_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("destroy");
        const QString hanging = script(QStringLiteral("hang.sh"), "#!/bin/sh\nexec sleep 600\n");
        QTest::newRow("probing, stopped") << kWorker << false;
        QTest::newRow("probing, destroyed") << kWorker << true;
        QTest::newRow("never answering, stopped") << hanging << false;
        QTest::newRow("never answering, destroyed") << hanging << true;
    }

    void stopEndsTheWorkers()
    {
        QFETCH(QString, program);
        QFETCH(bool, destroy);
        QStringList files;
        for (int i = 0; i < 40; ++i)
            files += m_files;
        auto pool = std::make_unique<ProbePool>(program, 3);
        pool->start(files);
        const QList<qint64> workers = pool->workerProcessIds();
        QCOMPARE(workers.size(), 3);
        QCOMPARE(test::childProcesses().size(), 3);
        QTRY_VERIFY(program != kWorker || pool->readyCount() > 0);
        QElapsedTimer clock;
        clock.start();
        int ready = pool->readyCount();
        if (destroy) {
            pool.reset();
        } else {
            pool->stop();
            ready = pool->readyCount();
        }
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(ready < files.size());
        for (const qint64 pid : workers)
            QVERIFY2(!running(pid), qPrintable(QString::number(pid)));
        QCOMPARE(test::childProcesses(), QList<qint64>{});
        if (pool) {
            QTest::qWait(200);
            QCOMPARE(pool->readyCount(), ready);
            QVERIFY(pool->workerProcessIds().isEmpty());
        }
    }

    // Once every file is in, the workers end on their own: stopping or
    // destroying the pool then does not cut short what they do at their
    // end (a sanitizer's report, written as a process exits).
    void endingWorkersAreNotKilled_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stopped") << false;
        QTest::newRow("destroyed") << true;
    }

    void endingWorkersAreNotKilled()
    {
        QFETCH(bool, destroy);
        const QString ended = m_dir.filePath(QStringLiteral("ended %1").arg(destroy));
        QFile::remove(ended);
        // The worker, then a slow end of its own once its input is closed.
        const QString slowEnd = script(QStringLiteral("slow end.sh"),
                                       "#!/bin/sh\n\"$VTR_TEST_WORKER\"\nsleep 0.3\n: > \"$VTR_TEST_ENDED\"\n");
        qputenv("VTR_TEST_WORKER", QFile::encodeName(kWorker));
        qputenv("VTR_TEST_ENDED", QFile::encodeName(ended));
        auto pool = std::make_unique<ProbePool>(slowEnd, 2);
        const bool all = probeAll(*pool, m_files);
        qunsetenv("VTR_TEST_WORKER");
        qunsetenv("VTR_TEST_ENDED");
        QVERIFY(all);
        if (destroy)
            pool.reset();
        else
            pool->stop();
        QVERIFY2(QFileInfo::exists(ended), "the ending worker was killed");
        QCOMPARE(test::childProcesses(), QList<qint64>{});
    }

    // A worker whose program ends without ending it (killed, crashed) ends
    // too, though its input is still open.
    void workerEndsWithTheProgram()
    {
        // The worker's input comes from a process that outlives its parent,
        // so the end of its input does not end it.
        QProcess input;
        QProcess parent;
        input.setStandardOutputProcess(&parent);
        input.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        parent.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec 3<&0; \"$0\" <&3 & echo $!; exec sleep 600"), kWorker});
        QVERIFY(parent.waitForStarted());
        // Its process id from the shell, then its greeting: it runs by then.
        QByteArray output;
        QTRY_VERIFY((output += parent.readAllStandardOutput()).contains(probeGreeting()) && output.count('\n') >= 2);
        output.replace(probeGreeting(), "");
        const qint64 worker = output.trimmed().toLongLong();
        QVERIFY2(worker > 0, output.constData());
        QVERIFY(running(worker));
        parent.kill();
        QVERIFY(parent.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!running(worker), 3000);
        input.kill();
        input.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestProbePool)
#include "test_probe_pool.moc"
