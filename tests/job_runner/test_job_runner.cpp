// The frame every job stands on: row states and status texts, elapsed
// times, the output guard, run values, tool copies, and JobRunner's steps
// with real tool runs (failure, missing output, temp files, stop).
#include "job_runner/elapsed_times.h"
#include "job_runner/job_runner.h"
#include "job_runner/output_guard.h"
#include "job_runner/row_status.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "platform/file_times.h"
#include "shared/process_control.h"
#include "shared/tool_runner.h"
#include "shared/app_state.h"
#include "sleeping_processes.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtTest>

#include <filesystem>

using namespace vtr;

namespace {

// A stand-in tool: a shell script that notes each run in `runs` and ends
// with the exit code.
bool writeScriptTool(const QString &path, const QString &runs, const QByteArray &exitCode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("#!/bin/sh\necho run >> '" + QFile::encodeName(runs) + "'\nexit " + exitCode + "\n");
    f.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestJobRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void rowState_data();
    void rowState();
    void statusCell_data();
    void statusCell();
    void sizeTexts_data();
    void sizeTexts();
    void elapsed_data();
    void elapsed();

    void outputGuard();
    void runValues();

    void toolCopies();
    void versionRunOncePerCopy();
    void versionRunIgnoresOthersOfTheName();
    void failedStepRemovesOutput();
    void missingOutputFails();
    void toolEndedBySignal_data();
    void toolEndedBySignal();
    void tempFilesGoBeforeTheStep();
    void refusedOutputLeavesInputAlone();
    void stopEndsEveryProcessOfTheStep();
    void concatListBeforeTheRun();
    void progressAndPostActions();

    void guardByFileIdentity_data();
    void guardByFileIdentity();
    void unfinishedStepKeepsEarlierOutput_data();
    void unfinishedStepKeepsEarlierOutput();
    void sameNameTwiceInOneRun();
    void intermediatesGoAtJobEnd();
    void noFolderIsNoPath();
    void finishQuestion_data();
    void finishQuestion();

private:
    QTemporaryDir m_dir;
    QString m_work;
    QString m_clip;
};

void TestJobRunner::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"));
    QVERIFY(!m_clip.isEmpty());
}

void TestJobRunner::rowState_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("toolOk");
    QTest::addColumn<bool>("outputsMade");
    QTest::addColumn<int>("state");
    QTest::newRow("all well") << false << "" << true << true << true << int(RowState::Ok);
    QTest::newRow("tool failed") << false << "" << true << false << true << int(RowState::Failed);
    QTest::newRow("not started") << false << "" << false << false << true << int(RowState::Failed);
    QTest::newRow("refused") << false << "same file" << false << false << true << int(RowState::Failed);
    QTest::newRow("no output") << false << "" << true << true << false << int(RowState::Failed);
    QTest::newRow("stopped") << true << "" << true << false << true << int(RowState::Stopped);
    QTest::newRow("stopped after ok") << true << "" << true << true << true << int(RowState::Stopped);
}

void TestJobRunner::rowState()
{
    QFETCH(bool, stopped);
    QFETCH(QString, refusal);
    QFETCH(bool, started);
    QFETCH(bool, toolOk);
    QFETCH(bool, outputsMade);
    QFETCH(int, state);
    StepOutcome o;
    o.stopped = stopped;
    o.refusal = refusal;
    o.started = started;
    o.toolOk = toolOk;
    o.outputsMade = outputsMade;
    QCOMPARE(int(rowStateFrom(o)), state);
}

void TestJobRunner::statusCell_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    const QString none;
    const QString label = QStringLiteral("已耗时：");
    QTest::newRow("pending") << int(RowState::Pending) << none << "";
    QTest::newRow("running") << int(RowState::Running) << none << "分割中...3/10；0:00:05";
    QTest::newRow("ok") << int(RowState::Ok) << none << "Ok！3/10；0:00:05";
    QTest::newRow("failed") << int(RowState::Failed) << none << "分割中...失败：why";
    QTest::newRow("stopped") << int(RowState::Stopped) << none << "已终止！3/10；0:00:05";
    QTest::newRow("running, labelled") << int(RowState::Running) << label << "分割中...3/10；已耗时：0:00:05";
    QTest::newRow("ok, labelled") << int(RowState::Ok) << label << "Ok！3/10；已耗时：0:00:05";
    QTest::newRow("failed, labelled") << int(RowState::Failed) << label << "分割中...失败：why";
}

