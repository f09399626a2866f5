// Why a failed row failed, named in its status cell: a source that is gone,
// one without media streams, or the tool's last error line; for every job
// type, with the real tool where the tool is what fails.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/convert_job.h"
#include "job_runner/jobs/crop_trim_job.h"
#include "job_runner/jobs/fake_mtv_job.h"
#include "job_runner/jobs/merge_job.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/jobs/subtitle_burn_job.h"
#include "job_runner/jobs/watermark_job.h"
#include "job_runner/row_status.h"
#include "job_runner/run_values.h"
#include "job_runner/source_check.h"
#include "job_runner/tool_check.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vtr;

namespace {

// Each job type that runJob can drive; the data functions store it as an int column and the test
// functions turn it back with Job(job), so the enum has to stay constructible from an int.
enum class Job { Split, Convert, Trim, MiddleCut, Pictures, Watermark, FakeMtv, Normalise, StreamCopyMerge, Subtitle };

} // namespace

// Checks that failureReason cuts a tool detail down to one short line, that sourceFileProblem and
// rowSourceProblem tell each kind of bad file apart, and that every job's row fails with that
// problem in its cell and leaves its output folder empty.
class TestSourceCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void failureReason_data();
    void failureReason();
    void sourceProblems_data();
    void sourceProblems();
    void everyJobNamesTheSourceProblem_data();
    void everyJobNamesTheSourceProblem();
    void toolErrorLineInTheCell_data();
    void toolErrorLineInTheCell();
    void inputGoneDuringTheRun();

private:
    RowStatus runJob(Job job, const QString &source, const MediaRow &row, const QString &outDir);

    QTemporaryDir m_dir;
    QString m_work;
    QString m_clip;     // 2 s, 64x48, with sound
    QString m_empty;    // no bytes
    QString m_text;     // text under a media name
    QString m_corrupt;  // bytes the tool cannot read, under a media name
    QString m_audio;    // a sound for the fake MTV
    QString m_subtitle; // an SRT for the subtitle job
};

// Builds the shared files once in m_dir: tool copies in m_work, a real clip and sound, an empty
// file, a text file, a corrupt file and an SRT written byte for byte, and a one-frame PNG. The
// later tests find these files by name in m_dir, so the names used here must match the data rows.
void TestSourceCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    // The real tool is needed: toolErrorLineInTheCell expects the tool's own error line for the
    // corrupt file.
    QVERIFY(missingTools(m_work, {kToolExe}).isEmpty());
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"));
    test::ClipSpec sound;
    sound.video = false;
    m_audio = test::makeClip(m_dir.path(), QStringLiteral("song.mp3"), sound);
    QVERIFY(!m_clip.isEmpty() && !m_audio.isEmpty());
    m_empty = m_dir.filePath(QStringLiteral("empty.mp4"));
    m_text = m_dir.filePath(QStringLiteral("notes.mp4"));
    m_corrupt = m_dir.filePath(QStringLiteral("corrupt.mkv"));
    m_subtitle = m_dir.filePath(QStringLiteral("cues.srt"));
    QVERIFY(test::writeFileBytes(m_empty, {}));
    QVERIFY(test::writeFileBytes(m_text, "just some words, no media here\n"));
    // 4096 bytes of one repeated value under an .mkv name; toolErrorLineInTheCell expects the tool
    // to reject them as invalid data.
    QVERIFY(test::writeFileBytes(m_corrupt, QByteArray(4096, '\x5a')));
    QVERIFY(test::writeFileBytes(m_subtitle, "1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n"));
    // A still picture, as a phone or a screenshot leaves it among the videos.
    QCOMPARE(test::runProgram(test::ffmpegPath(), {"-v", "error", "-f", "lavfi", "-i", "color=red:s=64x48", "-frames:v",
                                                   "1", "-y", m_dir.filePath(QStringLiteral("photo.png"))}),
             0);
    // The media list adds it without length or picture size, as a file it
    // found no stream in.
    const MediaRow photo = test::probedRow(m_dir.filePath(QStringLiteral("photo.png")));
    // The PNG must probe with no duration and no size. That is why sourceProblems expects
    // kPictureSource for it, and why everyJobNamesTheSourceProblem passes it as a row added
    // without facts.
    QVERIFY(photo.duration <= 0 && photo.width <= 0 && photo.height <= 0);
}

