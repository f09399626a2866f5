// JobRunner's steps with real tool runs: failure, missing output, the output
// judged (and read off the caller's thread), every output of a step judged
// and stated, every input checked before the tool runs, a tool ended by a signal, temp
// files, stop, the concat list, progress and post actions, earlier outputs
// kept, this run's outputs guarded, intermediates.
#include "job_runner/job_runner.h"
#include "job_runner/output_guard.h"
#include "job_runner/row_status.h"
#include "job_runner/source_check.h"
#include "job_runner/tool_check.h"
#include "platform/file_times.h"
#include "shared/app_state.h"
#include "shared/media_probe.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTest>

#include <mutex>

using namespace vtr;

// Lets QFETCH and addColumn carry an optional ExpectedMedia; in outputJudgedByWhatItIs_data an
// empty optional means the step states only that a file is expected, through expectFile, and asks
// nothing of it as media.
Q_DECLARE_METATYPE(std::optional<ExpectedMedia>)

namespace {

// A media output of a test step that asks no more of it.
ExpectedMedia anyMedia()
{
    // Both flags false and no length, so a step using it asks for no stream and no duration. The
    // output must still open as media: the "a picture, no media" row fails with this very
    // expectation.
    return ExpectedMedia::noLength(false, false);
}

// Names of a folder that are temporary outputs of the runner.
QStringList temporaryOutputsIn(const QString &folder)
{
    // Every test that calls this expects an empty list after its step, whether the step passed,
    // failed or was stopped, so no hidden ".vtr-" file is left beside an output.
    return QDir(folder).entryList({QStringLiteral(".vtr-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Each slot builds a JobStep from ToolCommand templates, runs it through a JobRunner whose work
// folder holds the tool copies, and then checks the StepOutcome, the status cell text and the
// files left on disk.
class TestJobRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other slot. Later tests depend on m_work already holding the tool
    // copies and on m_clip lasting 2 s: the concat test expects about 4 s from two copies, and the
    // past-the-end test names the input's 2 s.
    void initTestCase();

    void failedStepRemovesOutput();
    void missingOutputFails();
    void emptyOutputFails();
    void outputJudgedByWhatItIs_data();
    void outputJudgedByWhatItIs();
    void outputReadOffTheCallersThread();
    void stepThatStatesNothingIsRefused();
    void everyOutputJudged_data();
    void everyOutputJudged();
    void noOutputLongerThanItsInputs();
    void inputOfUnknownLengthBoundsNothing();
    void keptStreamsAskedOfWhatTheInputsHold_data();
    void keptStreamsAskedOfWhatTheInputsHold();
    void inputsCheckedBeforeTheToolRuns_data();
    void inputsCheckedBeforeTheToolRuns();
    void toolEndedBySignal_data();
    void toolEndedBySignal();
    void tempFilesGoBeforeTheStep();
    void refusedOutputLeavesInputAlone();
    void stopEndsEveryProcessOfTheStep();
    void concatListBeforeTheRun();
    void progressAndPostActions();

    void unfinishedStepKeepsEarlierOutput_data();
    void unfinishedStepKeepsEarlierOutput();
    void sameNameTwiceInOneRun();
    void intermediatesGoAtJobEnd();

private:
    // Owns every fixture file and folder; Qt removes it, with all its content, when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Shared work folder of most tests. The concat list, temp files such as Tmp.mp4 and the tool
    // processes counted by toolProcessesIn all live here.
    QString m_work;
    // The default clip, carrying picture and sound and lasting 2 s. Tests copy it, cut it, protect
    // it and use it as a source, but never change it.
    QString m_clip;
    QString m_tenBit; // 1 s of H.264 High 10
};

void TestJobRunner::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    // Copies the tool from the application folder into m_work. A JobRunner built on a folder
    // without these copies has no tool to start, which is why the script-based tests write their
    // own kToolExe into a separate folder.
    refreshToolCopies(test::appDir(), m_work);
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"));
    QVERIFY(!m_clip.isEmpty());
    test::ClipSpec tenBit;
    tenBit.seconds = 1;
    // Extra tool arguments that encode the picture as 10-bit H.264. Only the "10-bit H.264 copied"
    // row uses this clip, to show that a stream copy is not held to the H.264 picture rule.
    tenBit.extra = {"-c:v", "libx264", "-pix_fmt", "yuv420p10le"};
    m_tenBit = test::makeClip(m_dir.path(), QStringLiteral("ten_bit.mp4"), tenBit);
    QVERIFY(!m_tenBit.isEmpty());
}

void TestJobRunner::failedStepRemovesOutput()
{
    // 4096 bytes of 'x' are not media in any container, so the tool itself fails reading this
    // input.
    const QString bad = m_dir.filePath(QStringLiteral("bad.mp4"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const QString out = m_dir.filePath(QStringLiteral("bad_out.mp4"));

    // The second argument is the log folder; other tests pass an empty one to keep no log.
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.beginJob();
    runner.beginRow();
    JobStep step;
    step.commands = {ToolCommand(QStringLiteral("-i \"{in}\" -y -c copy \"{out}\""))
                         .input(QStringLiteral("in"), bad)
                         .output(QStringLiteral("out"), out)};
    // Each output a command names must also be stated with expect or expectFile; a step that
    // leaves one unstated is refused before it runs.
    step.expect(out, anyMedia());
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    // started is true because the tool really ran and failed. Compare the refused steps, where
    // started stays false.
    QVERIFY(o.started);
    QVERIFY(!o.detail.isEmpty());
    // No file named out existed before the step, so the failed run leaves nothing at that path.
    // The bad input next to it stays as it was.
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
        ToolCommand(
            QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration=0.2,format=yuv420p -f null \"{out}\""))
            .output(QStringLiteral("out"), out)};
    step.expect(out, anyMedia());
    const StepOutcome o = runner.runStep(step);
    // toolOk and outputsMade are separate facts: the process succeeded but produced no file, and
    // that alone fails the row.
    QVERIFY(o.toolOk);
    QVERIFY(!o.outputsMade);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
}

void TestJobRunner::emptyOutputFails()
{
    // A stand-in that ends well and leaves an empty file: no output, even
    // for a step that asks nothing of its output's content.
    const QString work = m_dir.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(work));
    // Writes a shell script as this folder's own tool. It walks to its last argument, the path the
    // runner passes for {out}, truncates that file to zero bytes and exits 0.
    QVERIFY(test::writeFileBytes(QDir(work).filePath(kToolExe),
                                 "#!/bin/sh\nfor last; do :; done\n: > \"$last\"\nexit 0\n", true));
    const QString out = m_dir.filePath(QStringLiteral("empty.srt"));
    // Earlier content in the named output. A failed step must leave these exact bytes in place, so
    // the script's truncation has to land somewhere other than this file.
    QVERIFY(test::writeFileBytes(out, "earlier"));
    JobRunner runner(work, {});
    runner.beginJob();
    runner.beginRow();
    JobStep step;
    step.stage = QStringLiteral("转换中...");
    step.commands = {ToolCommand(QStringLiteral("-i \"{in}\" -y \"{out}\""))
                         .input(QStringLiteral("in"), m_clip)
                         .output(QStringLiteral("out"), out)};
    // expectFile asks only for a file, not for media. An empty file still counts as no output at
    // all.
    step.expectFile(out);
    const StepOutcome o = runner.runStep(step);
    QVERIFY(o.toolOk);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    const RowStatus status = runner.rowStatus(rowStateFrom(o), step.stage, {}, o.progress, o.detail);
    // The cell joins the stage text, a failure marker and the reason. The reason names the output
    // by file name only, while o.detail elsewhere carries the full path.
    QCOMPARE(statusCellText(status), QStringLiteral("转换中...失败：没有生成输出文件：empty.srt"));
    QCOMPARE(test::fileBytes(out), QByteArray("earlier"));
    // The zero-byte temporary the script truncated is gone as well.
    QVERIFY(temporaryOutputsIn(m_dir.path()).isEmpty());
}

void TestJobRunner::outputJudgedByWhatItIs_data()
{
    // The tool's arguments after "-v error", what the step expects of its
    // output (none: nothing), and the cell's reason (empty: Ok).
    QTest::addColumn<QString>("made");
    QTest::addColumn<std::optional<ExpectedMedia>>("expected");
    QTest::addColumn<QString>("reason");
    // A 64x48 test pattern at 25 fps and a sine tone, each with %1 seconds filled in by arg. Each
    // string ends in a space so that pieces can be joined.
    const QString picture = QStringLiteral("-f lavfi -i testsrc=size=64x48:rate=25:duration=%1,format=yuv420p ");
    const QString sound = QStringLiteral("-f lavfi -i sine=duration=%1 ");
    // Both sources for the same number of seconds, so the tool muxes one picture stream and one
    // sound stream of equal length.
    const auto both = [&](int seconds) { return picture.arg(seconds) + sound.arg(seconds); };
    const auto lasting = [](bool video, bool audio, double seconds) {
        return std::optional(ExpectedMedia::lasting(video, audio, seconds));
    };
    QTest::newRow("as long as asked") << both(2) << lasting(true, true, 2) << QString();
    // Asks 2.9 s of a 2 s file and passes, so a shortfall of 0.9 s is tolerated. The 2 s shortfall
    // in "shorter than asked" fails.
    QTest::newRow("a second short") << both(2) << lasting(true, true, 2.9) << QString();
    // The output runs 3 s and carries sound, while the step asks only 1 s of picture. A longer
    // file and an extra stream both pass.
    QTest::newRow("longer than asked") << both(3) << lasting(true, false, 1) << QString();
    QTest::newRow("length unknown to the step")
        << both(1) << std::optional(ExpectedMedia::noLength(true, true)) << QString();
    // Picture only, judged as a plain file through expectFile, so the missing sound is not counted
    // against it.
    QTest::newRow("a plain file") << picture.arg(1) << std::optional<ExpectedMedia>() << QString();
    QTest::newRow("shorter than asked") << both(1) << lasting(true, true, 3)
                                        << QStringLiteral("输出文件不完整，时长1秒，应为3秒：judged.mp4");
    QTest::newRow("no sound") << picture.arg(2) << lasting(true, true, 2)
                              << QStringLiteral("输出文件不完整，没有音频流：judged.mp4");
    QTest::newRow("no picture") << sound.arg(2) << lasting(true, false, 2)
                                << QStringLiteral("输出文件不完整，没有视频流：judged.mp4");
    // "-frames:v 1 -f image2" writes a single picture frame into judged.mp4. The file exists and
    // is not empty, yet it cannot be read as media, even for anyMedia.
    QTest::newRow("a picture, no media") << picture.arg(1) + QStringLiteral("-frames:v 1 -f image2 -update 1 ")
                                         << std::optional(anyMedia())
                                         << QStringLiteral("输出文件不完整，无法读取：judged.mp4");
    // The file as long as asked, its sound not.
    QTest::newRow("sound ends early") << picture.arg(4) + sound.arg(1)
                                      << std::optional(ExpectedMedia::lasting(true, true, 4).soundLasting(4))
                                      << QStringLiteral("输出文件不完整，音频时长1秒，应为4秒：judged.mp4");
    // H.264 pictures the tool encoded play everywhere or fail the step,
    // whichever command made them; a copy keeps the source's own picture.
    const QString h264 = QStringLiteral("输出文件无效，H.264画面为%1，应为8位4:2:0且宽高为偶数：judged.mp4");
    // Encoding with libx264 at 10 bits breaks the rule. The reason spells out the bit depth, the
    // chroma layout and the size it found.
    QTest::newRow("10-bit H.264 encoded") << both(1) + QStringLiteral("-c:v libx264 -pix_fmt yuv420p10le ")
                                          << lasting(true, true, 1) << h264.arg(QStringLiteral("10位4:2:0、64x48"));
    // 4:4:4 chroma and an odd 63x47 size in one output. The reason lists both faults together with
    // the 8-bit depth it read.
    QTest::newRow("4:4:4 H.264 of an odd size encoded")
        << both(1) + QStringLiteral("-vf format=yuv444p,crop=63:47:0:0 ") << lasting(true, true, 1)
        << h264.arg(QStringLiteral("8位4:4:4、63x47"));
    // A stream copy of the 10-bit clip keeps its 10-bit picture and still passes, because the tool
    // did not encode it.
    QTest::newRow("10-bit H.264 copied") << QStringLiteral("-i \"%1\" -c copy ").arg(m_tenBit) << lasting(true, true, 1)
                                         << QString();
}

void TestJobRunner::outputJudgedByWhatItIs()
{
    QFETCH(QString, made);
    QFETCH(std::optional<ExpectedMedia>, expected);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("judged.mp4"));
    // Marks the earlier file so each row can tell whether the step replaced it.
    QVERIFY(test::writeFileBytes(out, "earlier"));
    JobRunner runner(m_work, {});
    runner.beginJob();
    runner.beginRow();
    JobStep step;
    step.stage = QStringLiteral("转换中...");
    step.doneText = QStringLiteral("Ok！");
    // "-v error" plus the row's arguments plus "-y {out}". Each row's string already ends in a
    // space.
    step.commands = {ToolCommand(QStringLiteral("-v error ") + made + QStringLiteral("-y \"{out}\""))
                         .output(QStringLiteral("out"), out)};
    if (expected)
        step.expect(out, *expected);
    else
        step.expectFile(out);
    const StepOutcome o = runner.runStep(step);
    // In every row the tool itself succeeds. Any failure comes only from judging the output after
    // the run.
    QVERIFY(o.toolOk);
    const RowStatus status = runner.rowStatus(rowStateFrom(o), step.stage, {}, o.progress, o.detail);
    if (reason.isEmpty()) {
        QVERIFY2(status.state == RowState::Ok, qPrintable(o.detail));
        // On Ok the earlier bytes have been replaced by the new output.
        QVERIFY(test::fileBytes(out) != "earlier");
    } else {
        QCOMPARE(statusCellText(status), QStringLiteral("转换中...失败：") + reason);
        // On failure the earlier file keeps its exact bytes; the failed output never took its
        // place.
        QCOMPARE(test::fileBytes(out), QByteArray("earlier"));
    }
    // Only judged.mp4 remains in the folder, so no temporary of the runner is left behind,
    // whichever way the row went.
    QCOMPARE(test::folderEntries(dir.path()), QStringList{QStringLiteral("judged.mp4")});
}

namespace {

// The output reads of a step: on which thread, and whether the caller's
// event loop turned while each took its time (a slow disk).
struct OutputReads {
    // Guards the counters, because the observer runs on whatever thread opens the file.
    std::mutex mutex;
    // Only opens under this prefix are counted. Opens of any other path return at once and are not
    // delayed.
    QString folder;
    QThread *callerThread = nullptr;
    const test::LoopTurns *turns = nullptr;
    int reads = 0;
    int readsOnCallerThread = 0;
    int readsWhileLoopTurned = 0;
};
// observeOutputRead is handed over as a plain function with no captures, so it reaches its state
// through this pointer. The pointer is valid only while the test's OutputReads lives.
OutputReads *g_reads = nullptr;

// Counts each media open under the folder and whether it happened on the caller's thread. It then
// sleeps 150 ms, like a slow disk, and counts the open again if the caller's event loop turned
// during that sleep. The lock is released before the sleep so that opens on other threads are not
// serialised behind it.
void observeOutputRead(const QString &path)
{
    OutputReads &r = *g_reads;
    {
        const std::lock_guard<std::mutex> lock(r.mutex);
        if (!path.startsWith(r.folder))
            return;
        ++r.reads;
        if (QThread::currentThread() == r.callerThread)
            ++r.readsOnCallerThread;
    }
    // Snapshot of the loop's turn count taken before the delay. A higher count afterwards means
    // the caller's loop kept running while this read waited.
    const int before = r.turns->count();
    QThread::msleep(150);
    if (r.turns->count() > before) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        ++r.readsWhileLoopTurned;
    }
}

} // namespace