void TestJobRunner::statusCell()
{
    QFETCH(int, state);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    const RowStatus s{RowState(state),
                      QStringLiteral("分割中..."),
                      QStringLiteral("Ok！"),
                      QStringLiteral("3/10"),
                      QStringLiteral("0:00:05"),
                      QStringLiteral("why"),
                      label,
                      {}};
    QCOMPARE(statusCellText(s), expected);
    QVERIFY(state == int(RowState::Ok) || !statusCellText(s).startsWith(QLatin1String("Ok")));
    QCOMPARE(statusPanelText(QStringLiteral("分割中..."), QStringLiteral("3/10"), QStringLiteral("0:01:00")),
             QStringLiteral("状态：分割中...3/10；0:01:00"));
}

void TestJobRunner::sizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("kb");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << qint64(0) << false << "0Mb";
    QTest::newRow("1 MB") << qint64(1048576) << false << "1Mb";
    QTest::newRow("1.5 MB") << qint64(1572864) << false << "1.5Mb";
    QTest::newRow("12.345 MB rounds") << qint64(12944671) << false << "12.35Mb";
    QTest::newRow("kb") << qint64(5242) << true << "5.12kb";
    QTest::newRow("half to even") << qint64(128) << true << "0.12kb";
}

void TestJobRunner::sizeTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, kb);
    QFETCH(QString, expected);
    QCOMPARE(sizeText(bytes, kb ? SizeUnit::Kb : SizeUnit::Mb), expected);
}

void TestJobRunner::elapsed_data()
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

void TestJobRunner::elapsed()
{
    QFETCH(qint64, startMs);
    QFETCH(qint64, nowMs);
    QFETCH(QString, expected);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    const ElapsedTimes t = GetElapsedTimes(start, start.addSecs(-60), now);
    QCOMPARE(t.file(), expected);
    QVERIFY(t.totalSeconds >= t.fileSeconds);
}

void TestJobRunner::outputGuard()
{
    const QString src = m_dir.filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(src));
    const QString input = src + QStringLiteral("/a.mp4");
    QVERIFY(QFile::copy(m_clip, input));
    QVERIFY(QFile::link(src, m_dir.filePath(QStringLiteral("alias"))));

    QVERIFY(outputFolderProblem(QString()).contains(QStringLiteral("未指定")));
    QVERIFY(outputFolderProblem(m_dir.filePath(QStringLiteral("missing"))).contains(QStringLiteral("不存在")));
    QVERIFY(outputFolderProblem(src).isEmpty());

    const QStringList inputs{input};
    QVERIFY(outputRefusal(src + QStringLiteral("/a_1.mp4"), inputs).isEmpty());
    for (const QString &same : {src + QStringLiteral("/./a.mp4"), src + QStringLiteral("/../src/a.mp4"),
                                m_dir.filePath(QStringLiteral("alias/a.mp4"))})
        QVERIFY2(outputRefusal(same, inputs).contains(QStringLiteral("相同")), qPrintable(same));
    QVERIFY(!outputRefusal(QString(), inputs).isEmpty());
    QVERIFY(!outputRefusal(QStringLiteral("a_1.mp4"), inputs).isEmpty());
    QVERIFY(
        outputRefusal(m_dir.filePath(QStringLiteral("missing/a_1.mp4")), inputs).contains(QStringLiteral("不存在")));
    QVERIFY(!outputRefusal(src, inputs).isEmpty());
}

void TestJobRunner::runValues()
{
    QCOMPARE(padColorText(10, 0, 255), QStringLiteral("0A00FF"));
    QCOMPARE(padColorText(255, 0, 255), QStringLiteral("FF00FF"));
    QCOMPARE(padColorText(-5, 300, 0), QStringLiteral("00FF00"));
    QCOMPARE(compressArgs(true, QStringLiteral("22")),
             QStringLiteral("   -c:v libx264 -profile:v high -preset fast -crf:v   22 "));
    QCOMPARE(compressArgs(false, QStringLiteral("22")), QString());
    // The box's text never brings options of its own along.
    QCOMPARE(compressArgs(true, QStringLiteral("22 -f null")), compressArgs(true, QStringLiteral("22")));
    QCOMPARE(compressArgs(true, QStringLiteral("99")), compressArgs(true, QStringLiteral("50")));
}