// Each row pairs a detail with the one line failureReason should keep. For example, in the
// two-line tool output the closing line is dropped and the first line stays, and in the component
// case the bracketed head is dropped while the path is cut back to the file name, even though the
// name holds a colon and a space.
void TestSourceCheck::failureReason_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("reason");
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("one line of the program") << "没有源文件"
                                             << "没有源文件";
    QTest::newRow("the closing line is skipped")
        << "Error while processing the decoded data for stream #0:0\nConversion failed!\n"
        << "Error while processing the decoded data for stream #0:0";
    QTest::newRow("component head and path") << "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x56405a05b880] moov atom not found\n"
                                                "/home/u/视频/a b: c.mp4: Invalid data found when processing input"
                                             << "a b: c.mp4: Invalid data found when processing input";
    QTest::newRow("component head only") << "[libx264 @ 0x55d0] width not divisible by 2 (65x48)\r\n"
                                         << "width not divisible by 2 (65x48)";
    QTest::newRow("the program's path") << "没有生成输出文件：/out/片段/clip_1.mp4"
                                        << "没有生成输出文件：clip_1.mp4";
    QTest::newRow("the program's advice is skipped")
        << "视频的编码、尺寸、帧率或音频与第一个视频不同，不能直接合并：/v/b/"
           "b12.mp4\r\n请取消【同源视频】，用普通合并（统一尺寸后合并）。"
        << "视频的编码、尺寸、帧率或音频与第一个视频不同，不能直接合并：b12.mp4";
    QTest::newRow("a missing input after the tool's lines")
        << "/x/gone.mp4: No such file or directory\n文件不存在：gone.mp4"
        << "文件不存在：gone.mp4";
    // The expected reason is kFailureReasonLength - 1 x's plus one ellipsis, which is
    // kFailureReasonLength characters in all.
    QTest::newRow("long line cut") << QString(70, u'x')
                                   << QString(kFailureReasonLength - 1, u'x') + QStringLiteral("…");
    // The cut never splits a character outside the basic plane.
    QTest::newRow("no half character") << QString(kFailureReasonLength - 2, u'y') + QStringLiteral("😀😀😀")
                                       << QString(kFailureReasonLength - 2, u'y') + QStringLiteral("…");
}

// Besides the exact reason, checks that the reason has no line break. It also checks that
// statusCellText of a failed status shows the stage and the failure word, with a full-width colon
// and the reason only when the reason is not empty.
void TestSourceCheck::failureReason()
{
    QFETCH(QString, detail);
    QFETCH(QString, reason);
    QCOMPARE(vtr::failureReason(detail), reason);
    QVERIFY(!reason.contains(u'\n'));
    // The third field is never part of the expected cell, so a failed cell shows only the stage,
    // the failure word and the reason taken from the detail.
    const RowStatus failed{
        RowState::Failed, QStringLiteral("分割中..."), QStringLiteral("Ok！"), {}, {}, detail, {}, {}};
    QCOMPARE(statusCellText(failed),
             QStringLiteral("分割中...失败") + (reason.isEmpty() ? QString() : QStringLiteral("：") + reason));
}