void TestJobRunner::outputReadOffTheCallersThread()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    JobRunner runner(m_work, {});
    runner.beginJob();
    runner.beginRow();
    OutputReads reads;
    // The trailing slash keeps a sibling folder that shares the same name prefix from matching.
    reads.folder = dir.path() + u'/';
    reads.callerThread = QThread::currentThread();
    const test::LoopTurns turns;
    reads.turns = &turns;
    g_reads = &reads;
    // From here on, each media open the runner makes passes through observeOutputRead.
    setMediaOpenObserver(observeOutputRead);
    // Two steps, one of them a raw AAC stream that is read twice.
    QList<StepOutcome> outcomes;
    // Two separate steps of 1 s of sound each. The MP4 is read once and the raw AAC stream twice,
    // which makes the three reads counted below.
    for (const QString &name : {QStringLiteral("judged.mp4"), QStringLiteral("judged.aac")}) {
        JobStep step;
        // lasting(false, true, 1): sound only, 1 s long.
        step.expect(dir.filePath(name), ExpectedMedia::lasting(false, true, 1));
        step.commands = {ToolCommand(QStringLiteral("-v error -f lavfi -i sine=duration=1 -y \"{out}\""))
                             .output(QStringLiteral("out"), dir.filePath(name))};
        outcomes += runner.runStep(step);
    }
    // Removed before any check below can return early, so later tests never call into an
    // OutputReads that no longer exists.
    setMediaOpenObserver(nullptr);
    for (const StepOutcome &o : std::as_const(outcomes))
        QVERIFY2(rowStateFrom(o) == RowState::Ok, qPrintable(o.detail));
    QCOMPARE(reads.reads, 3);
    // None of the three reads ran on the caller's thread, and all of them overlapped with turns of
    // its event loop.
    QCOMPARE(reads.readsOnCallerThread, 0);
    QCOMPARE(reads.readsWhileLoopTurned, reads.reads);
}