void TestJobRunner::toolCopies()
{
    const QString work = m_dir.filePath(QStringLiteral("copies"));
    QVERIFY(QDir().mkpath(work));
    QCOMPARE(missingTools(work, {kToolExe, kToolExe64}), QStringList({kToolExe, kToolExe64}));
    refreshToolCopies(test::appDir(), work);
    QVERIFY(missingTools(work, {kToolExe, kToolExe64}).isEmpty());
    // A copy that cannot run counts as missing.
    QFile broken(work + u'/' + kToolExe64);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a program");
    broken.close();
    QCOMPARE(missingTools(work, {kToolExe, kToolExe64}), QStringList{kToolExe64});
    QVERIFY(missingToolsMessage({kToolExe64}).startsWith(QStringLiteral("本机缺失资源文件")));
    // A refresh mends it; an install folder without the files leaves the copies.
    refreshToolCopies(test::appDir(), work);
    QVERIFY(missingTools(work, {kToolExe64}).isEmpty());
    refreshToolCopies(m_dir.filePath(QStringLiteral("nothing")), work);
    QVERIFY(missingTools(work, {kToolExe}).isEmpty());
}

// A click on the run button must not redo what the last click did: a copy
// that ran well runs again only once it has changed.
void TestJobRunner::versionRunOncePerCopy()
{
    const QString work = m_dir.filePath(QStringLiteral("counted"));
    QVERIFY(QDir().mkpath(work));
    const QString runs = m_dir.filePath(QStringLiteral("runs.txt"));
    const QString tool = QDir(work).filePath(kToolExe);
    const auto writeTool = [&](const QByteArray &exitCode) { QVERIFY(writeScriptTool(tool, runs, exitCode)); };
    const auto runCount = [&] {
        QFile f(runs);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    writeTool("0");
    QVERIFY(missingTools(work, {kToolExe}).isEmpty());
    QVERIFY(missingTools(work, {kToolExe}).isEmpty());
    QCOMPARE(runCount(), 1);
    // Changed (here: it now fails): run again, and a failing copy is run
    // every time, since it may be mended meanwhile.
    writeTool("1");
    QCOMPARE(missingTools(work, {kToolExe}), QStringList{kToolExe});
    QCOMPARE(missingTools(work, {kToolExe}), QStringList{kToolExe});
    QCOMPARE(runCount(), 3);
}

// Another process of the tool's name (a leftover, a job of another copy)
// neither holds the check up to its time limit nor makes a good copy look
// missing; only the check's own run is judged.
void TestJobRunner::versionRunIgnoresOthersOfTheName()
{
    test::SleepingProcesses others;
    QVERIFY(others.isValid());
    const QString name = others.uniqueName(QStringLiteral("Tool"));
    QVERIFY(others.startCopy(name));
    QVERIFY(IsProcessRunning(name));
    const QString work = m_dir.filePath(QStringLiteral("stray"));
    QVERIFY(QDir().mkpath(work));
    const QString tool = QDir(work).filePath(name);
    const QString runs = m_dir.filePath(QStringLiteral("stray-runs.txt"));

    QVERIFY(writeScriptTool(tool, runs, "0"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(missingTools(work, {name}).isEmpty());
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // A copy that fails still counts as missing, however long the other runs.
    QVERIFY(writeScriptTool(tool, runs, "1"));
    timer.restart();
    QCOMPARE(missingTools(work, {name}), QStringList{name});
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(IsProcessRunning(name)); // the other process was left alone
}

void TestJobRunner::failedStepRemovesOutput()
{
    const QString bad = m_dir.filePath(QStringLiteral("bad.mp4"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const QString out = m_dir.filePath(QStringLiteral("bad_out.mp4"));

    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.beginJob();
    runner.beginRow();
    JobStep step;
    step.commands = {ToolCommand(QStringLiteral("-i \"{in}\" -y -c copy \"{out}\""))
                         .input(QStringLiteral("in"), bad)
                         .output(QStringLiteral("out"), out)};
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(o.started);
    QVERIFY(!o.detail.isEmpty());
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(QFileInfo::exists(bad));
}

void TestJobRunner::missingOutputFails()
{
    // The tool ends well but writes nothing where the step said it would.
    const QString out = m_dir.filePath(QStringLiteral("never.mp4"));
    JobRunner runner(m_work, {});
    runner.beginJob();
    JobStep step;
    step.commands = {
        ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration=0.2 -f null \"{out}\""))
            .output(QStringLiteral("out"), out)};
    const StepOutcome o = runner.runStep(step);
    QVERIFY(o.toolOk);
    QVERIFY(!o.outputsMade);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
}

void TestJobRunner::toolEndedBySignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("keepLogs");
    QTest::newRow("killed, log kept") << 9 << true;
    QTest::newRow("terminated, log kept") << 15 << true;
    QTest::newRow("crashed, log kept") << 11 << true;
    QTest::newRow("killed, no log") << 9 << false;
}

void TestJobRunner::toolEndedBySignal()
{
    // A stand-in tool that the system ends by a signal before it writes a
    // word: the row names the abnormal end and the signal, never the command
    // line the log begins with.
    QFETCH(int, signal);
    QFETCH(bool, keepLogs);
    const QString work = m_dir.filePath(QStringLiteral("signal_%1_%2").arg(signal).arg(keepLogs));
    QVERIFY(QDir().mkpath(work));
    QVERIFY(test::writeFileBytes(QDir(work).filePath(kToolExe),
                                 "#!/bin/sh\nkill -" + QByteArray::number(signal) + " $$\nexit 0\n", true));
    JobRunner runner(work, keepLogs ? work + QStringLiteral("/logs") : QString());
    runner.beginJob();
    runner.beginRow();
    const QString out = m_dir.filePath(QStringLiteral("signal_out.mp4"));
    JobStep step;
    step.stage = QStringLiteral("合并预处理中...");
    step.commands = {ToolCommand(QStringLiteral("-i \"{in}\" -y \"{out}\""))
                         .input(QStringLiteral("in"), m_clip)
                         .output(QStringLiteral("out"), out)};
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(o.started);
    const RowStatus status = runner.rowStatus(rowStateFrom(o), step.stage, {}, o.progress, o.detail);
    QCOMPARE(statusCellText(status), QStringLiteral("合并预处理中...失败：媒体工具异常结束（信号 %1）").arg(signal));
    QVERIFY(!QFileInfo::exists(out));
}

void TestJobRunner::tempFilesGoBeforeTheStep()
{
    const QString stale = m_work + QStringLiteral("/Tmp.mp4");
    QFile f(stale);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("stale");
    f.close();
    bool sawStale = true;
    JobRunner runner(m_work, {});
    runner.beginJob();
    runner.setProgressHandler([&](const QString &, const QString &) { sawStale = QFileInfo::exists(stale); });
    JobStep step;
    step.tempFiles = {QStringLiteral("Tmp.mp4")};
    step.commands = {ToolCommand(QStringLiteral("-v error -i \"{in}\" -y -c copy \"{out}\""))
                         .input(QStringLiteral("in"), m_clip)
                         .output(QStringLiteral("out"), m_dir.filePath(QStringLiteral("copy.mp4")))};
    const StepOutcome o = runner.runStep(step);
    QVERIFY2(rowStateFrom(o) == RowState::Ok, qPrintable(o.detail));
    QVERIFY(!sawStale);
    QVERIFY(!QFileInfo::exists(stale));
}

void TestJobRunner::refusedOutputLeavesInputAlone()
{
    const QString src = m_dir.filePath(QStringLiteral("guarded"));
    QVERIFY(QDir().mkpath(src));
    const QString input = src + QStringLiteral("/a.mp4");
    const QString other = src + QStringLiteral("/b.mp4");
    QVERIFY(QFile::copy(m_clip, input));
    QVERIFY(QFile::copy(m_clip, other));
    const qint64 size = QFileInfo(other).size();

    JobRunner runner(m_work, {});
    runner.setProtectedInputs({input, other});
    runner.beginJob();
    JobStep step;
    // Writing another row's source, spelled differently, is refused before anything runs.
    step.commands = {ToolCommand(QStringLiteral("-i \"{in}\" -y -t 0.1 -c copy \"{out}\""))
                         .input(QStringLiteral("in"), input)
                         .output(QStringLiteral("out"), src + QStringLiteral("/../guarded/./b.mp4"))};
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(!o.refusal.isEmpty());
    QVERIFY(!o.started);
    QCOMPARE(QFileInfo(other).size(), size);
    QVERIFY(test::mediaFacts(other).duration > 1.5);
}

void TestJobRunner::stopEndsEveryProcessOfTheStep()
{
    // Two slow runs started back to back and waited for together.
    const QString templ =
        QStringLiteral("-v error -re -f lavfi -i testsrc=size=64x48:rate=25:duration=30 -y \"{out}\"");
    const QString out1 = m_dir.filePath(QStringLiteral("slow1.mp4"));
    const QString out2 = m_dir.filePath(QStringLiteral("slow2.mp4"));
    JobStep step;
    step.stage = QStringLiteral("合并中...");
    step.commands = {ToolCommand(templ).output(QStringLiteral("out"), out1),
                     ToolCommand(templ).output(QStringLiteral("out"), out2)};

    bool stop = false;
    int seenRunning = 0;
    JobRunner runner(m_work, {});
    runner.setStopRequested([&] { return stop; });
    runner.setProgressHandler([&](const QString &cell, const QString &panel) {
        QVERIFY(cell.startsWith(QStringLiteral("合并中...")));
        QVERIFY(panel.startsWith(QStringLiteral("状态：合并中...")));
        seenRunning = std::max(seenRunning, int(test::toolProcessesIn(m_work).size()));
    });
    runner.beginJob();
    QTimer::singleShot(600, [&] { stop = true; });
    QElapsedTimer clock;
    clock.start();
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Stopped);
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(seenRunning, 2);
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QCOMPARE(runner.stoppedToolName(), kToolExe);
    QVERIFY(!QFileInfo::exists(out1));
    QVERIFY(!QFileInfo::exists(out2));

    // A step asked for after the stop does not start.
    QCOMPARE(rowStateFrom(runner.runStep(step)), RowState::Stopped);
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
}

void TestJobRunner::concatListBeforeTheRun()
{
    const QString listPath = m_work + QStringLiteral("/List.txt");
    const QString out = m_dir.filePath(QStringLiteral("joined.mp4"));
    JobStep step;
    step.stage = QStringLiteral("合并中...");
    step.concatListPath = QStringLiteral("List.txt"); // relative to the work folder
    step.concatEntries = {m_clip, m_clip};
    step.commands = {ToolCommand(QStringLiteral("-v error -safe 0 -f concat -i List.txt -y -c copy \"{out}\""))
                         .output(QStringLiteral("out"), out)};
    JobRunner runner(m_work, {});
    runner.beginJob();
    StepOutcome o = runner.runStep(step);
    QVERIFY2(rowStateFrom(o) == RowState::Ok, qPrintable(o.detail));
    QVERIFY(qAbs(test::mediaFacts(out).duration - 4.0) < 0.3);
    QFile list(listPath);
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), ("file '" + m_clip + "'\r\nfile '" + m_clip + "'\r\n").toUtf8());
    list.close();

    // A list that cannot be written fails the step with its message; nothing
    // runs. (A new run: within one run the joined file is guarded.)
    step.concatEntries = {m_clip, QStringLiteral("/v/a\nfile '/etc/passwd'.mp4")};
    QFile::remove(out);
    runner.beginJob();
    o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(o.detail.contains(QStringLiteral("换行符")));
    QVERIFY(!o.started);
    QVERIFY(!QFileInfo::exists(out));

    // The list never takes the place of a source file.
    step.concatEntries = {m_clip};
    step.concatListPath = m_clip;
    runner.setProtectedInputs({m_clip});
    const qint64 size = QFileInfo(m_clip).size();
    o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(!o.refusal.isEmpty());
    QCOMPARE(QFileInfo(m_clip).size(), size);
}

