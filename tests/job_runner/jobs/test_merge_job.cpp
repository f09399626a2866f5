/*
 * Tests the merge job at two levels. Pure planning functions are checked against fixed
 * expectations: merge-size parsing, frame-rate choice, exact command text, step texts, concat-list
 * refusals and output naming. Real runs of the tool on generated clips cover the stream-copy merge
 * and the normalise-then-join merge, driven through test helpers or a JobRunner. initTestCase
 * makes three clips and the tool copies in a shared work folder that streamCopyOf and several
 * tests reuse, while other tests build their own temporary folders. Two tests install a media-open
 * observer that reads a global pointer; the pointer must be set before the run and cleared after
 * the observer is removed.
 */
#include "job_runner/job_runner.h"
#include "job_runner/jobs/merge_job.h"
#include "job_runner/option_args.h"
#include "job_runner/tool_check.h"
#include "shared/media_probe.h"
#include "shared/text_file.h"
#include "picture_checks.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <atomic>
#include <mutex>

// Registers MergeOptions so that commandText_data can use it as a data column.
Q_DECLARE_METATYPE(vtr::MergeOptions)

using namespace vtr;

namespace {

// Sets only the output folder, work folder and merge name. Every other field keeps MergeOptions'
// defaults, which each test changes as it needs.
MergeOptions optionsFor(const QString &outputFolder, const QString &workDir, const QString &name)
{
    MergeOptions o;
    o.outputFolder = outputFolder;
    o.workDir = workDir;
    o.mergeName = name;
    return o;
}

// One MediaRow per path, kept in the order of the paths.
QList<MediaRow> inputsFor(const QStringList &paths)
{
    QList<MediaRow> rows;
    for (const QString &p : paths)
        rows.append(test::mediaRow(p));
    return rows;
}

// Stands in for a slow disk while the stream copy reads its parts: the part
// named slowPart takes 400 ms, every other 100 ms; counts the reads under way.
struct SlowReads {
    // Compared exactly with the path the observer receives, so it must be the same string that was
    // passed in as a part.
    QString slowPart;
    // Reads currently under way; `most` below keeps the highest value `now` has reached.
    std::atomic<int> now{0};
    std::atomic<int> most{0};
};
// Global because the observer is a plain function that receives only a path. It must point to a
// live SlowReads for as long as slowRead is installed.
SlowReads *g_slowReads = nullptr;

void slowRead(const QString &path)
{
    const int now = ++g_slowReads->now;
    // Raises `most` to `now` without a lock. On failure compare_exchange_weak reloads `most` and
    // the loop tries again; it ends once `most` is at least `now` or the store succeeds. For
    // example, most 1 and now 2 stores 2.
    for (int most = g_slowReads->most; now > most && !g_slowReads->most.compare_exchange_weak(most, now);) {
    }
    // The sleeps make reads overlap when parts are read side by side, so `most` reaches 2 or more.
    // Read one after another, it would stay at 1.
    QThread::msleep(path == g_slowReads->slowPart ? 400 : 100);
    --g_slowReads->now;
}

// Every file the probe opens, counted by its path.
struct Opens {
    // Guards the hash, because the observer can be called from several threads reading parts at
    // the same time.
    std::mutex mutex;
    QHash<QString, int> count;
};
Opens *g_opens = nullptr;

void countOpen(const QString &path)
{
    const std::lock_guard<std::mutex> lock(g_opens->mutex);
    ++g_opens->count[path];
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMergeJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void mergeSizeRule_data();
    void mergeSizeRule();
    void commonFrameRate_data();
    void commonFrameRate();
    void commandText_data();
    void commandText();
    void stepTexts();
    void concatListRefusals_data();
    void concatListRefusals();
    void outputNeverAnInput();

    void streamCopyMerge();
    void streamCopyOfDifferingParts_data();
    void streamCopyOfDifferingParts();
    void streamCopyReadsPartsSideBySide();
    void streamCopyReadsEachPartOnce();
    void normalisedMerge();
    void normalisedMergeOfMixedParts();
    void everydayPartsMergeIntoPlayableH264();
    void normalisedJoinWithAPartGone();
    void normalisedMergeOfASoundOnlyPart();
    void hostileNames_data();
    void hostileNames();

private:
    // A 1 s clip unlike the others in the folder's "odd.mp4"; empty when it
    // could not be made.
    static QString oddClip(const QTemporaryDir &dir, test::ClipSpec shape);
    // The stream-copy merge of the parts into out, as a run of its own.
    RowStatus streamCopyOf(const QStringList &parts, const QString &out) const;

    // Holds the three clips and the shared work folder for the whole test case.
    QTemporaryDir m_dir;
    QString m_work;
    QStringList m_clips; // three 64x48 clips of 1, 1.5 and 2 s
};

// Forces the length to 1 s whatever the caller set. The fixed name means one odd clip per folder,
// so each caller passes its own QTemporaryDir.
QString TestMergeJob::oddClip(const QTemporaryDir &dir, test::ClipSpec shape)
{
    shape.seconds = 1;
    return test::makeClip(dir.path(), QStringLiteral("odd.mp4"), shape);
}

// Uses a fresh runner on the shared work folder, where initTestCase put the tool copies. The parts
// are marked as protected inputs, and beginJob then beginRow run before the merge. The output is
// named "joined" in `out`.
RowStatus TestMergeJob::streamCopyOf(const QStringList &parts, const QString &out) const
{
    JobRunner runner(m_work, {});
    runner.setProtectedInputs(parts);
    runner.beginJob();
    runner.beginRow();
    return runStreamCopyMerge(runner, inputsFor(parts), optionsFor(out, m_work, "joined"));
}

void TestMergeJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    // Every test function that runs the tool finds its copies here, whichever
    // runs first or alone.
    refreshToolCopies(test::appDir(), m_work);
    // Lengths of 1, 1.5 and 2 s: streamCopyMerge expects their sum of 4.5 s.
    const double seconds[3] = {1.0, 1.5, 2.0};
    for (int i = 0; i < 3; ++i) {
        test::ClipSpec shape;
        shape.seconds = seconds[i];
        const QString clip = test::makeClip(m_dir.path(), QStringLiteral("clip%1.mp4").arg(i + 1), shape);
        QVERIFY(!clip.isEmpty());
        m_clips += clip;
    }
}