void TestJobRunner::stepThatStatesNothingIsRefused()
{
    // A step that names an output it says nothing of cannot have it judged:
    // it does not run, and the file of that name stays as it was.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stated = dir.filePath(QStringLiteral("stated.mp4"));
    const QString unstated = dir.filePath(QStringLiteral("unstated.mp4"));
    QVERIFY(test::writeFileBytes(unstated, "earlier"));
    const QString templ =
        QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration=1,format=yuv420p -y \"{out}\"");
    JobStep step;
    // Two commands; the second one writes unstated, which the step never states with expect.
    step.commands = {ToolCommand(templ).output(QStringLiteral("out"), stated),
                     ToolCommand(templ).output(QStringLiteral("out"), unstated)};
    // Only the first command's output is stated.
    step.expect(stated, anyMedia());
    JobRunner runner(m_work, {});
    runner.beginJob();
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    // Neither command ran. stated.mp4 does not appear either, since the folder holds only
    // unstated.mp4.
    QVERIFY(!o.started);
    QCOMPARE(o.refusal, QStringLiteral("步骤没有说明输出文件应是什么，未运行：") + unstated);
    QCOMPARE(test::folderEntries(dir.path()), QStringList{QStringLiteral("unstated.mp4")});
    QCOMPARE(test::fileBytes(unstated), QByteArray("earlier"));
}