void TestJobRunner::progressAndPostActions()
{
    const QString dated = m_dir.filePath(QStringLiteral("dated.mp4"));
    QVERIFY(QFile::copy(m_clip, dated));
    const QDateTime when(QDate(2021, 7, 26), QTime(14, 30, 5));
    QVERIFY(platform::setFileTimes(dated, when));
    const QString out1 = m_dir.filePath(QStringLiteral("p1.mp4"));
    const QString out2 = m_dir.filePath(QStringLiteral("p2.mp4"));
    const QString templ = QStringLiteral("-v error -i \"{in}\" -y -c copy \"{out}\"");

    JobStep step;
    step.stage = QStringLiteral("裁剪中...");
    step.doneText = QStringLiteral("裁剪Ok");
    step.commands = {ToolCommand(templ).input(QStringLiteral("in"), dated).output(QStringLiteral("out"), out1),
                     ToolCommand(templ).input(QStringLiteral("in"), dated).output(QStringLiteral("out"), out2)};
    step.sizePaths = {out1, out2};
    step.postActions = {{PostAction::Kind::CopyFileDate, dated, out2}};
    JobRunner runner(m_work, {});
    runner.beginJob();
    StepOutcome o = runner.runStep(step);
    QVERIFY2(rowStateFrom(o) == RowState::Ok, qPrintable(o.detail));
    // Both outputs count; the date goes onto the named output only.
    QCOMPARE(o.progress, sizeText(QFileInfo(out1).size() + QFileInfo(out2).size()));
    QCOMPARE(QFileInfo(out2).lastModified(), when);
    QVERIFY(QFileInfo(out1).lastModified() != when);

    // A failed run takes no post action.
    const QString bad = m_dir.filePath(QStringLiteral("bad_dated.mp4"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, 'x'));
    f.close();
    const QString out3 = m_dir.filePath(QStringLiteral("p3.mp4"));
    step.commands = {ToolCommand(templ).input(QStringLiteral("in"), bad).output(QStringLiteral("out"), out3)};
    step.sizePaths.clear();
    step.postActions = {{PostAction::Kind::CopyFileDate, dated, bad}};
    o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(QFileInfo(bad).lastModified() != when);

    // A progress of its own replaces the size.
    step.commands = {ToolCommand(templ).input(QStringLiteral("in"), dated).output(QStringLiteral("out"), out3)};
    step.postActions.clear();
    step.progressOf = [] { return QStringLiteral("7/9"); };
    QStringList cells;
    runner.setProgressHandler([&cells](const QString &cell, const QString &) { cells += cell; });
    o = runner.runStep(step);
    QCOMPARE(o.progress, QStringLiteral("7/9"));
    QVERIFY(!cells.isEmpty());
    QVERIFY(cells.first().startsWith(QStringLiteral("裁剪中...7/9；")));
}

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names of a folder that are temporary outputs of the runner.
QStringList temporaryOutputsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".vtr-*")}, QDir::Files | QDir::Hidden);
}
} // namespace