void TestMergeJob::mergeSizeRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Odd numbers are raised by one to even: 1279x721 gives 1280x722, and 719 gives 720.
    QTest::newRow("default") << "1920x1080" << 1920 << 1080;
    QTest::newRow("odd values raised") << "1279x721" << 1280 << 722;
    QTest::newRow("odd 719") << "1279x719" << 1280 << 720;
    // Each side falls back on its own when out of range. In 3000x50 both fall back to 1920x1080;
    // in 2560x1440 only the width falls back, giving 1920x1440.
    QTest::newRow("too wide, too low") << "3000x50" << 1920 << 1080;
    QTest::newRow("tall stays") << "2560x1440" << 1920 << 1440;
    QTest::newRow("both small") << "90x50" << 1920 << 1080;
    QTest::newRow("no number") << "abc" << 1920 << 1080;
    // Without a separator, the number is taken as the width and the height keeps 1080.
    QTest::newRow("no x") << "1280" << 1280 << 1080;
    QTest::newRow("upper-case X") << "1280X720" << 1280 << 720;
    QTest::newRow("blanks") << " 1280 x 720 " << 1280 << 720;
    // A width too large for an int and a negative height both fall back to the defaults.
    QTest::newRow("huge") << "99999999999x-5" << 1920 << 1080;
}

void TestMergeJob::mergeSizeRule()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    const MergeSize size = mergeSize(text);
    QCOMPARE(size.width, width);
    QCOMPARE(size.height, height);
}

void TestMergeJob::commonFrameRate_data()
{
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<double>("expected");
    // The first part's rate wins, including a fractional one like 29.97.
    QTest::newRow("the first part's") << QList<double>{30, 25, 60} << 30.0;
    QTest::newRow("a fraction kept") << QList<double>{29.97, 25} << 29.97;
    // Unknown (0), negative and implausibly high rates are skipped, and the next usable rate in
    // list order is taken.
    QTest::newRow("unknown first part skipped") << QList<double>{0, 25, 30} << 25.0;
    QTest::newRow("absurd rate skipped") << QList<double>{1000, -5, 24} << 24.0;
    // With no usable rate, or no parts at all, 25 is used.
    QTest::newRow("none known") << QList<double>{0, 0} << 25.0;
    QTest::newRow("no parts") << QList<double>{} << 25.0;
}

void TestMergeJob::commonFrameRate()
{
    QFETCH(QList<double>, rates);
    QFETCH(double, expected);
    QCOMPARE(vtr::commonFrameRate(rates), expected);
}