void TestJobRunner::everyOutputJudged_data()
{
    // Which of three outputs comes out short: any of them fails the step,
    // not only the first or the last command's.
    QTest::addColumn<int>("shortOne");
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 1;
    QTest::newRow("last") << 2;
}

void TestJobRunner::everyOutputJudged()
{
    QFETCH(int, shortOne);
    // No output replaces its earlier file when one of them fails.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList outputs = {dir.filePath(QStringLiteral("first.mp4")), dir.filePath(QStringLiteral("middle.mp4")),
                                 dir.filePath(QStringLiteral("last.mp4"))};
    const QString templ =
        QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration={d},format=yuv420p -y \"{out}\"");
    JobStep step;
    step.stage = QStringLiteral("裁剪中...");
    // Seeds each output with earlier bytes. The row's short output gets d = 1, the others d = 3,
    // and all three are expected to last 3 s of picture.
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        QVERIFY(test::writeFileBytes(outputs.at(i), "earlier"));
        step.commands.append(ToolCommand(templ)
                                 .value(QStringLiteral("d"), i == shortOne ? 1 : 3)
                                 .output(QStringLiteral("out"), outputs.at(i)));
        step.expect(outputs.at(i), ExpectedMedia::lasting(true, false, 3));
    }
    JobRunner runner(m_work, {});
    runner.beginJob();
    const StepOutcome o = runner.runStep(step);
    QVERIFY(o.toolOk);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    // The detail names the short output by its full path, whichever position it holds in the step.
    QCOMPARE(o.detail, QStringLiteral("输出文件不完整，时长1秒，应为3秒：") + outputs.at(shortOne));
    // All or nothing: the two good outputs are not put in place either, because one of their
    // siblings failed.
    for (const QString &output : outputs)
        QCOMPARE(test::fileBytes(output), QByteArray("earlier"));
    QVERIFY(temporaryOutputsIn(dir.path()).isEmpty());
}

void TestJobRunner::noOutputLongerThanItsInputs()
{
    // A stream copy that starts past its source's end ends well and leaves a
    // piece without a frame whose length reads as a wrapped negative
    // (4294963 s): no output holds more than its inputs.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString piece = dir.filePath(QStringLiteral("piece.mp4"));
    QVERIFY(test::writeFileBytes(piece, "earlier"));
    JobStep step;
    // "-ss 5" before "-i" seeks 5 s into the 2 s m_clip, past its end, and the copy still exits
    // with success.
    step.commands = {ToolCommand(QStringLiteral("-v error -ss 5 -t 1 -i \"{in}\" -y -c copy \"{out}\""))
                         .input(QStringLiteral("in"), m_clip)
                         .output(QStringLiteral("out"), piece)};
    step.expect(piece, ExpectedMedia::lasting(true, false, 1));
    JobRunner runner(m_work, {});
    runner.beginJob();
    const StepOutcome o = runner.runStep(step);
    QVERIFY(o.toolOk);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    // Only the start and end of the detail are checked, because the length in between is the
    // wrapped value. The bound quoted is the input's 2 s.
    QVERIFY2(o.detail.startsWith(QStringLiteral("输出文件无效，时长")), qPrintable(o.detail));
    QVERIFY(o.detail.endsWith(QStringLiteral("超出输入文件的2秒：") + piece));
    QCOMPARE(test::fileBytes(piece), QByteArray("earlier"));
}

void TestJobRunner::inputOfUnknownLengthBoundsNothing()
{
    // A still picture shown for 4 s under a sound of 2 s: the picture
    // states no length, so the inputs set no bound to the output's length.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("still.png"));
    // Makes a single red 64x48 PNG frame by running the tool directly, outside JobRunner.
    QCOMPARE(test::runProgram(test::ffmpegPath(), {"-v", "error", "-f", "lavfi", "-i", "color=c=red:size=64x48",
                                                   "-frames:v", "1", "-update", "1", picture}),
             0);
    const QString out = dir.filePath(QStringLiteral("still.mp4"));
    JobStep step;
    step.commands = {
        ToolCommand(QStringLiteral("-v error -loop 1 -t 4 -i \"{picture}\" -i \"{sound}\" -map 0:v -map 1:a "
                                   "-pix_fmt yuv420p -y \"{out}\""))
            .input(QStringLiteral("picture"), picture)
            .input(QStringLiteral("sound"), m_clip)
            .output(QStringLiteral("out"), out)};
    step.expect(out, ExpectedMedia::lasting(true, true, 4));
    JobRunner runner(m_work, {});
    runner.beginJob();
    const StepOutcome o = runner.runStep(step);
    QVERIFY2(rowStateFrom(o) == RowState::Ok, qPrintable(o.detail));
    // Over 3.5 s, so the output really runs past the 2 s sound and was not cut to it.
    QVERIFY2(test::mediaFacts(out).duration > 3.5, qPrintable(QString::number(test::mediaFacts(out).duration)));
}