void TestJobRunner::guardByFileIdentity_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("outputName"); // a second name of the source's file
    QTest::addColumn<QString>("avoided");
    // A hard link in another folder, and the same file under another letter
    // case as a volume that ignores case shows it (two names of one inode).
    QTest::newRow("hard link elsewhere") << "a.mp4"
                                         << "linked/a.mp4"
                                         << "linked/a_1.mp4";
    QTest::newRow("other letter case") << "Clip.MP4"
                                       << "Clip.mp4"
                                       << "Clip_1.mp4";
}

void TestJobRunner::guardByFileIdentity()
{
    QFETCH(QString, sourceName);
    QFETCH(QString, outputName);
    QFETCH(QString, avoided);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("linked")));
    const QString source = dir.filePath(sourceName);
    const QString output = dir.filePath(outputName);
    QVERIFY(QFile::copy(m_clip, source));
    std::error_code error;
    std::filesystem::create_hard_link(QFileInfo(source).filesystemFilePath(), QFileInfo(output).filesystemFilePath(),
                                      error);
    QVERIFY2(!error, error.message().c_str());
    const QByteArray before = contentsOf(source);

    QVERIFY(isSameFile(source, output));
    QVERIFY(outputRefusal(output, {source}).contains(QStringLiteral("相同")));
    QCOMPARE(avoidProtectedPath(output, {source}), dir.filePath(avoided));

    // The step that would truncate the source while reading it never starts.
    JobRunner runner(m_work, {});
    runner.setProtectedInputs({source});
    runner.beginJob();
    JobStep step;
    step.commands = {ToolCommand(QStringLiteral("-v error -i \"{in}\" -y -t 0.5 -c copy \"{out}\""))
                         .input(QStringLiteral("in"), source)
                         .output(QStringLiteral("out"), output)};
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(!o.started);
    QVERIFY(contentsOf(source) == before);
    QVERIFY(contentsOf(output) == before);
}