void TestMergeJob::commandText_data()
{
    QTest::addColumn<MergeOptions>("options");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    MergeOptions o = optionsFor("/out", "/work", "new");
    // The concat list is named relative to the work folder, and the output takes the first part's
    // container, .mkv from a.mp4 and b.mkv.
    QTest::newRow("stream copy") << o << "copy"
                                 << R"(-safe 0 -f concat -i List.txt -y -c copy -q:v 0 -q:a 0 "/out/new.mkv")";
    QTest::newRow("join")
        << o << "join"
        << R"(-safe 0 -f concat -i List.txt -y -crf 32 -q:v 0 -q:a 0 -af aresample=async=1 "/out/new.mkv")";

    // Setting 1280x720 drives the scale, pad and setsar filters and the 1830k bitrate. fps=25
    // appears while frameRate is unset.
    o.size = MergeSize{1280, 720};
    QTest::newRow("normalise")
        << o << "normalise"
        << R"(-i "/in dir/a.avi"  -vf scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=25 -video_track_timescale 90000 -y -b:v 1830k -q:v 0 -q:a 0 -ar 44100 -ac 2 "/work/3.mp4")";
    // With no sound, a silent stereo 44100 Hz source is added as the audio track, and -shortest
    // ends the output with the picture.
    QTest::newRow("normalise, no sound")
        << o << "silent"
        << R"(-i "/in dir/a.avi" -f lavfi -i anullsrc=r=44100:cl=stereo -map 0:v:0 -map 1:a:0 -shortest -vf scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=25 -video_track_timescale 90000 -y -b:v 1830k -q:v 0 -q:a 0 -ar 44100 -ac 2 "/work/3.mp4")";
    MergeOptions rated = o;
    rated.frameRate = 29.97;
    // A set frame rate replaces 25 in the fps filter and changes nothing else.
    QTest::newRow("normalise at the parts' rate")
        << rated << "normalise"
        << R"(-i "/in dir/a.avi"  -vf scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=29.97 -video_track_timescale 90000 -y -b:v 1830k -q:v 0 -q:a 0 -ar 44100 -ac 2 "/work/3.mp4")";
    // The accelerator adds decoder and encoder arguments around the same filter chain.
    o.accel = {true, Accelerator::Intel};
    QTest::newRow("normalise intel")
        << o << "normalise"
        << R"(-c:v h264_qsv  -noautorotate  -i "/in dir/a.avi"  -vf scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=25 -video_track_timescale 90000 -y -b:v 1830k -q:v 0 -q:a 0 -ar 44100 -ac 2   -c:v h264_qsv  "/work/3.mp4")";
    o.accel.accelerator = Accelerator::Nvidia;
    QTest::newRow("normalise nvidia")
        << o << "normalise"
        << R"( -c:v h264_cuvid   -noautorotate -i "/in dir/a.avi"  -vf scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=25 -video_track_timescale 90000 -y -b:v 1830k -q:v 0 -q:a 0 -ar 44100 -ac 2  -c:v h264_nvenc  "/work/3.mp4")";
}

// `kind` picks the planner. "copy" and "join" use fixed parts; every other kind normalises /in
// dir/a.avi as row 3, with sound unless the kind is "silent". Each plan must hold exactly one step
// with one command, whose text is compared with the expected text after
// test::withH264PictureWhereEncoded.
void TestMergeJob::commandText()
{
    QFETCH(MergeOptions, options);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    StepPlan plan;
    if (kind == u"copy")
        plan = streamCopyMergeSteps(options, inputsFor({"/in dir/a.mp4", "/in dir/b.mkv"}));
    else if (kind == u"join")
        plan = normalisedJoinSteps(options, {"/work/1.mp4", "/work/2.mp4"}, 0, "mkv");
    else
        plan = normaliseSteps(options, test::mediaRow("/in dir/a.avi"), 3, {}, kind != u"silent");
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    QCOMPARE(plan.steps.size(), 1);
    QCOMPARE(plan.steps.first().commands.size(), 1);
    QCOMPARE(plan.steps.first().commands.first().text(), test::withH264PictureWhereEncoded(expected));
}