void TestJobRunner::keptStreamsAskedOfWhatTheInputsHold_data()
{
    // The inputs (a clip with picture and sound, its picture alone, its
    // sound alone), the streams the tool keeps of them ("-map" options),
    // what the step keeps, and the reason (empty: Ok).
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("maps");
    QTest::addColumn<bool>("keepsPicture");
    QTest::addColumn<bool>("keepsSound");
    QTest::addColumn<QString>("reason");
    // Fixture names: both.mkv, picture.mkv and sound.mka, made on the first run of the test.
    const QString both = QStringLiteral("both"), picture = QStringLiteral("picture"), sound = QStringLiteral("sound");
    const QString noSound = QStringLiteral("输出文件不完整，没有音频流：kept.mkv");
    // lasting(false, false, 2) asks no stream by itself. keepsPicture and keepsSound ask the
    // output to carry a stream only when some input carries it.
    QTest::newRow("sound kept") << QStringList{both} << QStringLiteral("-map 0") << false << true << QString();
    // keepsSound is set and the input has sound, so mapping the picture alone fails.
    QTest::newRow("sound dropped") << QStringList{both} << QStringLiteral("-map 0:v") << false << true << noSound;
    // keepsSound is set, but the only input has no sound, so no sound is asked of the output.
    QTest::newRow("no sound to keep") << QStringList{picture} << QStringLiteral("-map 0") << true << true << QString();
    // keepsSound is false here, so dropping the sound is allowed.
    QTest::newRow("sound dropped, not kept")
        << QStringList{both} << QStringLiteral("-map 0:v") << true << false << QString();
    QTest::newRow("picture dropped") << QStringList{both} << QStringLiteral("-map 0:a") << true << false
                                     << QStringLiteral("输出文件不完整，没有视频流：kept.mkv");
    // Sound held only by the second input still counts as something the inputs hold.
    QTest::newRow("sound of the second input dropped")
        << QStringList{picture, sound} << QStringLiteral("-map 0:v") << true << true << noSound;
    QTest::newRow("both inputs kept") << QStringList{picture, sound} << QStringLiteral("-map 0:v -map 1:a") << true
                                      << true << QString();
}

void TestJobRunner::keptStreamsAskedOfWhatTheInputsHold()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, maps);
    QFETCH(bool, keepsPicture);
    QFETCH(bool, keepsSound);
    QFETCH(QString, reason);
    const QString folder = m_dir.filePath(QStringLiteral("streams"));
    // Built only on the first data row; later rows find the folder and reuse the same clips, since
    // m_dir lives for the whole test case.
    if (!QFileInfo(folder).isDir()) {
        QVERIFY(QDir().mkpath(folder));
        test::ClipSpec shape;
        QVERIFY(!test::makeClip(folder, QStringLiteral("both.mkv"), shape).isEmpty());
        shape.audio = false;
        QVERIFY(!test::makeClip(folder, QStringLiteral("picture.mkv"), shape).isEmpty());
        shape.audio = true;
        shape.video = false;
        QVERIFY(!test::makeClip(folder, QStringLiteral("sound.mka"), shape).isEmpty());
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("kept.mkv"));
    QVERIFY(test::writeFileBytes(out, "earlier"));
    QString templ = QStringLiteral("-v error");
    ToolCommand command;
    for (qsizetype i = 0; i < inputs.size(); ++i)
        templ += QStringLiteral(" -i \"{in%1}\"").arg(i);
    templ += u' ' + maps + QStringLiteral(" -c copy -y \"{out}\"");
    command = ToolCommand(templ);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        // The row names the fixture; only "sound" is a Matroska audio file with the .mka
        // extension.
        const QString name =
            inputs.at(i) + (inputs.at(i) == u"sound" ? QStringLiteral(".mka") : QStringLiteral(".mkv"));
        command.input(QStringLiteral("in%1").arg(i), folder + u'/' + name);
    }
    command.output(QStringLiteral("out"), out);
    JobStep step;
    step.stage = QStringLiteral("转换中...");
    step.commands = {command};
    step.expect(out, ExpectedMedia::lasting(false, false, 2).keepsPicture(keepsPicture).keepsSound(keepsSound));
    JobRunner runner(m_work, {});
    runner.beginJob();
    const StepOutcome o = runner.runStep(step);
    QVERIFY(o.toolOk);
    if (reason.isEmpty()) {
        QVERIFY2(rowStateFrom(o) == RowState::Ok, qPrintable(o.detail));
    } else {
        QCOMPARE(rowStateFrom(o), RowState::Failed);
        // The row's reason uses the bare name kept.mkv, while o.detail carries the full path, so
        // the name is swapped for out before the two are compared.
        QCOMPARE(o.detail, reason.replace(QStringLiteral("kept.mkv"), out));
        QCOMPARE(test::fileBytes(out), QByteArray("earlier"));
    }
}

void TestJobRunner::inputsCheckedBeforeTheToolRuns_data()
{
    // Which input the step reads (directly or through its concat list),
    // whether it comes second (behind a whole file in the same command or
    // list), and the reason (with "{path}" for the input's path).
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("reason");
    // Reason text for a source cut short. "{path}" is replaced with the row's real path at the
    // time of comparison.
    const QString cutOff = cutOffSourceText(QStringLiteral("{path}"));
    const QString missing = QStringLiteral("文件不存在：{path}");
    // half.* files are cut-off copies made by test::halfCopy; gone.wav is never created, so it is
    // a missing file.
    QTest::newRow("WAV cut in half") << QStringLiteral("half.wav") << false << false << cutOff;
    QTest::newRow("Matroska cut in half") << QStringLiteral("half.mkv") << false << false << cutOff;
    QTest::newRow("listed WAV cut in half") << QStringLiteral("half.wav") << true << false << cutOff;
    QTest::newRow("missing") << QStringLiteral("gone.wav") << false << false << missing;
    QTest::newRow("listed and missing") << QStringLiteral("gone.wav") << true << false << missing;
    QTest::newRow("second input cut in half") << QStringLiteral("half.mkv") << false << true << cutOff;
    QTest::newRow("second input missing") << QStringLiteral("gone.wav") << false << true << missing;
    QTest::newRow("second entry cut in half") << QStringLiteral("half.wav") << true << true << cutOff;
}