void TestJobRunner::unfinishedStepKeepsEarlierOutput_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("failed") << false;
    QTest::newRow("stopped") << true;
}

void TestJobRunner::unfinishedStepKeepsEarlierOutput()
{
    QFETCH(bool, stop);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The good output of an earlier run, and a source that became unreadable
    // (or a run the user stops).
    const QString output = dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(QFile::copy(m_clip, output));
    const QByteArray before = contentsOf(output);
    const QString broken = dir.filePath(QStringLiteral("broken.mp4"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();

    JobStep step;
    step.stage = QStringLiteral("转换中...");
    step.commands = {
        stop ? ToolCommand(QStringLiteral("-v error -re -f lavfi -i testsrc=size=64x48:duration=30 -y \"{out}\""))
                   .output(QStringLiteral("out"), output)
             : ToolCommand(QStringLiteral("-v error -i \"{in}\" -y \"{out}\""))
                   .input(QStringLiteral("in"), broken)
                   .output(QStringLiteral("out"), output)};
    bool stopNow = false;
    bool keptWhileRunning = true;
    JobRunner runner(m_work, {});
    runner.setStopRequested([&] { return stopNow; });
    runner.setProgressHandler(
        [&](const QString &, const QString &) { keptWhileRunning = keptWhileRunning && contentsOf(output) == before; });
    runner.beginJob();
    if (stop)
        QTimer::singleShot(800, [&] { stopNow = true; });
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), stop ? RowState::Stopped : RowState::Failed);
    QVERIFY(o.started || stop);
    QVERIFY(keptWhileRunning);
    QVERIFY(contentsOf(output) == before); // byte for byte
    QVERIFY(temporaryOutputsIn(dir.path()).isEmpty());
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());

    // A good run replaces it, and only then.
    stopNow = false;
    step.commands = {ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=size=32x24:duration=1 -y \"{out}\""))
                         .output(QStringLiteral("out"), output)};
    QVERIFY(rowStateFrom(runner.runStep(step)) == RowState::Ok);
    QCOMPARE(test::mediaFacts(output).width, 32);
    QVERIFY(temporaryOutputsIn(dir.path()).isEmpty());
}