void TestMergeJob::stepTexts()
{
    const MergeOptions o = optionsFor("/out", "/work", "new");
    const JobStep copy = streamCopyMergeSteps(o, inputsFor({"/a/1 x.mp4", "/a/2.mp4"})).steps.first();
    QCOMPARE(copy.stage, QStringLiteral("合并中..."));
    QCOMPARE(copy.doneText, QStringLiteral("Ok！"));
    QCOMPARE(copy.concatListPath, QStringLiteral("/work/List.txt"));
    QCOMPARE(copy.concatEntries, (QStringList{"/a/1 x.mp4", "/a/2.mp4"}));
    // The command's inputs are the list file followed by each part, in order.
    QCOMPARE(copy.commands.first().inputs(), (QStringList{"/work/List.txt", "/a/1 x.mp4", "/a/2.mp4"}));
    // The list is named relative to the work folder, where the tool runs.
    QVERIFY(copy.commands.first().arguments().contains(QStringLiteral("List.txt")));

    const JobStep normalise = normaliseSteps(o, test::mediaRow("/a/1 x.mp4"), 2).steps.first();
    QCOMPARE(normalise.stage, QStringLiteral("合并预处理中..."));
    QCOMPARE(normalise.doneText, QStringLiteral("合并预处理中Ok！"));
    QCOMPARE(mainOutput(normalise), QStringLiteral("/work/2.mp4"));
    QCOMPARE(normalise.tempFiles, QStringList{"/work/2.mp4"});

    const JobStep join = normalisedJoinSteps(o, {"/work/1.mp4"}, 0, "mp4").steps.first();
    QCOMPARE(join.stage, QStringLiteral("合并中..."));
    QCOMPARE(join.doneText, QStringLiteral("Ok！"));

    // Planning refuses an empty part list, for the join as well as the stream copy, and an empty
    // output folder.
    QVERIFY(!normalisedJoinSteps(o, {}, 0, "mp4").ok());
    QVERIFY(!streamCopyMergeSteps(o, {}).ok());
    QVERIFY(!streamCopyMergeSteps(optionsFor("", "/work", "x"), inputsFor({"/a/1.mp4"})).ok());
}

void TestMergeJob::concatListRefusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("line feed") << "/v/a\nfile '/etc/passwd'.mp4";
    QTest::newRow("carriage return") << "/v/a\rb.mp4";
    QTest::newRow("empty") << "";
}