// path is relative to m_dir, probe says whether sourceFileProblem may run the probe, and an empty
// problem means none. Without the probe a text file passes, while an empty file fails even
// unprobed.
void TestSourceCheck::sourceProblems_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("probe");
    QTest::addColumn<QString>("problem");
    QTest::newRow("good clip") << "clip.mp4" << true << "";
    QTest::newRow("no path") << "" << true << "没有源文件";
    QTest::newRow("gone") << "gone.mp4" << true << "文件不存在";
    // A folder at the path counts as gone: the check needs a file there, not just something.
    QTest::newRow("a folder") << "work" << true << "文件不存在";
    QTest::newRow("empty") << "empty.mp4" << false << "没有媒体流";
    QTest::newRow("text, probed") << "notes.mp4" << true << "没有媒体流";
    QTest::newRow("text, not probed") << "notes.mp4" << false << "";
    QTest::newRow("sound only") << "song.mp3" << true << "";
    QTest::newRow("picture, probed") << "photo.png" << true << kPictureSource;
    // Cut off before its index, an MP4 shows no stream: cut off is what it
    // is. A half MP3 shows its whole length; its header's byte count tells.
    QVERIFY(!test::halfCopy(m_clip, m_dir.filePath(QStringLiteral("half.mp4"))).isEmpty());
    // The half copies are made while the data rows are built, so they exist when sourceProblems
    // runs; each expected text comes from cutOffSourceText for that file's own path.
    QVERIFY(!test::halfCopy(m_audio, m_dir.filePath(QStringLiteral("half song.mp3"))).isEmpty());
    for (const char *half : {"half.mp4", "half song.mp3"})
        QTest::newRow(half) << half << true << cutOffSourceText(m_dir.filePath(QString::fromUtf8(half)));
}

// Also ties rowSourceProblem to sourceFileProblem. A row with zero duration and size is checked as
// if probed, and a row with the clip's 2 s and 64x48 is checked as if unprobed.
void TestSourceCheck::sourceProblems()
{
    QFETCH(QString, path);
    QFETCH(bool, probe);
    QFETCH(QString, problem);
    const QString full = path.isEmpty() ? QString() : m_dir.filePath(path);
    QCOMPARE(sourceFileProblem(full, probe), problem);
    // A row asks the probe only when it was added without duration and size.
    if (!full.isEmpty()) {
        QCOMPARE(rowSourceProblem(test::mediaRow(full, 0, 0, 0)), sourceFileProblem(full, true));
        QCOMPARE(rowSourceProblem(test::mediaRow(full, 2, 64, 48)), sourceFileProblem(full, false));
    }
}

// Runs one row of the given job through a fresh JobRunner: beginJob, beginRow, the job's run
// function, then endJob. The options set only the output folder plus what each job needs to run.
// m_audio and m_subtitle are protected inputs too, since the fake MTV and subtitle jobs read them.
RowStatus TestSourceCheck::runJob(Job job, const QString &source, const MediaRow &row, const QString &outDir)
{
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.setProtectedInputs({source, m_audio, m_subtitle});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    RowStatus status;
    switch (job) {
    case Job::Split: {
        SplitOptions o;
        o.pieceSeconds = 1;
        o.outputFolder = outDir;
        status = runSplitRow(runner, row, o, run);
        break;
    }
    case Job::Convert: {
        ConvertOptions o;
        o.outputFolder = outDir;
        o.outType = QStringLiteral("*.mkv");
        status = runConvertRow(runner, row, o);
        break;
    }
    case Job::Trim:
    case Job::MiddleCut:
    // Trim, middle cut and pictures share one CropTrimOptions. The middleCut and pictures flags
    // pick which of them runs, and the 500 ms head trim is set in every case.
    case Job::Pictures: {
        CropTrimOptions o;
        o.trim.trimHead = true;
        o.trim.headMs = 500;
        o.trim.outputDir = outDir;
        o.middleCut = job == Job::MiddleCut;
        o.middle.spanStartMs = 500;
        o.middle.spanLengthMs = 500;
        o.middle.outputDir = outDir;
        o.middle.workDir = m_work;
        o.pictures = job == Job::Pictures;
        o.pictureOptions.outputDir = outDir;
        status = runCropTrimRow(runner, row, o, run);
        break;
    }
    case Job::Watermark: {
        WatermarkOptions o;
        o.outputFolder = outDir;
        o.workDir = m_work;
        status = runWatermarkRow(runner, row, o, {});
        break;
    }
    case Job::FakeMtv: {
        FakeMtvOptions o;
        o.audios = {m_audio};
        o.lyrics = {QStringLiteral("[00:00.00]啦啦")};
        o.outputFolder = outDir;
        o.workDir = m_work;
        status = runFakeMtvRow(
            runner, row, o, [] { return 0.0; }, nullptr);
        break;
    }
    case Job::Normalise: {
        MergeOptions o;
        o.sameSource = false;
        o.size = mergeSize(QStringLiteral("64x48"));
        o.outputFolder = outDir;
        o.workDir = m_work;
        status = runNormaliseRow(runner, row, 1, o, nullptr);
        break;
    }
    case Job::StreamCopyMerge: {
        MergeOptions o;
        o.outputFolder = outDir;
        o.workDir = m_work;
        // The row under test is the second part of the join, after the good clip. So the failure
        // comes from that part, and the cell ends with its file name.
        status = runStreamCopyMerge(runner, {test::mediaRow(m_clip, 2, 64, 48), row}, o);
        break;
    }
    case Job::Subtitle:
        status = runSubtitleBurnEntry(runner, {source, m_subtitle, {}, {}}, {outDir, m_work});
        break;
    }
    runner.endJob();
    return status;
}

