/*
 * Runs ToolRunner against real processes: copies of sleep, sh and the system's ffmpeg, given
 * randomly tagged names, in a temporary work folder that also holds a one-second test clip and a
 * symlink to its media folder. The tests start tools and wait while any process of the tool's name
 * runs, including one started outside the runner. During the wait, per-poll work and a stop test
 * are called in turn, and an ended run must wake the pause at once. They also cover stopAll with
 * its grace period, destruction of a runner, refusal to write over an input, and trimming of old
 * logs. Results pile up in the runner until takeResults hands them over and clears them, and
 * cleanupTestCase checks that no tool copy is left running.
 */
#include "test_support.h"

#include "platform/process_list.h"
#include "shared/process_control.h"
#include "shared/tool_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace vtr;

// Real tool runs: uniquely named copies of sleep, sh and the system's ffmpeg in
// a temporary work folder. Names are longer than the kernel's 15-character short
// process name, and nothing is ever ended by a name other than these.
class TestToolRunner : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The data functions read this tag and the names built from it, which works because Qt Test
    // runs initTestCase before any data function.
    QString m_tag;  // makes every tool name unique
    QString m_work; // the work folder with the tool copies
    QString m_logs;
    QString m_sleep; // tool names
    QString m_shell;
    QString m_ffmpeg;
    QString m_clip; // media/clip.mp4 of the work folder

    // An empty source, meaning findExecutable found nothing, fails at once; the owner execute bit
    // is added to whatever permissions the copy has.
    bool copyTool(const QString &source, const QString &name)
    {
        const QString path = QDir(m_work).filePath(name);
        return !source.isEmpty() && QFile::copy(source, path)
               && QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }

    // Pid of the first process with this name, 0 when none runs.
    static qint64 pidOf(const QString &name)
    {
        // Matches the exact name; because each name carries the random tag, the first match is one
        // of this test's processes.
        for (const platform::ProcessEntry &e : platform::listProcesses())
            if (e.exeName == name)
                return e.pid;
        return 0;
    }

    // True when no trace of the process is left (not even a zombie).
    static bool reaped(qint64 pid) { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tag = QString::number(QRandomGenerator::global()->generate(), 16);
        const QString &tag = m_tag;
        m_work = m_dir.filePath(QStringLiteral("work"));
        m_logs = m_dir.filePath(QStringLiteral("work/logs"));
        QVERIFY(QDir().mkpath(m_work + QStringLiteral("/media")));
        m_sleep = QStringLiteral("VtrSleepTest%1.exe").arg(tag);
        m_shell = QStringLiteral("VtrShellTest%1.exe").arg(tag);
        m_ffmpeg = QStringLiteral("VtrMediaToolTest%1.exe").arg(tag);
        QVERIFY(copyTool(QStandardPaths::findExecutable(QStringLiteral("sleep")), m_sleep));
        QVERIFY(copyTool(QStandardPaths::findExecutable(QStringLiteral("sh")), m_shell));
        QVERIFY(copyTool(test::ffmpegPath(), m_ffmpeg));
        test::ClipSpec shape;
        shape.seconds = 1;
        m_clip = test::makeClip(m_work + QStringLiteral("/media"), QStringLiteral("clip.mp4"), shape);
        QVERIFY(!m_clip.isEmpty());
        // The symlinked folder gives a second path to the same clip for the overwrite-refusal
        // rows.
        QVERIFY(QFile::link(m_work + QStringLiteral("/media"), m_work + QStringLiteral("/linked")));
    }

    void cleanupTestCase()
    {
        // Nothing of ours may outlive the tests.
        for (const QString &name : {m_sleep, m_shell, m_ffmpeg})
            QVERIFY2(!IsProcessRunning(name), qPrintable(name));
    }

    void failedStartEndsTheWaitAtOnce_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("folder");
        // Each row makes start fail before any process runs: the copy is missing, the folder is
        // missing, "../" leaves the work folder, or no folder is given.
        QTest::newRow("missing tool copy") << QStringLiteral("VtrNoSuchTool%1.exe").arg(m_tag) << m_work;
        QTest::newRow("missing work folder") << m_sleep << m_work + QStringLiteral("/gone");
        QTest::newRow("tool outside the work folder")
            << QStringLiteral("../") + m_sleep << m_work + QStringLiteral("/media");
        QTest::newRow("no work folder") << m_sleep << QString();
    }

    void failedStartEndsTheWaitAtOnce()
    {
        QFETCH(QString, tool);
        QFETCH(QString, folder);
        ToolRunner runner(m_logs);
        QElapsedTimer t;
        t.start();
        QVERIFY(!runner.start(tool, QStringList{QStringLiteral("5")}, folder));
        int polls = 0;
        // A failed start must end the wait with ToolGone without calling the per-poll work even
        // once.
        QCOMPARE(runner.wait(tool, [&] { ++polls; }), ToolRunner::WaitEnd::ToolGone);
        QCOMPARE(polls, 0);
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(!runner.allOk());
        const QList<ToolRunResult> results = runner.takeResults();
        QCOMPARE(results.size(), 1);
        QVERIFY(!results[0].started);
        QVERIFY(!results[0].ok());
        QVERIFY(!results[0].startError.isEmpty());
        // takeResults clears the list, so allOk is true again with nothing left.
        QVERIFY(runner.allOk()); // nothing left since the last take
    }

    void waitLastsUntilEveryProcessOfTheNameEnds_data()
    {
        QTest::addColumn<QStringList>("runnerSeconds");
        QTest::addColumn<QString>("foreignSeconds"); // a copy started outside the runner
        QTest::addColumn<int>("minMs");
        // The longest sleep is 0.7 s; 650 ms leaves 50 ms for timer slack and still shows the wait
        // lasted until the last run ended.
        QTest::newRow("two starts, one wait") << QStringList{"0.2", "0.7"} << QString() << 650;
        QTest::newRow("foreign run outlasts ours") << QStringList{"0.1"} << QStringLiteral("0.7") << 650;
    }

    void waitLastsUntilEveryProcessOfTheNameEnds()
    {
        QFETCH(QStringList, runnerSeconds);
        QFETCH(QString, foreignSeconds);
        QFETCH(int, minMs);
        QElapsedTimer t;
        t.start();
        QProcess foreign;
        if (!foreignSeconds.isEmpty()) {
            // Started with QProcess directly, so the runner knows nothing of this process beyond
            // its name.
            foreign.start(QDir(m_work).filePath(m_sleep), {foreignSeconds});
            QVERIFY(foreign.waitForStarted());
        }
        ToolRunner runner(m_logs);
        for (const QString &s : runnerSeconds)
            QVERIFY(runner.start(m_sleep, QStringList{s}, m_work));
        // The wait gets the upper-cased name and must still find the processes, so names are
        // matched regardless of case.
        QCOMPARE(runner.wait(m_sleep.toUpper()), ToolRunner::WaitEnd::ToolGone);
        QVERIFY2(t.elapsed() >= minMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!IsProcessRunning(m_sleep));
        QVERIFY(runner.allOk());
        const QList<ToolRunResult> results = runner.takeResults();
        // Only the runner's own starts produce results; the foreign process adds none.
        QCOMPARE(results.size(), runnerSeconds.size());
        for (const ToolRunResult &r : results)
            QVERIFY(r.ok() && r.finished && r.exitCode == 0);
        foreign.waitForFinished();
    }

    void runReportsHowTheToolEnded_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("expectOk");
        QTest::addColumn<QString>("logText"); // expected in the last log lines
        QTest::newRow("good media run")
            << m_ffmpeg
            << QStringLiteral("-v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -pix_fmt yuv420p {out}")
            << true << QString();
        QTest::newRow("missing input") << m_ffmpeg << QStringLiteral("-v error -y -i {in} -c copy {out}") << false
                                       << QStringLiteral("No such file or directory");
        QTest::newRow("bad option") << m_ffmpeg << QStringLiteral("-v error -y -i {in} -no-such-option 1 {out}")
                                    << false << QStringLiteral("no-such-option");
        // sleep rejects a non-numeric argument and exits non-zero without writing anything.
        QTest::newRow("non-zero exit without output")
            << m_sleep << QStringLiteral("not-a-number") << false << QString();
    }

    void runReportsHowTheToolEnded()
    {
        QFETCH(QString, tool);
        QFETCH(QString, command);
        QFETCH(bool, expectOk);
        QFETCH(QString, logText);
        const QString out = m_dir.filePath(QStringLiteral("out %1.mp4").arg(QTest::currentDataTag()));
        // Only the "missing input" row points at a file that does not exist; the other rows use
        // the real clip.
        const QString in = QTest::currentDataTag() == QLatin1String("missing input")
                               ? m_dir.filePath(QStringLiteral("missing.mp4"))
                               : m_clip;
        ToolCommand cmd(command);
        cmd.input(QStringLiteral("in"), in).output(QStringLiteral("out"), out);

        ToolRunner runner(m_logs);
        const ToolRunResult r = runner.run(tool, cmd, m_work);
        QVERIFY(r.started);
        QVERIFY(r.finished);
        QVERIFY(!r.crashed);
        QCOMPARE(r.ok(), expectOk);
        QCOMPARE(runner.allOk(), expectOk);
        QCOMPARE(r.exitCode == 0, expectOk);
        // A log file is written for every run, failed ones included, and its last lines carry the
        // tool's error text.
        QVERIFY(QFileInfo::exists(r.logPath));
        if (!logText.isEmpty())
            QVERIFY2(r.lastLogLines().contains(logText), qPrintable(r.lastLogLines()));
        if (expectOk) {
            const test::MediaFacts facts = test::mediaFacts(out);
            QCOMPARE(facts.videoStreams, 1);
            QCOMPARE(facts.width, 64);
            QVERIFY(qAbs(facts.duration - 1.0) < 0.1);
        }
    }

    void waitSleepsBetweenPolls()
    {
        ToolRunner runner(m_logs);
        QVERIFY(runner.start(m_sleep, QStringList{QStringLiteral("1")}, m_work));
        int polls = 0;
        QElapsedTimer wall;
        wall.start();
        const std::clock_t cpuStart = std::clock();
        QCOMPARE(runner.wait(m_sleep, [&] { ++polls; }), ToolRunner::WaitEnd::ToolGone);
        const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double wallSeconds = wall.elapsed() / 1000.0;
        // Over the whole run, the CPU time must stay below a tenth of the wall time.
        QVERIFY2(cpuSeconds < 0.10 * wallSeconds,
                 qPrintable(QStringLiteral("cpu %1 s in %2 s").arg(cpuSeconds).arg(wallSeconds)));
        // The polls are counted against the wall time they took, which a
        // loaded machine stretches: one poll per pause of the interval (a
        // coarse timer may end one up to 5 % early), plus the first and the
        // last, and not one long sleep through the run.
        const int mostPolls = 2 + static_cast<int>(wallSeconds * 1000 / (0.95 * ToolRunner::kPollIntervalMs));
        QVERIFY2(polls >= 3 && polls <= mostPolls,
                 qPrintable(QStringLiteral("%1 polls in %2 s").arg(polls).arg(wallSeconds)));
        QVERIFY(runner.allOk());
    }

    void endOfRunWakesTheWait_data()
    {
        QTest::addColumn<bool>("handledInPerPoll");
        QTest::newRow("end noticed by the wait") << false;
        // The per-poll work lets events run and the runner takes in the end
        // there: nothing is left to wake the pause, so it must not start one.
        QTest::newRow("end taken in by the per-poll work") << true;
    }

    void endOfRunWakesTheWait()
    {
        QFETCH(bool, handledInPerPoll);
        // The tool is ended at the first poll; the wait must not sit out its
        // pause before it notices. The pause is made a minute long: a wait
        // that sat it out would take that long, one woken by the end takes
        // no time a busy machine could stretch to half of it.
        constexpr int kPauseMs = 60000;
        ToolRunner runner(m_logs);
        // The interval is set before start so the very first pause already lasts a minute.
        runner.setPollInterval(kPauseMs);
        QVERIFY(runner.start(m_sleep, QStringList{QStringLiteral("30")}, m_work));
        // The process must already be listed once start returns; its pid is kept for the reaped
        // check.
        const qint64 pid = pidOf(m_sleep);
        QVERIFY(pid > 0);
        QElapsedTimer sinceEnd;
        int polls = 0;
        const auto end = runner.wait(m_sleep, [&] {
            if (++polls != 1)
                return;
            KillProcessByName(m_sleep);
            if (handledInPerPoll) {
                QElapsedTimer limit;
                limit.start();
                // Processes events until the process is reaped, bounded by kHangGuardMs, so that
                // the runner's handling of the end happens inside this per-poll work.
                while (!reaped(pid) && limit.elapsed() < test::kHangGuardMs)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            // Timed from after the kill, so only the time the wait takes to notice the end is
            // measured.
            sinceEnd.start();
        });
        QCOMPARE(end, ToolRunner::WaitEnd::ToolGone);
        QCOMPARE(polls, 1);
        QVERIFY2(sinceEnd.elapsed() < kPauseMs / 2, qPrintable(QStringLiteral("%1 ms").arg(sinceEnd.elapsed())));
    }

    void stopLeavesTheWaitAndStopAllEndsTheRuns()
    {
        ToolRunner runner(m_logs);
        QVERIFY(runner.start(m_sleep, QStringList{QStringLiteral("30")}, m_work));
        QVERIFY(runner.start(m_sleep, QStringList{QStringLiteral("30")}, m_work));
        QElapsedTimer t;
        t.start();
        QList<int> order; // 1: per-poll work, 2: stop test
        const auto end = runner.wait(
            m_sleep, [&] { order += 1; },
            [&] {
                order += 2;
                // The stop test asks to leave the wait once 300 ms have passed.
                return t.elapsed() > 300;
            });
        QCOMPARE(end, ToolRunner::WaitEnd::Stopped);
        // At least two full rounds, and in every round the per-poll work comes before the stop
        // test.
        QVERIFY(order.size() >= 4);
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(order[i], i % 2 == 0 ? 1 : 2);
        // Leaving the wait does not end the tool.
        QVERIFY(IsProcessRunning(m_sleep));
        const qint64 pid = pidOf(m_sleep);
        QVERIFY(pid > 0);

        t.restart();
        // 2000 ms is the grace period; it is expected to go unused here.
        runner.stopAll(2000);
        QVERIFY(t.elapsed() < 1500); // sleep ends on terminate; no need for the grace period
        QVERIFY(!IsProcessRunning(m_sleep));
        QVERIFY(reaped(pid));
        const QList<ToolRunResult> results = runner.takeResults();
        QCOMPARE(results.size(), 2);
        for (const ToolRunResult &r : results)
            QVERIFY(r.started && r.finished && r.crashed && !r.ok());
    }

    void stopAllKillsAfterTheGracePeriod()
    {
        // A tool that ignores the terminate request: the shell copy ignores it
        // and hands that on to the sleep copy it becomes.
        const QString script = QStringLiteral("trap '' TERM; exec '%1' 30").arg(QDir(m_work).filePath(m_sleep));
        ToolRunner runner(m_logs);
        QVERIFY(runner.start(m_shell, QStringList{QStringLiteral("-c"), script}, m_work));
        QTRY_VERIFY_WITH_TIMEOUT(IsProcessRunning(m_sleep), test::kHangGuardMs);
        const qint64 pid = pidOf(m_sleep);
        QElapsedTimer t;
        t.start();
        runner.stopAll(300);
        // At least 250 ms shows stopAll waited out most of the 300 ms grace period before it
        // killed the process.
        QVERIFY(t.elapsed() >= 250);
        QVERIFY(t.elapsed() < 3000);
        QVERIFY(!IsProcessRunning(m_sleep));
        QVERIFY(reaped(pid));
        const QList<ToolRunResult> results = runner.takeResults();
        QCOMPARE(results.size(), 1);
        QVERIFY(results[0].crashed && !results[0].ok());
    }

    void destroyedRunnerEndsItsRuns()
    {
        auto runner = std::make_unique<ToolRunner>(m_logs);
        QVERIFY(runner->start(m_sleep, QStringList{QStringLiteral("30")}, m_work));
        const qint64 pid = pidOf(m_sleep);
        QVERIFY(pid > 0);
        // Destroying the runner must both end and reap its process before reset returns, as the
        // checks that follow require.
        runner.reset();
        QVERIFY(!IsProcessRunning(m_sleep));
        QVERIFY(reaped(pid));
    }

    void refusesToWriteOverItsInput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same path") << m_clip << true;
        // Each refused row names the input clip by a different path: with "./", through the
        // symlinked folder, or relative to the work folder.
        QTest::newRow("with ./") << m_work + QStringLiteral("/media/./clip.mp4") << true;
        QTest::newRow("linked folder") << m_work + QStringLiteral("/linked/clip.mp4") << true;
        QTest::newRow("relative to the work folder") << QStringLiteral("media/clip.mp4") << true;
        QTest::newRow("other file") << m_work + QStringLiteral("/linked/copy.mp4") << false;
    }

    void refusesToWriteOverItsInput()
    {
        QFETCH(QString, output);
        QFETCH(bool, refused);
        const qint64 sizeBefore = QFileInfo(m_clip).size();
        ToolCommand cmd(QStringLiteral("-v error -y -i {in} -t 0.5 -c copy {out}"));
        cmd.input(QStringLiteral("in"), m_clip).output(QStringLiteral("out"), output);
        ToolRunner runner(m_logs);
        const ToolRunResult r = runner.run(m_ffmpeg, cmd, m_work);
        QCOMPARE(r.ok(), !refused);
        // Whether the run was refused or not, the input clip keeps its size and its one-second
        // length.
        QCOMPARE(QFileInfo(m_clip).size(), sizeBefore);
        QVERIFY(qAbs(test::mediaFacts(m_clip).duration - 1.0) < 0.1);
        if (refused) {
            QVERIFY(!r.started);
            // The exact refusal message the runner reports when it skips the run without starting
            // the tool.
            QCOMPARE(r.refusal, QStringLiteral("输出文件与源文件相同，已跳过"));
        } else {
            QVERIFY(r.refusal.isEmpty());
            // The 0.5 s copy must have been written; it is removed so the next row starts clean.
            QVERIFY(test::mediaFacts(output).duration > 0.3);
            QFile::remove(output);
        }
    }

    void keepsOnlyTheNewestLogs()
    {
        const QString logs = m_dir.filePath(QStringLiteral("few-logs"));
        // Other things in the folder are never removed.
        QVERIFY(QDir().mkpath(logs + QStringLiteral("/run-folder.log")));
        QFile notes(logs + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        // Logs of earlier runs count as well, the oldest go first.
        for (int i = 0; i < ToolRunner::kLogFilesKept; ++i) {
            // The year-2000 stamps make these names sort before any new log, and kLogFilesKept of
            // them fill the quota before the runner writes anything.
            QFile old(
                logs
                + QStringLiteral("/run-20000101-000000-000-1-%1-VtrMediaTool.log").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        ToolRunner runner(logs);
        QString lastLog;
        for (int i = 0; i < ToolRunner::kLogFilesKept + 5; ++i) {
            const ToolRunResult r = runner.run(m_sleep, ToolCommand(QStringLiteral("0")), m_work);
            QVERIFY(r.ok());
            lastLog = r.logPath;
        }
        const QStringList files = QDir(logs).entryList({QStringLiteral("run-*.log")}, QDir::Files);
        QCOMPARE(files.size(), ToolRunner::kLogFilesKept);
        QVERIFY(QFileInfo::exists(notes.fileName()));
        QVERIFY(QFileInfo(logs + QStringLiteral("/run-folder.log")).isDir());
        QVERIFY(files.contains(QFileInfo(lastLog).fileName()));
        // Every year-2000 log has been trimmed away, oldest first.
        QVERIFY(!files.join(u' ').contains(QStringLiteral("run-2000")));
        QCOMPARE(runner.takeResults().size(), ToolRunner::kLogFilesKept + 5);
        // A second runner on the folder finds the first one's logs.
        ToolRunner second(logs);
        const QString newest = second.run(m_sleep, ToolCommand(QStringLiteral("0")), m_work).logPath;
        const QStringList after = QDir(logs).entryList({QStringLiteral("run-*.log")}, QDir::Files);
        QCOMPARE(after.size(), ToolRunner::kLogFilesKept);
        QVERIFY(after.contains(QFileInfo(newest).fileName()));
        // QDir sorts by name by default, so the first name is the oldest log, and the second
        // runner's single run must trim exactly that one.
        QVERIFY(!after.contains(files.constFirst()));
    }
};

QTEST_GUILESS_MAIN(TestToolRunner)
#include "test_tool_runner.moc"