void TestMergeJob::concatListRefusals()
{
    QFETCH(QString, path);
    const QString listPath = m_dir.filePath(QStringLiteral("refused/List.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(listPath).path()));
    // Writes a good list first, so that the refused write can be shown to leave the old file as it
    // was.
    QVERIFY(writeConcatList(listPath, {"/v/old.mp4"}));

    QString error;
    // A path holding a line break or an empty path makes the whole list fail, even with a valid
    // path before it. The error names the offending path when it is not empty.
    QVERIFY(!writeConcatList(listPath, {"/v/ok.mp4", path}, &error));
    QVERIFY(!error.isEmpty());
    if (!path.isEmpty())
        QVERIFY(error.contains(path));
    // Each entry is written as a file line in single quotes ending in CRLF.
    QCOMPARE(readBytes(listPath), QByteArray("file '/v/old.mp4'\r\n")); // left as it was

    // The planner refuses with the very same error and returns no steps.
    const StepPlan plan = streamCopyMergeSteps(optionsFor("/out", "/work", "x"), inputsFor({"/v/ok.mp4", path}));
    QVERIFY(!plan.ok());
    QVERIFY(plan.steps.isEmpty());
    QCOMPARE(plan.error, error);
}

// An output whose name would equal an input gets "_1". Named "a" in /v with /v/a.mp4 among the
// parts, the output becomes /v/a_1.mp4.
void TestMergeJob::outputNeverAnInput()
{
    MergeOptions o = optionsFor("/v", "/work", "a");
    JobStep step = streamCopyMergeSteps(o, inputsFor({"/v/b.mp4", "/v/a.mp4"})).steps.first();
    QCOMPARE(mainOutput(step), QStringLiteral("/v/a_1.mp4"));

    o = optionsFor("/work", "/work", "2");
    step = normalisedJoinSteps(o, {"/work/1.mp4", "/work/2.mp4"}, 0, "mp4").steps.first();
    QCOMPARE(mainOutput(step), QStringLiteral("/work/2_1.mp4"));

    o = optionsFor("/work", "/work", "List");
    // The list file counts as well: "List" with extension txt in the work folder gives List_1.txt.
    step = normalisedJoinSteps(o, {"/work/1.mp4"}, 0, "txt").steps.first();
    QCOMPARE(mainOutput(step), QStringLiteral("/work/List_1.txt"));

    // An intermediate never takes the place of a source file.
    step = normaliseSteps(o, test::mediaRow("/work/3.mp4"), 3).steps.first();
    QCOMPARE(mainOutput(step), QStringLiteral("/work/3_1.mp4"));
    // Row 1 would make /work/1.mp4, which is listed as a source, so the intermediate becomes
    // /work/1_1.mp4.
    step = normaliseSteps(o, test::mediaRow("/v/x.mp4"), 1, {"/work/1.mp4"}).steps.first();
    QCOMPARE(mainOutput(step), QStringLiteral("/work/1_1.mp4"));
}

void TestMergeJob::streamCopyMerge()
{
    const QString out = m_dir.filePath(QStringLiteral("copy_out"));
    QVERIFY(QDir().mkpath(out));
    // A name with a space and non-ASCII letters is used as given; the container comes from the
    // first clip, giving .mp4.
    const StepPlan plan = streamCopyMergeSteps(optionsFor(out, m_work, "合并 1"), inputsFor(m_clips));
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    const JobStep &step = plan.steps.first();
    QCOMPARE(mainOutput(step), out + QStringLiteral("/合并 1.mp4"));
    const StepOutcome run = test::runJobStep(step, m_work, m_clips);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    const test::MediaFacts facts = test::mediaFacts(mainOutput(step));
    QVERIFY2(qAbs(facts.duration - 4.5) < 0.3, qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.width, 64);
    QCOMPARE(facts.audioStreams, 1);
    // The concat list stays in the work folder after the run.
    QVERIFY(QFileInfo::exists(m_work + QStringLiteral("/List.txt")));
}

void TestMergeJob::streamCopyOfDifferingParts_data()
{
    QTest::addColumn<QStringList>("extra"); // how the third part differs from the first two
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rate");
    // Each row changes one property of the third part. The other columns keep the 64 width and 25
    // rate of the first two.
    QTest::newRow("codec") << QStringList{"-c:v", "mpeg4"} << 64 << 25;
    QTest::newRow("size") << QStringList() << 80 << 25;
    QTest::newRow("frame rate") << QStringList() << 64 << 30;
}

void TestMergeJob::streamCopyOfDifferingParts()
{
    QFETCH(QStringList, extra);
    QFETCH(int, width);
    QFETCH(int, rate);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    test::ClipSpec shape;
    shape.width = width;
    shape.rate = rate;
    shape.extra = extra;
    const QString odd = oddClip(dir, shape);
    QVERIFY(!odd.isEmpty());
    // The differing part is placed last, so the first two parts match each other.
    const RowStatus status = streamCopyOf({m_clips[0], m_clips[1], odd}, out);
    // Refused before the join, naming the part and the way out; nothing written.
    QCOMPARE(status.state, RowState::Failed);
    QVERIFY2(status.detail.contains(odd), qPrintable(status.detail));
    QVERIFY(status.detail.contains(QStringLiteral("同源视频")));
    // The cell names the part, the tip holds the way out as well.
    QVERIFY2(statusCellText(status).endsWith(QStringLiteral("不能直接合并：odd.mp4")),
             qPrintable(statusCellText(status)));
    // The refusal comes before the join, so the output folder stays empty.
    QVERIFY(test::folderEntries(out).isEmpty());
    // Parts that match are joined as before.
    const RowStatus same = streamCopyOf(m_clips, out);
    QVERIFY2(same.state == RowState::Ok, qPrintable(same.detail));
}

// The parts are read side by side, and judged in list order whichever read
// ends first: with the odd part first and slowest, the part named is the
// second one (the first that differs from the first), not the odd one.
void TestMergeJob::streamCopyReadsPartsSideBySide()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    test::ClipSpec shape;
    shape.width = 80;
    const QString odd = oddClip(dir, shape);
    QVERIFY(!odd.isEmpty());

    SlowReads reads;
    reads.slowPart = odd;
    g_slowReads = &reads;
    // Installed only around this one run; the observer is removed and the global cleared before
    // any check can return early.
    setMediaOpenObserver(slowRead);
    const RowStatus status = streamCopyOf({odd, m_clips[0], m_clips[1], m_clips[2]}, out);
    setMediaOpenObserver(nullptr);
    g_slowReads = nullptr;

    QCOMPARE(status.state, RowState::Failed);
    // The first part in list order that differs from the first part is m_clips[0], not the slow
    // odd one.
    QVERIFY2(status.detail.contains(m_clips[0]), qPrintable(status.detail));
    QVERIFY2(!status.detail.contains(odd), qPrintable(status.detail));
    // At least two reads overlapped, so the parts were not read one after another.
    QVERIFY2(reads.most >= 2, qPrintable(QString::number(reads.most)));
    QVERIFY(test::folderEntries(out).isEmpty());
}

// One reading of each part gives both what the join must find equal and
// the runner's check of the join's inputs.
void TestMergeJob::streamCopyReadsEachPartOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    Opens opens;
    g_opens = &opens;
    // Counts every file the probe opens during a good stream-copy merge of the three clips.
    setMediaOpenObserver(countOpen);
    const RowStatus status = streamCopyOf(m_clips, out);
    setMediaOpenObserver(nullptr);
    g_opens = nullptr;
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    for (const QString &part : std::as_const(m_clips))
        QCOMPARE(opens.count.value(part), 1);
    QCOMPARE(test::folderEntries(out), QStringList{QStringLiteral("joined.mp4")});
}