void TestJobRunner::inputsCheckedBeforeTheToolRuns()
{
    QFETCH(QString, input);
    QFETCH(bool, listed);
    QFETCH(bool, second);
    QFETCH(QString, reason);
    const QString folder = m_dir.filePath(QStringLiteral("inputs"));
    // The fixtures are made once and shared by all rows.
    if (!QFileInfo(folder).isDir()) {
        QVERIFY(QDir().mkpath(folder));
        test::ClipSpec sound;
        sound.video = false;
        const QString wav = test::makeClip(folder, QStringLiteral("whole.wav"), sound);
        QVERIFY(!test::halfCopy(wav, folder + QStringLiteral("/half.wav")).isEmpty());
        const QString mkv = test::makeClip(folder, QStringLiteral("whole.mkv"));
        QVERIFY(!test::halfCopy(mkv, folder + QStringLiteral("/half.mkv")).isEmpty());
    }
    const QString path = folder + u'/' + input;
    // The whole WAV that goes first in the "second" rows, so the faulty input is not the first one
    // the runner meets.
    const QString whole = folder + QStringLiteral("/whole.wav");
    const QString out = m_dir.filePath(QStringLiteral("from_input.mka"));
    QVERIFY(test::writeFileBytes(out, "earlier"));
    JobStep step;
    if (listed) {
        // A path relative to the work folder. The "list" input names the same file, so the entries
        // written into it are checked as inputs.
        step.concatListPath = QStringLiteral("List.txt");
        step.concatEntries = second ? QStringList{whole, path} : QStringList{path};
        step.commands = {ToolCommand(QStringLiteral("-v error -safe 0 -f concat -i \"{list}\" -y \"{out}\""))
                             .input(QStringLiteral("list"), QStringLiteral("List.txt"))
                             .output(QStringLiteral("out"), out)};
    } else if (second) {
        // Two inputs in one command; the faulty one is the second.
        step.commands = {ToolCommand(QStringLiteral("-v error -i \"{first}\" -i \"{in}\" -map 0 -map 1 -y \"{out}\""))
                             .input(QStringLiteral("first"), whole)
                             .input(QStringLiteral("in"), path)
                             .output(QStringLiteral("out"), out)};
    } else {
        step.commands = {ToolCommand(QStringLiteral("-v error -i \"{in}\" -y \"{out}\""))
                             .input(QStringLiteral("in"), path)
                             .output(QStringLiteral("out"), out)};
    }
    step.expect(out, anyMedia());
    JobRunner runner(m_work, {});
    runner.beginJob();
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    // The input check happens before the tool starts, so started stays false and the earlier
    // output keeps its bytes.
    QVERIFY(!o.started);
    QCOMPARE(o.detail, QString(reason).replace(QStringLiteral("{path}"), path));
    QCOMPARE(test::fileBytes(out), QByteArray("earlier"));
}

void TestJobRunner::toolEndedBySignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("keepLogs");
    // Each row pairs a signal number with whether a log folder is given.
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
    // A work folder per row, so each script sits apart from m_work, where the real tool lives.
    const QString work = m_dir.filePath(QStringLiteral("signal_%1_%2").arg(signal).arg(keepLogs));
    QVERIFY(QDir().mkpath(work));
    // The script sends the row's signal to its own process ($$) before it writes anything; the
    // "exit 0" after it is never reached.
    QVERIFY(test::writeFileBytes(QDir(work).filePath(kToolExe),
                                 "#!/bin/sh\nkill -" + QByteArray::number(signal) + " $$\nexit 0\n", true));
    // An empty log folder means no log is kept. The cell text must be the same in both cases.
    JobRunner runner(work, keepLogs ? work + QStringLiteral("/logs") : QString());
    runner.beginJob();
    runner.beginRow();
    const QString out = m_dir.filePath(QStringLiteral("signal_out.mp4"));
    JobStep step;
    step.stage = QStringLiteral("合并预处理中...");
    step.commands = {ToolCommand(QStringLiteral("-i \"{in}\" -y \"{out}\""))
                         .input(QStringLiteral("in"), m_clip)
                         .output(QStringLiteral("out"), out)};
    step.expect(out, anyMedia());
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(o.started);
    const RowStatus status = runner.rowStatus(rowStateFrom(o), step.stage, {}, o.progress, o.detail);
    // The reason carries the signal number and no part of the command line.
    QCOMPARE(statusCellText(status), QStringLiteral("合并预处理中...失败：媒体工具异常结束（信号 %1）").arg(signal));
    QVERIFY(!QFileInfo::exists(out));
}

void TestJobRunner::tempFilesGoBeforeTheStep()
{
    // A leftover from an earlier run with the same name the step declares as a temp file.
    const QString stale = m_work + QStringLiteral("/Tmp.mp4");
    QFile f(stale);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("stale");
    f.close();
    // Starts true so that the assertion below fails if the progress handler is never called.
    bool sawStale = true;
    JobRunner runner(m_work, {});
    runner.beginJob();
    // Each call overwrites the flag, so the final value reflects the last progress report made
    // during the step.
    runner.setProgressHandler([&](const QString &, const QString &) { sawStale = QFileInfo::exists(stale); });
    JobStep step;
    // Temp file names are relative to the work folder, which is why this removes m_work/Tmp.mp4.
    step.tempFiles = {QStringLiteral("Tmp.mp4")};
    step.commands = {ToolCommand(QStringLiteral("-v error -i \"{in}\" -y -c copy \"{out}\""))
                         .input(QStringLiteral("in"), m_clip)
                         .output(QStringLiteral("out"), m_dir.filePath(QStringLiteral("copy.mp4")))};
    step.expect(m_dir.filePath(QStringLiteral("copy.mp4")), anyMedia());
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
    // The size is taken before the step, to show afterwards that nothing was written into the
    // file.
    const qint64 size = QFileInfo(other).size();

    JobRunner runner(m_work, {});
    // Both sources are protected before the run begins.
    runner.setProtectedInputs({input, other});
    runner.beginJob();
    JobStep step;
    // Writing another row's source, spelled differently, is refused before anything runs.
    step.commands = {ToolCommand(QStringLiteral("-i \"{in}\" -y -t 0.1 -c copy \"{out}\""))
                         .input(QStringLiteral("in"), input)
                         .output(QStringLiteral("out"), src + QStringLiteral("/../guarded/./b.mp4"))};
    // The expectation uses the plain spelling of the same file.
    step.expect(other, anyMedia());
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(!o.refusal.isEmpty());
    QVERIFY(!o.started);
    QCOMPARE(QFileInfo(other).size(), size);
    // Still longer than 1.5 s. The "-t 0.1" copy would have cut the clip short if it had been
    // written over it.
    QVERIFY(test::mediaFacts(other).duration > 1.5);
}