// Crosses all ten jobs with four bad sources, forty rows in all; stage is the text that each job's
// failed cell must start with.
void TestSourceCheck::everyJobNamesTheSourceProblem_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("probedWhenAdded");
    QTest::addColumn<QString>("reason");
    const struct {
        Job job;
        const char *name;
        QString stage;
    } jobs[] = {
        {Job::Split, "split", kSplitStage},
        {Job::Convert, "convert", kConvertStage},
        {Job::Trim, "trim", kCutStage},
        {Job::MiddleCut, "middle cut", kCutStage},
        {Job::Pictures, "pictures", QStringLiteral("截图中...")},
        {Job::Watermark, "watermark", kWatermarkRemoveStage},
        {Job::FakeMtv, "fake MTV", kFakeMtvStage},
        {Job::Normalise, "normalised merge", kNormaliseStage},
        {Job::StreamCopyMerge, "stream-copy merge", kMergeStage},
        {Job::Subtitle, "subtitles", kSubtitleStage},
    };
    for (const auto &j : jobs) {
        // A file that was there when added and went away; an empty file and
        // a text file, both added without duration or size.
        QTest::addRow("%s, gone", j.name) << int(j.job) << j.stage << "gone.mp4" << true << "文件不存在";
        QTest::addRow("%s, empty", j.name) << int(j.job) << j.stage << "empty.mp4" << false << "没有媒体流";
        QTest::addRow("%s, no media", j.name) << int(j.job) << j.stage << "notes.mp4" << false << "没有媒体流";
        // The picture is added without facts, so the row check probes it and finds kPictureSource,
        // the same as in sourceProblems.
        QTest::addRow("%s, picture", j.name) << int(j.job) << j.stage << "photo.png" << false << kPictureSource;
    }
}

void TestSourceCheck::everyJobNamesTheSourceProblem()
{
    QFETCH(int, job);
    QFETCH(QString, stage);
    QFETCH(QString, source);
    QFETCH(bool, probedWhenAdded);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(source);
    const QString out = m_dir.filePath(QStringLiteral("out_") + QString::number(job));
    // Each job gets its own out_<job> folder, emptied before each case, so the empty-folder check
    // at the end speaks for this row alone.
    QDir(out).removeRecursively();
    QVERIFY(QDir().mkpath(out));
    // A row added with facts gets the clip's 2 s and 64x48. One without gets zeros, which makes
    // rowSourceProblem run the probe.
    const MediaRow row = probedWhenAdded ? test::mediaRow(path, 2, 64, 48) : test::mediaRow(path, 0, 0, 0);

    const RowStatus status = runJob(Job(job), path, row, out);
    QCOMPARE(status.state, RowState::Failed);
    const QString cell = statusCellText(status);
    // The stream-copy merge names the part as well (the row is the join),
    // the subtitle job which file of its entry.
    if (Job(job) == Job::StreamCopyMerge || Job(job) == Job::Subtitle)
        QVERIFY2(cell.startsWith(stage + QStringLiteral("失败：")) && cell.contains(reason)
                     && cell.endsWith(u'：' + source),
                 qPrintable(cell));
    else
        QCOMPARE(cell, stage + QStringLiteral("失败：") + reason);
    // The detail holds the reason as well, not just the cell.
    QVERIFY(status.detail.contains(reason));
    QCOMPARE(test::folderEntries(out), QStringList());
}