void TestMergeJob::normalisedMerge()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(work));
    QVERIFY(QDir().mkpath(out));

    // Different sizes, frame rates, sample rates and containers.
    QStringList sources;
    test::ClipSpec a;
    a.seconds = 1.0;
    sources += test::makeClip(dir.path(), QStringLiteral("a.mp4"), a);
    test::ClipSpec b;
    b.seconds = 1.0;
    b.width = 96;
    b.height = 48;
    b.rate = 30;
    b.sampleRate = 48000;
    sources += test::makeClip(dir.path(), QStringLiteral("b.mp4"), b);
    test::ClipSpec c;
    c.seconds = 1.5;
    c.width = 80;
    c.height = 60;
    c.sampleRate = 22050;
    sources += test::makeClip(dir.path(), QStringLiteral("c.avi"), c);
    QVERIFY(!sources.contains(QString()));

    // A stale intermediate of an earlier job is removed before the run.
    QFile stale(work + QStringLiteral("/2.mp4"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    MergeOptions o = optionsFor(out, work, "joined");
    // Parts are normalised one by one, then joined; rows are numbered from 1, giving 1.mp4, 2.mp4
    // and 3.mp4. The sources are passed so that no intermediate takes a source's name.
    o.sameSource = false;
    o.size = mergeSize(QStringLiteral("160x120"));
    QStringList intermediates;
    for (int row = 1; row <= sources.size(); ++row) {
        const StepPlan plan = normaliseSteps(o, test::mediaRow(sources.at(row - 1)), row, sources);
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        const StepOutcome run = test::runJobStep(plan.steps.first(), work, sources);
        QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
        const test::MediaFacts facts = test::mediaFacts(mainOutput(plan.steps.first()));
        QCOMPARE(facts.width, 160);
        QCOMPARE(facts.height, 120);
        intermediates += mainOutput(plan.steps.first());
    }
    QCOMPARE(intermediates, (QStringList{work + "/1.mp4", work + "/2.mp4", work + "/3.mp4"}));

    // 3.5 s is the sum of the parts (1 + 1 + 1.5). The extension given picks the container of
    // joined.avi.
    const StepPlan join = normalisedJoinSteps(o, intermediates, 3.5, QStringLiteral("avi"), sources);
    QVERIFY2(join.ok(), qPrintable(join.error));
    QCOMPARE(mainOutput(join.steps.first()), out + QStringLiteral("/joined.avi"));
    const StepOutcome run = test::runJobStep(join.steps.first(), work, sources);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    const test::MediaFacts facts = test::mediaFacts(mainOutput(join.steps.first()));
    QCOMPARE(facts.width, 160);
    QCOMPARE(facts.height, 120);
    QCOMPARE(facts.audioStreams, 1);
    QVERIFY2(qAbs(facts.duration - 3.5) < 0.35, qPrintable(QString::number(facts.duration)));
}

void TestMergeJob::everydayPartsMergeIntoPlayableH264()
{
    // A phone's 10-bit HEVC MOV and a VP9 WebM of an odd size, merged into
    // an MP4: H.264 that every player plays, at the merge size.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(work));
    QVERIFY(QDir().mkpath(out));
    // Both helpers return an empty path on failure, and that is checked on the next line.
    const QStringList sources = {test::makePhoneHevc(dir.path()), test::makeOddVp9(dir.path())};
    QVERIFY(!sources.contains(QString()));
    MergeOptions o = optionsFor(out, work, "everyday");
    o.sameSource = false;
    o.size = mergeSize(QStringLiteral("160x120"));
    QStringList intermediates;
    for (int row = 1; row <= sources.size(); ++row) {
        const StepPlan plan = normaliseSteps(o, test::probedRow(sources.at(row - 1)), row, sources);
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        const StepOutcome run = test::runJobStep(plan.steps.first(), work, sources);
        QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
        intermediates += mainOutput(plan.steps.first());
    }
    // Two parts are joined; 2 is passed as the length.
    const StepPlan join = normalisedJoinSteps(o, intermediates, 2, QStringLiteral("mp4"), sources);
    QVERIFY2(join.ok(), qPrintable(join.error));
    const StepOutcome run = test::runJobStep(join.steps.first(), work, sources);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    const test::PictureShape made = test::pictureShape(mainOutput(join.steps.first()));
    QCOMPARE(made.codec, QStringLiteral("h264"));
    QCOMPARE(made.pixelFormat, QStringLiteral("yuv420p"));
    QCOMPARE(QSize(made.width, made.height), QSize(160, 120));
}

void TestMergeJob::normalisedMergeOfMixedParts()
{
    // A landscape clip with sound, one without sound and a portrait clip,
    // merged at a landscape size through the runner as the window does.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // The middle clip is made without sound, which the next check confirms.
    const QStringList sources = {test::makeFlatClip(dir.path(), QStringLiteral("sound.mp4"), 1.0, 160, 120, 2),
                                 test::makeFlatClip(dir.path(), QStringLiteral("mute.mp4"), 1.2, 160, 120, 0),
                                 test::makeFlatClip(dir.path(), QStringLiteral("portrait.mp4"), 1.0, 60, 120, 2)};
    QVERIFY(!sources.contains(QString()));
    QCOMPARE(test::mediaFacts(sources.at(1)).audioStreams, 0);

    JobRunner runner(m_work, {});
    MergeOptions o = optionsFor(out, m_work, "mixed");
    o.sameSource = false;
    o.size = mergeSize(QStringLiteral("160x120"));
    const QList<MediaRow> rows = inputsFor(sources);
    QStringList made;
    // Rows go through the runner in order; each successful row appends its intermediate to `made`,
    // which the join then uses.
    for (int row = 0; row < rows.size(); ++row) {
        const RowStatus status = runNormaliseRow(runner, rows.at(row), row + 1, o, &made);
        QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    }
    QCOMPARE(made.size(), 3);
    const RowStatus joined = runNormalisedJoin(runner, made, rows, o);
    QVERIFY2(joined.state == RowState::Ok, qPrintable(joined.detail));

    const QString output = out + QStringLiteral("/mixed.mp4");
    const test::AudioFacts streams = test::audioFacts(output);
    QCOMPARE(streams.audioStreams, 1);
    // 1.0 + 1.2 + 1.0 = 3.2 s, so the silent part kept its length.
    QVERIFY2(qAbs(streams.videoDuration - 3.2) < 0.1, qPrintable(QString::number(streams.videoDuration)));
    // Picture and sound agree within a frame (25 per second).
    QVERIFY2(qAbs(streams.videoDuration - streams.duration) <= 0.04,
             qPrintable(QStringLiteral("%1 / %2").arg(streams.videoDuration).arg(streams.duration)));

    // The portrait part keeps its aspect: black bars left and right, its
    // colour in the middle, where a stretched picture would be coloured
    // edge to edge.
    const QImage portrait = test::frameAt(output, 2.7);
    QCOMPARE(portrait.size(), QSize(160, 120));
    const QImage landscape = test::frameAt(output, 0.5);
    QCOMPARE(landscape.size(), QSize(160, 120));
    QImage blackFill(160, 120, QImage::Format_RGB32);
    blackFill.fill(Qt::black);
    QVERIFY(test::meanDifference(portrait, blackFill, QRect(0, 0, 40, 120)) < 12);
    QVERIFY(test::meanDifference(portrait, blackFill, QRect(120, 0, 40, 120)) < 12);
    QVERIFY(test::meanDifference(portrait, landscape, QRect(60, 10, 40, 100)) < 12);
    // The landscape frame is not black at its edge, so the bar test can tell bars from picture.
    QVERIFY(test::meanDifference(landscape, blackFill, QRect(0, 0, 40, 120)) > 30);
}

void TestMergeJob::normalisedJoinWithAPartGone()
{
    // Every part was made, then one went away before the join: the join
    // would end well with what it could read, short. The runner finds the
    // part gone before the tool runs, so the row fails naming it and the
    // earlier output of that name stays.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(work));
    // This test uses its own work folder, so it needs its own tool copies.
    refreshToolCopies(test::appDir(), work);
    QList<MediaRow> rows;
    for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")}) {
        test::ClipSpec two;
        two.seconds = 2;
        const QString clip = test::makeClip(dir.path(), name, two);
        QVERIFY(!clip.isEmpty());
        rows += test::probedRow(clip);
        QVERIFY(qAbs(rows.last().duration - 2) < 0.1);
    }
    JobRunner runner(work, {});
    runner.beginJob();
    MergeOptions o = optionsFor(out, work, "joined");
    o.sameSource = false;
    o.size = mergeSize(QStringLiteral("64x48"));
    QStringList made;
    for (int row = 0; row < rows.size(); ++row) {
        runner.beginRow();
        const RowStatus status = runNormaliseRow(runner, rows.at(row), row + 1, o, &made);
        QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    }
    QCOMPARE(made.size(), 3);
    const QString earlier = out + QStringLiteral("/joined.mp4");
    // An output of the join's name exists before the join and must survive the failure.
    QVERIFY(test::writeFileBytes(earlier, "the earlier merge"));
    // The second intermediate is removed after it was made.
    QVERIFY(QFile::remove(made.at(1)));

    runner.beginRow();
    const RowStatus joined = runNormalisedJoin(runner, made, rows, o);
    runner.endJob();
    QCOMPARE(joined.state, RowState::Failed);
    // The cell names only the file name; the detail holds the full path.
    QCOMPARE(statusCellText(joined), QStringLiteral("合并中...失败：文件不存在：2.mp4"));
    QCOMPARE(joined.detail, QStringLiteral("文件不存在：") + made.at(1));
    QCOMPARE(test::fileBytes(earlier), QByteArray("the earlier merge"));
    QCOMPARE(test::folderEntries(out), QStringList{QStringLiteral("joined.mp4")});
}