void TestJobRunner::sameNameTwiceInOneRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("b12.mp4"));
    JobRunner runner(m_work, {});
    runner.setProtectedInputs({m_clip});
    runner.beginJob();
    const auto stepTo = [](const QString &path, int seconds) {
        JobStep step;
        step.commands = {
            ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration={d} -y \"{out}\""))
                .value(QStringLiteral("d"), seconds)
                .output(QStringLiteral("out"), path)};
        return step;
    };
    QVERIFY(rowStateFrom(runner.runStep(stepTo(out, 2))) == RowState::Ok);
    // What the run wrote is guarded like a source: the next row's name takes
    // "_1", and a step that names it anyway is refused.
    QVERIFY(runner.protectedInputs().contains(m_clip));
    const QString next = avoidProtectedPath(out, runner.protectedInputs());
    QCOMPARE(next, dir.filePath(QStringLiteral("b12_1.mp4")));
    const StepOutcome again = runner.runStep(stepTo(out, 1));
    QCOMPARE(rowStateFrom(again), RowState::Failed);
    // The refusal names a clash with this run's output, never one with a source.
    QCOMPARE(again.refusal, sameRunOutputRefusal(out));
    QVERIFY(!again.detail.contains(QStringLiteral("源文件")));
    QVERIFY(runner.runStep(stepTo(m_clip, 1)).refusal.startsWith(QStringLiteral("输出文件与源文件相同")));
    QVERIFY(rowStateFrom(runner.runStep(stepTo(next, 1))) == RowState::Ok);
    QVERIFY(qAbs(test::mediaFacts(out).duration - 2) < 0.1);
    QVERIFY(qAbs(test::mediaFacts(next).duration - 1) < 0.1);

    // One step naming one output twice is refused as well.
    JobStep twice = stepTo(dir.filePath(QStringLiteral("c.mp4")), 1);
    twice.commands += twice.commands.first();
    QCOMPARE(rowStateFrom(runner.runStep(twice)), RowState::Failed);

    // A new run may write over the outputs of the last one.
    runner.beginJob();
    QCOMPARE(avoidProtectedPath(out, runner.protectedInputs()), out);
    QVERIFY(rowStateFrom(runner.runStep(stepTo(out, 1))) == RowState::Ok);
}