void TestJobRunner::stopEndsEveryProcessOfTheStep()
{
    // Two slow runs started back to back and waited for together.
    const QString templ =
        QStringLiteral("-v error -re -f lavfi -i testsrc=size=64x48:rate=25:duration=30,format=yuv420p -y \"{out}\"");
    const QString out1 = m_dir.filePath(QStringLiteral("slow1.mp4"));
    const QString out2 = m_dir.filePath(QStringLiteral("slow2.mp4"));
    JobStep step;
    step.stage = QStringLiteral("合并中...");
    step.commands = {ToolCommand(templ).output(QStringLiteral("out"), out1),
                     ToolCommand(templ).output(QStringLiteral("out"), out2)};
    step.expect(out1, anyMedia()).expect(out2, anyMedia());

    bool stop = false;
    int seenRunning = 0;
    JobRunner runner(m_work, {});
    // The runner polls this while its tools run; the lambda reads stop by reference.
    runner.setStopRequested([&] { return stop; });
    runner.setProgressHandler([&](const QString &cell, const QString &panel) {
        QVERIFY(cell.startsWith(QStringLiteral("合并中...")));
        QVERIFY(panel.startsWith(QStringLiteral("状态：合并中...")));
        // Records the most tool processes seen in m_work at any single progress report.
        seenRunning = std::max(seenRunning, int(test::toolProcessesIn(m_work).size()));
    });
    runner.beginJob();
    // Fires only while runStep turns the event loop, 600 ms after the runs start.
    QTimer::singleShot(600, [&] { stop = true; });
    QElapsedTimer clock;
    clock.start();
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Stopped);
    // Far below the 30 s the runs would otherwise take.
    QVERIFY(clock.elapsed() < 10000);
    // Both commands were running at the same time, not one after the other.
    QCOMPARE(seenRunning, 2);
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QCOMPARE(runner.stoppedToolName(), kToolExe);
    // Neither slow output had existed before, and the stopped runs leave nothing at either path.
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
    // The command names the list by its bare name: the same List.txt that the runner writes under
    // m_work.
    step.commands = {ToolCommand(QStringLiteral("-v error -safe 0 -f concat -i List.txt -y -c copy \"{out}\""))
                         .output(QStringLiteral("out"), out)};
    step.expect(out, anyMedia());
    JobRunner runner(m_work, {});
    runner.beginJob();
    StepOutcome o = runner.runStep(step);
    QVERIFY2(rowStateFrom(o) == RowState::Ok, qPrintable(o.detail));
    // About 4 s, from two copies of the 2 s clip.
    QVERIFY(qAbs(test::mediaFacts(out).duration - 4.0) < 0.3);
    QFile list(listPath);
    QVERIFY(list.open(QIODevice::ReadOnly));
    // One "file '<path>'" line per entry, each ending in CRLF, encoded as UTF-8.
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
    // The list path is the protected clip itself. The step is refused, and the clip keeps its
    // size.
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
    // Gives dated a known file time, so the post action's effect can be seen on its target.
    QVERIFY(platform::setFileTimes(dated, when));
    const QString out1 = m_dir.filePath(QStringLiteral("p1.mp4"));
    const QString out2 = m_dir.filePath(QStringLiteral("p2.mp4"));
    const QString templ = QStringLiteral("-v error -i \"{in}\" -y -c copy \"{out}\"");

    JobStep step;
    step.stage = QStringLiteral("裁剪中...");
    step.doneText = QStringLiteral("裁剪Ok");
    step.commands = {ToolCommand(templ).input(QStringLiteral("in"), dated).output(QStringLiteral("out"), out1),
                     ToolCommand(templ).input(QStringLiteral("in"), dated).output(QStringLiteral("out"), out2)};
    // The paths whose sizes add up to the progress text.
    step.sizePaths = {out1, out2};
    // p3.mp4 is stated but written by no command in this first run, and the step still passes.
    step.expect(out1, anyMedia()).expect(out2, anyMedia()).expect(m_dir.filePath(QStringLiteral("p3.mp4")), anyMedia());
    // Copies dated's file time onto out2 only, and only after the step succeeds.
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
    // The 2048 bytes of 'x' make the tool fail.
    step.commands = {ToolCommand(templ).input(QStringLiteral("in"), bad).output(QStringLiteral("out"), out3)};
    step.sizePaths.clear();
    // The post action points at bad, which must keep its own time because the run failed.
    step.postActions = {{PostAction::Kind::CopyFileDate, dated, bad}};
    o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(QFileInfo(bad).lastModified() != when);

    // A progress of its own replaces the size.
    step.commands = {ToolCommand(templ).input(QStringLiteral("in"), dated).output(QStringLiteral("out"), out3)};
    step.postActions.clear();
    // A progressOf callback replaces the size sum as the progress text.
    step.progressOf = [] { return QStringLiteral("7/9"); };
    QStringList cells;
    runner.setProgressHandler([&cells](const QString &cell, const QString &) { cells += cell; });
    o = runner.runStep(step);
    QCOMPARE(o.progress, QStringLiteral("7/9"));
    QVERIFY(!cells.isEmpty());
    // The first cell shows the stage, then the progress, then "；" and whatever follows it.
    QVERIFY(cells.first().startsWith(QStringLiteral("裁剪中...7/9；")));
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
    // The good output of an earlier run, which the unfinished step must not disturb.
    QVERIFY(QFile::copy(m_clip, output));
    const QByteArray before = test::fileBytes(output);
    const QString broken = dir.filePath(QStringLiteral("broken.mp4"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();

    JobStep step;
    step.stage = QStringLiteral("转换中...");
    // The stop row runs a 30 s real-time source; the failure row reads the 4096-byte junk file.
    step.commands = {
        stop ? ToolCommand(QStringLiteral(
                               "-v error -re -f lavfi -i testsrc=size=64x48:duration=30,format=yuv420p -y \"{out}\""))
                   .output(QStringLiteral("out"), output)
             : ToolCommand(QStringLiteral("-v error -i \"{in}\" -y \"{out}\""))
                   .input(QStringLiteral("in"), broken)
                   .output(QStringLiteral("out"), output)};
    step.expect(output, anyMedia());
    bool stopNow = false;
    bool keptWhileRunning = true;
    JobRunner runner(m_work, {});
    runner.setStopRequested([&] { return stopNow; });
    // At every progress report during the run, the earlier output still has its old bytes, so the
    // tool is writing somewhere else.
    runner.setProgressHandler([&](const QString &, const QString &) {
        keptWhileRunning = keptWhileRunning && test::fileBytes(output) == before;
    });
    runner.beginJob();
    // The stop arrives 800 ms after the run starts, in the stop row only.
    if (stop)
        QTimer::singleShot(800, [&] { stopNow = true; });
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), stop ? RowState::Stopped : RowState::Failed);
    // The failure row must have started the tool. The stop row may end either before or after it
    // started.
    QVERIFY(o.started || stop);
    QVERIFY(keptWhileRunning);
    QVERIFY(test::fileBytes(output) == before); // byte for byte
    QVERIFY(temporaryOutputsIn(dir.path()).isEmpty());
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());

    // A good run replaces it, and only then.
    stopNow = false;
    step.commands = {
        ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=size=32x24:duration=1,format=yuv420p -y \"{out}\""))
            .output(QStringLiteral("out"), output)};
    QVERIFY(rowStateFrom(runner.runStep(step)) == RowState::Ok);
    // Width 32 shows that the good run's new output, not the earlier clip, now sits at the path.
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
    // A step writing `seconds` of test pattern to path and stating it as anyMedia.
    const auto stepTo = [](const QString &path, int seconds) {
        JobStep step;
        step.commands = {
            ToolCommand(
                QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration={d},format=yuv420p -y \"{out}\""))
                .value(QStringLiteral("d"), seconds)
                .output(QStringLiteral("out"), path)};
        step.expect(path, anyMedia());
        return step;
    };
    QVERIFY(rowStateFrom(runner.runStep(stepTo(out, 2))) == RowState::Ok);
    // What the run wrote is guarded like a source: the next row's name takes
    // "_1", and a step that names it anyway is refused.
    QVERIFY(runner.protectedInputs().contains(m_clip));
    // out is now protected, so the next free name gets "_1": b12.mp4 becomes b12_1.mp4.
    const QString next = avoidProtectedPath(out, runner.protectedInputs());
    QCOMPARE(next, dir.filePath(QStringLiteral("b12_1.mp4")));
    const StepOutcome again = runner.runStep(stepTo(out, 1));
    QCOMPARE(rowStateFrom(again), RowState::Failed);
    // The refusal names a clash with this run's output, never one with a source.
    QCOMPARE(again.refusal, sameRunOutputRefusal(out));
    QVERIFY(!again.detail.contains(QStringLiteral("源文件")));
    // Writing onto the protected source gets the source refusal instead.
    QVERIFY(runner.runStep(stepTo(m_clip, 1)).refusal.startsWith(QStringLiteral("输出文件与源文件相同")));
    QVERIFY(rowStateFrom(runner.runStep(stepTo(next, 1))) == RowState::Ok);
    // out keeps its first 2 s content and next holds the new 1 s content.
    QVERIFY(qAbs(test::mediaFacts(out).duration - 2) < 0.1);
    QVERIFY(qAbs(test::mediaFacts(next).duration - 1) < 0.1);

    // One step naming one output twice is refused as well.
    JobStep twice = stepTo(dir.filePath(QStringLiteral("c.mp4")), 1);
    // The same command twice makes one step write c.mp4 twice.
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
    // Tool copies in a folder of its own, so the exact listings below hold only this test's files.
    refreshToolCopies(test::appDir(), work);
    const QString result = dir.filePath(QStringLiteral("joined.mp4"));

    JobRunner runner(work, {});
    runner.beginJob();
    JobStep parts;
    // Head.mp4 is declared as a temp file of this step. 1.mp4 is not declared, even though it also
    // sits in the work folder.
    parts.tempFiles = {QStringLiteral("Head.mp4")};
    parts.commands = {
        ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration=1,format=yuv420p -y \"{out}\""))
            .output(QStringLiteral("out"), QStringLiteral("Head.mp4")),
        ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=size=64x48:duration=1,format=yuv420p -y \"{out}\""))
            .output(QStringLiteral("out"), work + QStringLiteral("/1.mp4"))};
    parts.expect(QStringLiteral("Head.mp4"), anyMedia()).expect(work + QStringLiteral("/1.mp4"), anyMedia());
    QVERIFY(rowStateFrom(runner.runStep(parts)) == RowState::Ok);
    JobStep join;
    join.concatListPath = QStringLiteral("List.txt");
    // The list entries give full paths to the same two files.
    join.concatEntries = {work + QStringLiteral("/Head.mp4"), work + QStringLiteral("/1.mp4")};
    join.commands = {ToolCommand(QStringLiteral("-v error -safe 0 -f concat -i List.txt -y -c copy \"{out}\""))
                         .output(QStringLiteral("out"), result)};
    join.expect(result, anyMedia());
    QVERIFY(rowStateFrom(runner.runStep(join)) == RowState::Ok);
    // Before endJob the two parts, the list and both tool copies are all present.
    QCOMPARE(test::folderEntries(work), (QStringList{"1.mp4", "Head.mp4", "List.txt", kToolExe, kToolExe64}));

    runner.endJob();
    // The work folder is also the default output folder: an output the step
    // does not name as its own temp file is a result and stays.
    QCOMPARE(test::folderEntries(work), (QStringList{"1.mp4", kToolExe, kToolExe64}));
    QVERIFY(qAbs(test::mediaFacts(result).duration - 2) < 0.1);
    // The joined result sits outside the work folder, still about 2 s long, and nothing else was
    // left beside it.
    QCOMPARE(test::folderEntries(dir.path()), (QStringList{"joined.mp4", "work"}));
}

// A QCoreApplication without GUI still gives the event loop that the QTimer stops and the
// loop-turn counts need.
QTEST_GUILESS_MAIN(TestJobRunner)
#include "test_job_runner.moc"