void TestMergeJob::normalisedMergeOfASoundOnlyPart()
{
    // A file of sound alone among the parts: its row names the file and says
    // it has no picture, before any tool runs (a stand-in notes each run).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(work));
    const QString runs = dir.filePath(QStringLiteral("runs.txt"));
    // Writes an executable script at the tool's path that appends a line to runs.txt and exits 1,
    // so runs.txt exists only if the tool was started.
    QVERIFY(test::writeFileBytes(QDir(work).filePath(kToolExe),
                                 "#!/bin/sh\necho run >> '" + QFile::encodeName(runs) + "'\nexit 1\n", true));
    test::ClipSpec soundOnly;
    soundOnly.video = false;
    const QString sound = test::makeClip(dir.path(), QStringLiteral("sound.m4a"), soundOnly);
    QVERIFY(!sound.isEmpty());

    JobRunner runner(work, {});
    runner.beginJob();
    runner.beginRow();
    MergeOptions o = optionsFor(out, work, "joined");
    o.sameSource = false;
    o.size = mergeSize(QStringLiteral("64x48"));
    QStringList made;
    // Row number 2 is given although this is the only row.
    const RowStatus status = runNormaliseRow(runner, test::probedRow(sound), 2, o, &made);
    runner.endJob();
    QCOMPARE(statusCellText(status), QStringLiteral("合并预处理中...失败：没有视频画面，无法合并：sound.m4a"));
    QCOMPARE(status.detail, QStringLiteral("没有视频画面，无法合并：") + sound);
    QVERIFY(made.isEmpty());
    QVERIFY(!QFileInfo::exists(runs));
    QVERIFY(test::folderEntries(out).isEmpty());
}