void TestJobRunner::intermediatesGoAtJobEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    refreshToolCopies(test::appDir(), work);
    const QString result = dir.filePath(QStringLiteral("joined.mp4"));

    JobRunner runner(work, {});
    runner.beginJob();
    JobStep parts;
    parts.tempFiles = {QStringLiteral("Head.mp4")};
    parts.commands = {ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration=1 -y \"{out}\""))
                          .output(QStringLiteral("out"), QStringLiteral("Head.mp4")),
                      ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration=1 -y \"{out}\""))
                          .output(QStringLiteral("out"), work + QStringLiteral("/1.mp4"))};
    QVERIFY(rowStateFrom(runner.runStep(parts)) == RowState::Ok);
    JobStep join;
    join.concatListPath = QStringLiteral("List.txt");
    join.concatEntries = {work + QStringLiteral("/Head.mp4"), work + QStringLiteral("/1.mp4")};
    join.commands = {ToolCommand(QStringLiteral("-v error -safe 0 -f concat -i List.txt -y -c copy \"{out}\""))
                         .output(QStringLiteral("out"), result)};
    QVERIFY(rowStateFrom(runner.runStep(join)) == RowState::Ok);
    QCOMPARE(test::folderEntries(work), (QStringList{"1.mp4", "Head.mp4", "List.txt", kToolExe, kToolExe64}));

    runner.endJob();
    // The work folder is also the default output folder: an output the step
    // does not name as its own temp file is a result and stays.
    QCOMPARE(test::folderEntries(work), (QStringList{"1.mp4", kToolExe, kToolExe64}));
    QVERIFY(qAbs(test::mediaFacts(result).duration - 2) < 0.1);
    QCOMPARE(test::folderEntries(dir.path()), (QStringList{"joined.mp4", "work"}));
}

void TestJobRunner::noFolderIsNoPath()
{
    // An output folder that was never chosen never becomes the root.
    for (const QString &blank : {QString(), QStringLiteral("  ")})
        QVERIFY(pathInFolder(blank, QStringLiteral("a.mp4")).isEmpty());
    QCOMPARE(pathInFolder(QStringLiteral("/out/"), QStringLiteral("a.mp4")), QStringLiteral("/out/a.mp4"));
    JobRunner runner(m_work, {});
    runner.beginJob();
    JobStep step;
    step.commands = {ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=duration=1 -y \"{out}\""))
                         .output(QStringLiteral("out"), pathInFolder({}, QStringLiteral("a.mp4")))};
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(!o.started);
    QVERIFY(!o.refusal.isEmpty());
}

void TestJobRunner::finishQuestion_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("question");
    QTest::newRow("all well") << false << 0 << "处理完毕！  要打开输出目录吗？";
    QTest::newRow("two failed") << false << 2 << "处理完毕，2个文件处理失败！  要打开输出目录吗？";
    QTest::newRow("stopped") << true << 0 << "处理已终止！  要打开输出目录吗？";
    QTest::newRow("stopped after a failure") << true << 1 << "处理已终止，1个文件处理失败！  要打开输出目录吗？";
}

void TestJobRunner::finishQuestion()
{
    QFETCH(bool, stopped);
    QFETCH(int, failed);
    QFETCH(QString, question);
    QCOMPARE(vtr::finishQuestion(stopped, failed), question);
}

QTEST_GUILESS_MAIN(TestJobRunner)
#include "test_job_runner.moc"