void TestSourceCheck::toolErrorLineInTheCell_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<QString>("stage");
    QTest::newRow("split") << int(Job::Split) << kSplitStage;
    QTest::newRow("convert") << int(Job::Convert) << kConvertStage;
    QTest::newRow("trim") << int(Job::Trim) << kCutStage;
    QTest::newRow("normalised merge") << int(Job::Normalise) << kNormaliseStage;
}

// Only these four jobs are run against the corrupt file. Its row carries a good clip's facts, so
// the source check does not probe it, and the tool is what fails.
void TestSourceCheck::toolErrorLineInTheCell()
{
    // The file held media when it was added (the row has a good clip's
    // facts) but the tool cannot read it now: the cell gives the tool's line.
    QFETCH(int, job);
    QFETCH(QString, stage);
    const QString out = m_dir.filePath(QStringLiteral("tool_") + QString::number(job));
    QVERIFY(QDir().mkpath(out));
    const RowStatus status = runJob(Job(job), m_corrupt, test::mediaRow(m_corrupt, 2, 64, 48), out);
    QCOMPARE(status.state, RowState::Failed);
    const QString cell = statusCellText(status);
    // The cell cuts the tool's path back to the file name; the next line shows that the detail
    // keeps the full path.
    QCOMPARE(cell, stage + QStringLiteral("失败：corrupt.mkv: Invalid data found when processing input"));
    QVERIFY2(status.detail.contains(m_corrupt), qPrintable(status.detail)); // the tip keeps the whole lines
    QCOMPARE(test::folderEntries(out), QStringList());
}

// Builds a one-command convert step by hand, so the only check between the removed file and the
// tool is the runner's look at the inputs inside runStep.
void TestSourceCheck::inputGoneDuringTheRun()
{
    // A source gone after its row was made: the runner looks at the inputs
    // before the tool runs, and the one not there is the reason, by its path.
    const QString gone = m_dir.filePath(QStringLiteral("was here.mp4"));
    QVERIFY(QFile::copy(m_clip, gone));
    const QString out = m_dir.filePath(QStringLiteral("gone_out"));
    QVERIFY(QDir().mkpath(out));
    const MediaRow row = test::mediaRow(gone, 2, 64, 48);
    QVERIFY(QFile::remove(gone)); // after the row was made, before the run

    JobStep step;
    step.stage = kConvertStage;
    // The .input call marks {in} as an input path, which is what runStep looks at before it starts
    // the tool.
    step.commands = {ToolCommand(QStringLiteral(R"(-i "{in}" -y "{out}")"))
                         .input(QStringLiteral("in"), row.inputPath())
                         .output(QStringLiteral("out"), out + QStringLiteral("/x.mkv"))};
    step.expect(out + QStringLiteral("/x.mkv"), ExpectedMedia::noLength(false, false));
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.beginJob();
    runner.beginRow();
    const StepOutcome outcome = runner.runStep(step);
    QCOMPARE(rowStateFrom(outcome), RowState::Failed);
    // started is false: the tool never ran, and the missing input alone failed the step.
    QVERIFY(!outcome.started);
    QCOMPARE(outcome.detail, QStringLiteral("文件不存在：") + gone);
    // The detail names the full path, while the cell built from it by rowStatus keeps only the
    // file name.
    QCOMPARE(statusCellText(runner.rowStatus(RowState::Failed, step.stage, {}, {}, outcome.detail)),
             kConvertStage + QStringLiteral("失败：文件不存在：was here.mp4"));
}

QTEST_GUILESS_MAIN(TestSourceCheck)
#include "test_source_check.moc"