void TestMergeJob::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : test::hostileFileNames())
        QTest::newRow(qPrintable(name)) << name;
    // Merge only: a name that would end its list line and start another.
    QTest::newRow("list injection") << "x'\r\nfile 'evil";
}

void TestMergeJob::hostileNames()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The source and output folders hold a quote, a dollar sign, a semicolon and brackets.
    const QString src = dir.filePath(QStringLiteral("src ' dir"));
    const QString out = dir.filePath(QStringLiteral("out $x; [o]"));
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(src));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(work));
    const QString hostile = src + u'/' + name + QStringLiteral(".mp4");
    QVERIFY(QFile::copy(m_clips.at(0), hostile));
    // The hostile part appears twice, so one source is listed more than once.
    const QStringList inputs = {hostile, m_clips.at(0), hostile};

    const StepPlan plan = streamCopyMergeSteps(optionsFor(out, work, name), inputsFor(inputs));
    // Names with a line feed are refused at planning, with an error that names the line break;
    // nothing runs.
    if (name.contains(u'\n')) {
        QVERIFY(!plan.ok());
        QVERIFY(plan.error.contains(QStringLiteral("换行符")));
        return;
    }
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    const JobStep &step = plan.steps.first();
    // The output file name comes from mergeOutputName applied to the hostile name.
    const QString expectedName = mergeOutputName(name) + QStringLiteral(".mp4");
    QCOMPARE(mainOutput(step), out + u'/' + expectedName);
    const StepOutcome run = test::runJobStep(step, work, inputs);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    QCOMPARE(test::folderEntries(out), QStringList{expectedName});
    // The work folder holds only the list and the two tool copies.
    QCOMPARE(test::folderEntries(work), (QStringList{"List.txt", kToolExe, kToolExe64}));
    QCOMPARE(test::folderEntries(src), QStringList{name + QStringLiteral(".mp4")});
    // Three copies of the 1 s clip give 3 s.
    QVERIFY(qAbs(test::mediaFacts(mainOutput(step)).duration - 3.0) < 0.3);
}

QTEST_GUILESS_MAIN(TestMergeJob)
#include "test_merge_job.moc"
