/*
 * Tests the trim and picture planners and the runs built from them. buildTrimPlan turns
 * TrimOptions and a MediaRow into a TrimPlan whose one JobStep the table tests check as command
 * text and as arguments. The disk tests run that step through runJobStep in the shared working
 * folder and measure the output with mediaFacts. buildPicturePlan gives either one pattern step
 * for pictures per second or one step per picture, and preparePictureFolder makes its folder
 * before any step runs. initTestCase runs first and makes the clips and working folder that every
 * disk test uses.
 */
#include "job_runner/accel_retry.h"
#include "picture_checks.h"
#include "job_runner/crop_args.h"
#include "job_runner/job_runner.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "job_runner/jobs/trim_job.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using namespace vtr::test;

// QTest::addColumn and QFETCH can carry these option types in data rows only once they are
// registered as metatypes.
Q_DECLARE_METATYPE(vtr::TrimOptions)
Q_DECLARE_METATYPE(vtr::CropInput)

namespace {

// A 60.5-second row with both trims at 3000 ms: {t0} = 3, {len} = 54.5.
TrimOptions trimTableRow()
{
    // Only the two trims and the output folder are set, so every other option keeps its default:
    // no precise cut, no accelerator and no crop. Each table row then changes just what it tests.
    TrimOptions o;
    o.trimHead = true;
    o.headMs = 3000;
    o.trimTail = true;
    o.tailMs = 3000;
    o.outputDir = QStringLiteral("/out");
    return o;
}

// The row of the table: "/src/My Clip.mp4", 60.5 seconds.
const MediaRow kTrimRow{QStringLiteral("My Clip"), QStringLiteral("mp4"), QStringLiteral("/src"), 0, 0, 60.5};

// The options arrive by value, so the lambda edits a copy and the shared base row stays unchanged
// for the next table row.
TrimOptions trimWith(TrimOptions o, const std::function<void(TrimOptions &)> &change)
{
    change(o);
    return o;
}

// Both paths are quoted because the clip name has a blank; this is how text() shows paths, while
// arguments() keeps each path as one unquoted element.
const QString kIn = QStringLiteral("\"/src/My Clip.mp4\"");
const QString kOut = QStringLiteral("\"/out/My Clip.mp4\"");
// The leading, trailing and doubled blanks are deliberate. The table shows they reach the command
// text as they are, and argumentsKeepPathsWhole shows they give no empty arguments.
const QString kForcedCrop = QStringLiteral(" -vf crop=406:720:437:0  -s 720:1280  ");

} // namespace

// Slots run in declaration order after initTestCase. They fall into three groups: plan text and
// rules checked without the tool, trims actually run on the small clips, and picture plans checked
// as text and on disk, with hostileNames last. Each _data slot feeds the slot of the same name.
class TestTrimJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void commandText_data();
    void commandText();
    void argumentsKeepPathsWhole();
    void refusedRows_data();
    void refusedRows();
    void outputNeverNamesTheSource();
    void retryRule_data();
    void retryRule();

    void trimmedDuration_data();
    void trimmedDuration();
    void cropApplied_data();
    void cropApplied();
    void preciseTrimAfterAccelFailure();

    void pictureCommands();
    void picturesPerVideoSteps_data();
    void picturesPerVideoSteps();
    void picturesPerSecondOnDisk();
    void picturesPerVideoOnDisk();

    void hostileNames();

private:
    // Owns every clip made in initTestCase and the working folder, so all of them are removed when
    // the test object goes away.
    QTemporaryDir m_dir;
    QString m_clip3; // 3 s, 64x48
    QString m_clip2; // 2 s, 64x48
    QString m_odd2;  // 2 s, 65x47
    // Handed to runJobStep and JobRunner as the folder the tool runs from; hostileNames uses a
    // folder of its own so it can check that folder's contents.
    QString m_work;  // the tool's working folder
};

void TestTrimJob::initTestCase()
{
    // Every later path is built inside this folder, so nothing can go on if it could not be made.
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    // makeCutClip returns an empty path on failure, which the check after the three calls catches;
    // the last call asks for an odd size, 65x47.
    m_clip3 = test::makeCutClip(m_dir.path(), QStringLiteral("clip3.mp4"), 3);
    m_clip2 = test::makeCutClip(m_dir.path(), QStringLiteral("clip2.mp4"), 2);
    m_odd2 = test::makeCutClip(m_dir.path(), QStringLiteral("odd2.mp4"), 2, 65, 47);
    QVERIFY(!m_clip3.isEmpty() && !m_clip2.isEmpty() && !m_odd2.isEmpty());
}

// Each row pairs options with the exact command text and the tool expected. With trims of 3000 ms
// at each end of the 60.5 s row, -ss is 3 and -t is 60.5 - 3 - 3 = 54.5. The expected texts leave
// out the picture filter; commandText passes them through withH264PictureWhereEncoded before
// comparing.
void TestTrimJob::commandText_data()
{
    QTest::addColumn<TrimOptions>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tool");

    const TrimOptions base = trimTableRow();
    const QString tool = kToolExe;
    const QString tool64 = kToolExe64;
    // Intel and NVIDIA both set precise too, since an accelerator only changes the command when
    // the cut is precise. The "accelerator without precise cut" row shows it being ignored
    // otherwise.
    auto precise = [](TrimOptions &o) { o.precise = true; };
    auto intel = [](TrimOptions &o) {
        o.precise = true;
        o.accel = {true, Accelerator::Intel};
    };
    auto nvidia = [](TrimOptions &o) {
        o.precise = true;
        o.accel = {true, Accelerator::Nvidia};
    };
    auto crop = [](TrimOptions &o) { o.cropArgs = kForcedCrop; };

    // A plain trim copies the streams with -c copy and uses kToolExe; every precise row below
    // drops -c copy and switches to kToolExe64.
    QTest::newRow("stream copy") << base << "-ss 3 -t 54.5 -i " + kIn + " -y -c copy  -q:v 0 -q:a 0 " + kOut << tool;
    QTest::newRow("accelerator without precise cut")
        << trimWith(base, [](TrimOptions &o) { o.accel.use = true; })
        << "-ss 3 -t 54.5 -i " + kIn + " -y -c copy  -q:v 0 -q:a 0 " + kOut << tool;
    // A crop of only blanks counts as no crop, so this row gives the same command as plain stream
    // copy.
    QTest::newRow("blank crop is no crop") << trimWith(base, [](TrimOptions &o) { o.cropArgs = QStringLiteral(" "); })
                                           << "-ss 3 -t 54.5 -i " + kIn + " -y -c copy  -q:v 0 -q:a 0 " + kOut << tool;
    QTest::newRow("precise") << trimWith(base, precise) << "-ss 3 -t 54.5 -i " + kIn + " -y -q:v 0 -q:a 0 " + kOut
                             << tool64;
    QTest::newRow("precise Intel") << trimWith(base, intel)
                                   << "-c:v h264_qsv  -noautorotate  -ss 3 -t 54.5 -i " + kIn
                                          + " -y -q:v 0 -q:a 0   -c:v h264_qsv  " + kOut
                                   << tool64;
    QTest::newRow("precise NVIDIA") << trimWith(base, nvidia)
                                    << " -c:v h264_cuvid   -noautorotate -ss 3 -t 54.5 -i " + kIn
                                           + " -y -q:v 0 -q:a 0  -c:v h264_nvenc  " + kOut
                                    << tool64;
    // accel.accelerator stays NVIDIA, but with use false the command is the plain precise one.
    // This is the shape used after an accelerator failure, which retryRule depends on.
    QTest::newRow("precise, accelerator lost before")
        << trimWith(base,
                    [&](TrimOptions &o) {
                        nvidia(o);
                        o.accel.use = false;
                    })
        << "-ss 3 -t 54.5 -i " + kIn + " -y -q:v 0 -q:a 0 " + kOut << tool64;
    // With a crop the video must be encoded, so -c copy gives way to -acodec copy and only the
    // audio is copied. The crop text sits right after the input, blanks included.
    QTest::newRow("crop") << trimWith(base, crop)
                          << "-ss 3 -t 54.5 -i " + kIn + " " + kForcedCrop + " -y -acodec copy -q:v 0 -q:a 0 " + kOut
                          << tool;
    QTest::newRow("crop precise") << trimWith(base,
                                              [&](TrimOptions &o) {
                                                  crop(o);
                                                  precise(o);
                                              })
                                  << "-ss 3 -t 54.5 -i " + kIn + " " + kForcedCrop + " -y -acodec copy -q:v 0 -q:a 0 "
                                         + kOut
                                  << tool64;
    QTest::newRow("crop precise Intel") << trimWith(base,
                                                    [&](TrimOptions &o) {
                                                        crop(o);
                                                        intel(o);
                                                    })
                                        << "-c:v h264_qsv  -noautorotate  -ss 3 -t 54.5 -i " + kIn + " " + kForcedCrop
                                               + " -y -acodec copy -q:v 0 -q:a 0    -c:v h264_qsv  " + kOut
                                        << tool64;
    QTest::newRow("crop precise NVIDIA") << trimWith(base,
                                                     [&](TrimOptions &o) {
                                                         crop(o);
                                                         nvidia(o);
                                                     })
                                         << " -c:v h264_cuvid   -noautorotate -ss 3 -t 54.5 -i " + kIn + " "
                                                + kForcedCrop + " -y -acodec copy -q:v 0 -q:a 0  -c:v h264_nvenc  "
                                                + kOut
                                         << tool64;
    // Without the head trim -ss is 0, and only the tail comes off the length: 60.5 - 3 = 57.5.
    QTest::newRow("tail only") << trimWith(base, [](TrimOptions &o) { o.trimHead = false; })
                               << "-ss 0 -t 57.5 -i " + kIn + " -y -c copy  -q:v 0 -q:a 0 " + kOut << tool;
    // A head of 2500 ms gives -ss 2.5, and with no tail trim -t is 60.5 - 2.5 = 58.
    QTest::newRow("head only, 2500 ms") << trimWith(base,
                                                    [](TrimOptions &o) {
                                                        o.trimTail = false;
                                                        o.headMs = 2500;
                                                    })
                                        << "-ss 2.5 -t 58 -i " + kIn + " -y -c copy  -q:v 0 -q:a 0 " + kOut << tool;
    // A head of 0 with no tail keeps the whole 60.5 s, so this plan only crops. cropApplied builds
    // its crops the same way.
    QTest::newRow("crop alone: head of 0")
        << trimWith(base,
                    [&](TrimOptions &o) {
                        o.trimTail = false;
                        o.headMs = 0;
                        crop(o);
                    })
        << "-ss 0 -t 60.5 -i " + kIn + " " + kForcedCrop + " -y -acodec copy -q:v 0 -q:a 0 " + kOut << tool;
}

void TestTrimJob::commandText()
{
    QFETCH(TrimOptions, options);
    QFETCH(QString, text);
    QFETCH(QString, tool);
    // Besides the text, each plan must hold exactly one command and name kToolExe or kToolExe64.
    // It must carry the fixed stage and done texts and write /out/My Clip.mp4.
    const TrimPlan plan = buildTrimPlan(options, kTrimRow);
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    QCOMPARE(plan.step.commands.size(), 1);
    QCOMPARE(plan.step.commands.first().text(), test::withH264PictureWhereEncoded(text));
    QCOMPARE(plan.step.toolName, tool);
    QCOMPARE(plan.step.stage, QStringLiteral("裁剪中..."));
    QCOMPARE(plan.step.doneText, QStringLiteral("裁剪Ok"));
    QCOMPARE(mainOutput(plan.step), QStringLiteral("/out/My Clip.mp4"));
}

// The name holds quotes, a semicolon, a dollar sign and a lone -y. Each must stay inside one
// argument: the input and output paths are single list elements, and no part of the name becomes
// an option of its own.
void TestTrimJob::argumentsKeepPathsWhole()
{
    TrimOptions o = trimTableRow();
    MediaRow row = kTrimRow;
    row.name = QStringLiteral("a \"b\" 'c' -y;$x");
    const QString in = QStringLiteral("/src/a \"b\" 'c' -y;$x.mp4");
    QCOMPARE(row.inputPath(), in);
    o.cropArgs = kForcedCrop;
    const TrimPlan plan = buildTrimPlan(o, row);
    // The builder joins its picture filter onto the crop with a comma inside the one -vf value
    // instead of adding a second -vf. The blanks of kForcedCrop leave no empty elements in the
    // list.
    QCOMPARE(plan.step.commands.first().arguments(),
             QStringList({"-ss", "3", "-t", "54.5", "-i", in, "-vf", "crop=406:720:437:0," + h264PictureFilter(), "-s",
                          "720:1280", "-y", "-acodec", "copy", "-q:v", "0", "-q:a", "0", "/out/" + row.name + ".mp4"}));
    // inputs() and outputs() hand back the same whole paths as the argument list.
    QCOMPARE(plan.step.commands.first().inputs(), QStringList{in});
    QCOMPARE(plan.step.commands.first().outputs(), QStringList{"/out/" + row.name + ".mp4"});

    // The NVIDIA command's leading blank gives no empty argument.
    o.precise = o.accel.use = true;
    o.accel.accelerator = Accelerator::Nvidia;
    QCOMPARE(buildTrimPlan(o, row).step.commands.first().arguments().first(), QStringLiteral("-c:v"));
}

// Every row here must give a plan that is not ok and has no commands. Unknown duration is a
// duration of 0.0. Trims of 30000 + 30500 ms equal the 60.5 s length and leave nothing, and a head
// of 61000 ms starts past the end.
void TestTrimJob::refusedRows_data()
{
    QTest::addColumn<TrimOptions>("options");
    QTest::addColumn<double>("duration");
    const TrimOptions base = trimTableRow();
    QTest::newRow("unknown duration") << base << 0.0;
    QTest::newRow("trims as long as the video") << trimWith(base, [](TrimOptions &o) {
        o.headMs = 30000;
        o.tailMs = 30500;
    }) << 60.5;
    QTest::newRow("head past the end") << trimWith(base, [](TrimOptions &o) {
        o.trimTail = false;
        o.headMs = 61000;
    }) << 60.5;
    QTest::newRow("negative head") << trimWith(base, [](TrimOptions &o) { o.headMs = -1000; }) << 60.5;
    // Never the file system root in place of a folder.
    QTest::newRow("no output folder") << trimWith(base, [](TrimOptions &o) { o.outputDir.clear(); }) << 60.5;
    // An output folder of only blanks is refused like an empty one, for the same reason as the row
    // above.
    QTest::newRow("blank output folder") << trimWith(base, [](TrimOptions &o) { o.outputDir = QStringLiteral("  "); })
                                         << 60.5;
}

void TestTrimJob::refusedRows()
{
    QFETCH(TrimOptions, options);
    QFETCH(double, duration);
    // The duration of each row replaces the 60.5 s of kTrimRow, so the same options can be tried
    // against an unknown length.
    MediaRow row = kTrimRow;
    row.duration = duration;
    const TrimPlan plan = buildTrimPlan(options, row);
    QVERIFY(!plan.ok());
    QVERIFY(plan.step.commands.isEmpty());
}

// The source must keep its size and its 3 s length, and the new file must be 3 - 1 = 2 s long.
// Both lengths are allowed 0.08 s of slack.
void TestTrimJob::outputNeverNamesTheSource()
{
    // The output folder is the source's own folder: the output gets "_1".
    TrimOptions o = trimTableRow();
    o.trimTail = false;
    o.headMs = 1000;
    // The trailing "/." still names the source's folder, so the check that the output is not the
    // source must compare folders, not spelled paths.
    o.outputDir = m_dir.path() + QStringLiteral("/."); // spelled differently on purpose
    const QFileInfo before(m_clip3);
    const TrimPlan plan = buildTrimPlan(o, mediaRow(m_clip3, 3));
    QCOMPARE(QFileInfo(mainOutput(plan.step)).fileName(), QStringLiteral("clip3_1.mp4"));
    const StepOutcome run = runJobStep(plan.step, m_work);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    QCOMPARE(QFileInfo(m_clip3).size(), before.size());
    QVERIFY(qAbs(mediaFacts(m_clip3).duration - 3.0) < 0.08);
    QVERIFY(qAbs(mediaFacts(mainOutput(plan.step)).duration - 2.0) < 0.08);
}

// A retry is expected only for a precise, accelerated plan whose run started and ended well yet
// left an output of no duration. A real duration, an accelerator already dropped, a plan without
// accelerator or a stream copy gives no retry.
void TestTrimJob::retryRule_data()
{
    QTest::addColumn<bool>("precise");
    QTest::addColumn<bool>("accelerate");
    QTest::addColumn<bool>("accelFailed");
    QTest::addColumn<double>("outputDuration");
    QTest::addColumn<bool>("retry");
    QTest::newRow("accelerated, no duration") << true << true << false << 0.0 << true;
    QTest::newRow("accelerated, has duration") << true << true << false << 54.5 << false;
    QTest::newRow("already unaccelerated") << true << true << true << 0.0 << false;
    QTest::newRow("precise without accelerator") << true << false << false << 0.0 << false;
    QTest::newRow("stream copy") << false << true << false << 0.0 << false;
}

void TestTrimJob::retryRule()
{
    QFETCH(bool, precise);
    QFETCH(bool, accelerate);
    QFETCH(bool, accelFailed);
    QFETCH(double, outputDuration);
    QFETCH(bool, retry);
    TrimOptions o = trimTableRow();
    o.precise = precise;
    // accelFailed stands for an earlier loss of the accelerator in the run, which shows up only as
    // accel.use being false.
    o.accel.use = accelerate && !accelFailed; // a run that lost the accelerator uses it no more
    const TrimPlan plan = buildTrimPlan(o, kTrimRow);
    // The outcome is always a started run whose tool finished well, so only outputDuration decides
    // whether accelRunUsable accepts it.
    StepOutcome wentWell;
    wentWell.started = wentWell.toolOk = true;
    QCOMPARE(plan.accelerated && !accelRunUsable(wentWell, outputDuration), retry);
    // The rebuilt plan must not be accelerated and must match the "precise" row of the table
    // exactly, tool included.
    if (retry) {
        o.accel.use = false;
        const TrimPlan again = buildTrimPlan(o, kTrimRow);
        QVERIFY(!again.accelerated);
        QCOMPARE(again.step.commands.first().text(),
                 test::withH264PictureWhereEncoded("-ss 3 -t 54.5 -i " + kIn + " -y -q:v 0 -q:a 0 " + kOut));
        QCOMPARE(again.step.toolName, kToolExe64);
    }
}

// Runs on the 3 s clip: head 1000 leaves 2.0, tail 1000 leaves 2.0, and head 800 with tail 1200
// leaves 3 - 0.8 - 1.2 = 1.0. A precise head of 700 leaves 2.3.
void TestTrimJob::trimmedDuration_data()
{
    QTest::addColumn<bool>("head");
    QTest::addColumn<int>("headMs");
    QTest::addColumn<bool>("tail");
    QTest::addColumn<int>("tailMs");
    QTest::addColumn<bool>("precise");
    QTest::addColumn<double>("expected");
    QTest::newRow("head 1000, copy") << true << 1000 << false << 0 << false << 2.0;
    QTest::newRow("tail 1000, copy") << false << 0 << true << 1000 << false << 2.0;
    QTest::newRow("head and tail, copy") << true << 800 << true << 1200 << false << 1.0;
    QTest::newRow("head 700, precise") << true << 700 << false << 0 << true << 2.3;
}

void TestTrimJob::trimmedDuration()
{
    QFETCH(bool, head);
    QFETCH(int, headMs);
    QFETCH(bool, tail);
    QFETCH(int, tailMs);
    QFETCH(bool, precise);
    QFETCH(double, expected);
    QTemporaryDir out;
    TrimOptions o;
    o.trimHead = head;
    o.headMs = headMs;
    o.trimTail = tail;
    o.tailMs = tailMs;
    o.precise = precise;
    o.outputDir = out.path();
    // The row takes the clip's measured duration, not the nominal 3 s, so the plan's length
    // matches the real file.
    const TrimPlan plan = buildTrimPlan(o, mediaRow(m_clip3, mediaFacts(m_clip3).duration));
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    const StepOutcome run = runJobStep(plan.step, m_work);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    const MediaFacts facts = mediaFacts(mainOutput(plan.step));
    // The output must keep one video and one audio stream as well as the expected length.
    QVERIFY2(qAbs(facts.duration - expected) <= 0.08, qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.videoStreams, 1);
    QCOMPARE(facts.audioStreams, 1);
}

// Each row gives the picture size the tool must actually write. With pixel margins on 64x48 this
// is 64 - 10 - 6 = 48 wide and 48 - 4 - 8 = 36 high. The size cuts 9:16 and 16:9 give 28x48 on the
// even clip, and 26x46 or 64x38 on the 65x47 one.
void TestTrimJob::cropApplied_data()
{
    QTest::addColumn<bool>("odd");
    QTest::addColumn<CropInput>("crop");
    QTest::addColumn<bool>("precise");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    auto input = [](int index, double t, double b, double l, double r, bool percent) {
        CropInput in;
        in.sizeCut = true;
        in.cutIndex = index;
        in.top = t;
        in.bottom = b;
        in.left = l;
        in.right = r;
        in.percent = percent;
        return in;
    };
    QTest::newRow("64x48 9:16") << false << input(1, 0, 0, 0, 0, false) << false << 28 << 48;
    QTest::newRow("65x47 9:16") << true << input(1, 0, 0, 0, 0, false) << false << 26 << 46;
    QTest::newRow("65x47 16:9 precise") << true << input(2, 0, 0, 0, 0, false) << true << 64 << 38;
    QTest::newRow("64x48 pixel margins") << false << input(0, 4, 8, 10, 6, false) << false << 48 << 36;
    QTest::newRow("65x47 percent margins") << true << input(0, 10, 0, 30, 0, true) << false << 46 << 42;
    // An odd kept width reaches the tool as it is; its crop keeps the even part.
    QTest::newRow("65x47 odd margins") << true << input(0, 1, 0, 0, 0, false) << false << 64 << 46;
    CropInput forced = input(2, 0, 0, 0, 0, false);
    forced.forcedSizeArg = QStringLiteral(" -s 320:180 ");
    // A forced size argument overrides the cut's own size, so the output is 320x180 whatever the
    // clip measures.
    QTest::newRow("64x48 16:9 forced size") << false << forced << false << 320 << 180;
}

void TestTrimJob::cropApplied()
{
    QFETCH(bool, odd);
    QFETCH(CropInput, crop);
    QFETCH(bool, precise);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString clip = odd ? m_odd2 : m_clip2;
    const MediaFacts source = mediaFacts(clip);
    // The crop is worked out from the measured size of the clip, not from the row's figures, so
    // odd clips really reach CropGeometry as odd.
    crop.width = source.width;
    crop.height = source.height;
    const CropArgs args = CropGeometry(crop);
    QVERIFY2(!args.refused(), qPrintable(args.refusal));

    QTemporaryDir out;
    TrimOptions o;
    o.trimHead = true;
    // trimHead with a head of 0 and no tail gives -ss 0 and the whole length, so only the crop
    // changes the file. The length check below relies on this.
    o.headMs = 0; // a crop without trimming
    o.precise = precise;
    o.cropArgs = args.text;
    o.outputDir = out.path();
    const TrimPlan plan = buildTrimPlan(o, mediaRow(clip, source.duration, source.width, source.height));
    const StepOutcome run = runJobStep(plan.step, m_work);
    // On failure the message shows the command text as well as the run detail, because a bad crop
    // mostly shows up in the command.
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(plan.step.commands.first().text() + u'\n' + run.detail));
    const MediaFacts facts = mediaFacts(mainOutput(plan.step));
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    QVERIFY(qAbs(facts.duration - source.duration) <= 0.08);
    QCOMPARE(facts.audioStreams, 1);
}

// A precise NVIDIA trim with a 500 ms head of the 3 s clip should end 2.5 s long once rebuilt
// without acceleration.
void TestTrimJob::preciseTrimAfterAccelFailure()
{
    // No accelerator here: the accelerated trim gives nothing usable, the
    // helper makes it again without, which works, and the run keeps going
    // without acceleration.
    QTemporaryDir out;
    TrimOptions o;
    o.headMs = 500;
    o.precise = true;
    o.accel = {true, Accelerator::Nvidia};
    o.outputDir = out.path();
    const MediaRow row = mediaRow(m_clip3, 3);
    QVERIFY(buildTrimPlan(o, row).accelerated);

    // The tool copies must sit in the working folder before a JobRunner can run anything there,
    // and beginJob and beginRow come before the first step.
    refreshToolCopies(appDir(), m_work);
    JobRunner runner(m_work, {});
    runner.setProtectedInputs({m_clip3});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    QList<bool> built;
    // The builder lambda logs each accelerate flag it is called with, so the test sees both the
    // order of builds and how many there were.
    const AccelRun ran = runWithAccelRetry(runner, run, true, [&](bool accelerate) {
        built += accelerate;
        TrimOptions t = o;
        t.accel.use = accelerate;
        return buildTrimPlan(t, row).step;
    });
    // One accelerated build and then one without means exactly one retry. run.accelFailed records
    // the failure, so the lost accelerator stays lost for the rest of the run.
    QCOMPARE(built, QList<bool>({true, false}));
    QVERIFY(run.accelFailed);
    QVERIFY2(rowStateFrom(ran.outcome) == RowState::Ok, qPrintable(ran.outcome.detail));
    QVERIFY(!ran.step.commands.first().text().contains(QStringLiteral("nvenc")));
    const double duration = mediaFacts(mainOutput(ran.step)).duration;
    QVERIFY(qAbs(duration - 2.5) <= 0.08);

    // Later steps of the run go without at once.
    built.clear();
    // The same RunValues now has accelFailed set, so runWithAccelRetry builds only the
    // unaccelerated step and never tries the accelerator again.
    runWithAccelRetry(runner, run, true, [&](bool accelerate) {
        built += accelerate;
        TrimOptions t = o;
        t.accel.use = accelerate;
        return buildTrimPlan(t, row).step;
    });
    QCOMPARE(built, QList<bool>{false});
}

void TestTrimJob::pictureCommands()
{
    PictureOptions o;
    o.perSecond = true;
    o.frames = 3;
    o.outputDir = QStringLiteral("/out");
    MediaRow row{QStringLiteral("50% off"), QStringLiteral("mp4"), QStringLiteral("/src"), 0, 0, 60.55};
    PicturePlan plan = buildPicturePlan(o, row);
    QCOMPARE(plan.folder, QStringLiteral("/out/50% off"));
    QCOMPARE(plan.steps.size(), 1);
    QCOMPARE(plan.steps[0].commands.first().text(),
             QStringLiteral(R"(-i "/src/50% off.mp4" -r 3 -y -q:v 0 -f image2  "/out/50%% off/%06d.jpg")"));
    QCOMPARE(plan.steps[0].toolName, kToolExe);
    QCOMPARE(plan.steps[0].stage, QStringLiteral("截图中..."));
    QVERIFY(plan.steps[0].commands.first().outputs().isEmpty()); // a pattern, not a file
    QCOMPARE(plan.expectedCount, 182.0);                         // 181.65 pictures are no count: a whole number

    // The rate is kept between 1 and 30: asking for 50 gives 30, and asking for 0 gives 1.
    o.frames = 50;
    QCOMPARE(buildPicturePlan(o, row).rate, 30);
    o.frames = 0;
    QCOMPARE(buildPicturePlan(o, row).rate, 1);

    // An output folder ending in a separator names the same folder.
    o.outputDir = QStringLiteral("/out/");
    QCOMPARE(buildPicturePlan(o, row).folder, QStringLiteral("/out/50% off"));

    // Per video, 10 pictures over 9.5 s are 0.95 s apart. The second step seeks to 0.95 and writes
    // one named file, 002.jpg, so its % is not doubled and it does appear in outputs().
    o.perSecond = false;
    o.frames = 10;
    row.duration = 9.5;
    o.outputDir = QStringLiteral("/out");
    plan = buildPicturePlan(o, row);
    QCOMPARE(plan.steps[1].commands.first().text(),
             QStringLiteral(
                 R"(-i "/src/50% off.mp4" -ss 0.95 -vframes 1 -y -q:v 0 -f image2 -update 1  "/out/50% off/002.jpg")"));
    QCOMPARE(plan.steps[1].commands.first().outputs(), QStringList{QStringLiteral("/out/50% off/002.jpg")});
    QCOMPARE(plan.steps[1].stage, QStringLiteral("转换中..."));
    QCOMPARE(plan.steps[1].progressText, QStringLiteral("2/10"));
    // fillFrom for the first picture is empty, and for the second it is the first picture's path.
    QCOMPARE(plan.fillFrom[0], QString());
    QCOMPARE(plan.fillFrom[1], QStringLiteral("/out/50% off/001.jpg"));
}

// The seek times are multiples of the step: 100 s over 10 gives 10, and 9.5 over 10 gives 0.95.
// For 2 s over 3 the step is rounded to 0.667 before multiplying, so the third time is 1.334, not
// 1.333. An unknown duration yields one picture at 0.
void TestTrimJob::picturesPerVideoSteps_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QStringList>("times");
    QTest::newRow("100 s, 10") << 100.0 << 10 << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90"};
    QTest::newRow("9.5 s, 10") << 9.5 << 10
                               << QStringList{"0", "0.95", "1.9", "2.85", "3.8", "4.75", "5.7", "6.65", "7.6", "8.55"};
    QTest::newRow("2 s, 3: step rounded to 0.667") << 2.0 << 3 << QStringList{"0", "0.667", "1.334"};
    QTest::newRow("unknown duration: one picture") << 0.0 << 10 << QStringList{"0"};
}

void TestTrimJob::picturesPerVideoSteps()
{
    QFETCH(double, duration);
    QFETCH(int, frames);
    QFETCH(QStringList, times);
    PictureOptions o;
    o.perSecond = false;
    o.frames = frames;
    o.outputDir = QStringLiteral("/out");
    const PicturePlan plan = buildPicturePlan(o, mediaRow(QStringLiteral("/src/c.mp4"), duration));
    QStringList got;
    for (const JobStep &s : plan.steps) {
        const QStringList args = s.commands.first().arguments();
        // Each seek time is read from the argument after -ss, so the times are compared as the
        // exact text handed to the tool.
        got += args.at(args.indexOf(QStringLiteral("-ss")) + 1);
    }
    QCOMPARE(got, times);
    // The last picture is numbered with three digits after the count of times, for example 010.jpg
    // for ten pictures.
    QCOMPARE(mainOutput(plan.steps.last()), QStringLiteral("/out/c/%1.jpg").arg(times.size(), 3, 10, QLatin1Char('0')));
}

void TestTrimJob::picturesPerSecondOnDisk()
{
    QTemporaryDir out;
    PictureOptions o;
    o.perSecond = true;
    o.frames = 2;
    // Both the folder and the clip name hold % on purpose, so the test fails if either one is read
    // as part of the number pattern.
    o.outputDir = out.path() + QStringLiteral("/out 100%");
    // A name the tool would read as a number pattern.
    const QString clip = out.path() + QStringLiteral("/clip %d 50%.mp4");
    QVERIFY(QFile::copy(m_clip3, clip));
    const MediaRow row = mediaRow(clip, mediaFacts(clip).duration);
    const PicturePlan plan = buildPicturePlan(o, row);
    QVERIFY(preparePictureFolder(plan.folder));
    const StepOutcome run = runJobStep(plan.steps[0], m_work);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    // At 2 per second over the 3 s clip, expectedCount is 6, so 6 to 8 pictures pass. Numbering
    // starts at 000001.jpg.
    const QStringList pictures = folderEntries(plan.folder);
    // The tool adds a picture at each end of the span.
    QVERIFY2(pictures.size() >= plan.expectedCount && pictures.size() <= plan.expectedCount + 2,
             qPrintable(pictures.join(u' ')));
    QCOMPARE(pictures.first(), QStringLiteral("000001.jpg"));
    // The output folder holds only the clip's picture folder, and the pictures keep the clip's
    // 64x48 size.
    QCOMPARE(folderEntries(o.outputDir), QStringList{row.name});
    QCOMPARE(QImageReader(plan.folder + QStringLiteral("/000002.jpg")).size(), QSize(64, 48));
}

void TestTrimJob::picturesPerVideoOnDisk()
{
    QTemporaryDir out;
    PictureOptions o;
    o.perSecond = false;
    o.frames = 4;
    o.outputDir = out.path() + QStringLiteral("/pictures");
    // A name the tool would read as a number pattern.
    const QString clip = out.path() + QStringLiteral("/x%d.mp4");
    QVERIFY(QFile::copy(m_clip2, clip));
    const MediaRow row = mediaRow(clip, mediaFacts(clip).duration);
    const PicturePlan plan = buildPicturePlan(o, row);
    QString error;
    // The picture folder must exist before any step runs; each per-video step writes one file into
    // it.
    QVERIFY2(preparePictureFolder(plan.folder, &error), qPrintable(error));
    for (const JobStep &s : plan.steps) {
        const StepOutcome run = runJobStep(s, m_work);
        QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    }
    // Four pictures of the 2 s clip land as 001 to 004, even though the clip name holds %d.
    QCOMPARE(folderEntries(plan.folder), QStringList({"001.jpg", "002.jpg", "003.jpg", "004.jpg"}));
    QCOMPARE(folderEntries(o.outputDir), QStringList{row.name});

    // A file where the folder should be is refused, not written into.
    QFile blocker(out.path() + QStringLiteral("/blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // preparePictureFolder reports failure with an error text when a plain file holds the folder's
    // path.
    QVERIFY(!preparePictureFolder(blocker.fileName(), &error));
    QVERIFY(!error.isEmpty());
}

// Each name from hostileFileNames gets a numbered folder holding a source folder and an output
// folder that also carry the name. The trim, the per-second pictures and the per-video pictures
// all run there, inside a working folder whose name holds a dollar sign.
void TestTrimJob::hostileNames()
{
    // Every name gets its own source and output folders.
    QTemporaryDir root;
    CropInput crop;
    crop.sizeCut = true;
    crop.cutIndex = 1;
    crop.width = 64;
    crop.height = 48;
    // Cut 1 on 64x48 is the same 9:16 crop as in cropApplied, so each trimmed output must come out
    // 28 pixels wide.
    const QString cropText = CropGeometry(crop).text;
    const QString work = root.path() + QStringLiteral("/work $w");
    QVERIFY(QDir().mkpath(work));

    int index = 0;
    for (const QString &name : hostileFileNames()) {
        const QByteArray what = name.toUtf8();
        const QString base = root.path() + u'/' + QString::number(index++);
        const QString srcDir = base + QStringLiteral("/src ") + name;
        const QString outDir = base + QStringLiteral("/out 'o' 50% [x] ") + name;
        QVERIFY(QDir().mkpath(srcDir) && QDir().mkpath(outDir));
        const QString clip = srcDir + u'/' + name + QStringLiteral(".mp4");
        QVERIFY(QFile::copy(m_clip2, clip));

        TrimOptions t;
        // A 1000 ms head of the 2 s copy should leave a 1 s output.
        t.headMs = 1000;
        t.cropArgs = cropText;
        t.outputDir = outDir;
        const MediaRow row = mediaRow(clip, 2, 64, 48);
        QCOMPARE(row.name, name);
        const TrimPlan trim = buildTrimPlan(t, row);
        QCOMPARE(mainOutput(trim.step), outDir + u'/' + name + QStringLiteral(".mp4"));
        QVERIFY2(rowStateFrom(runJobStep(trim.step, work, {clip})) == RowState::Ok, what);

        PictureOptions p;
        p.perSecond = true;
        p.frames = 1;
        p.outputDir = outDir;
        const PicturePlan perSecond = buildPicturePlan(p, row);
        // Both picture plans must share one folder, so the single per-video picture, 001.jpg,
        // lands beside the six-digit per-second ones.
        p.perSecond = false;
        const PicturePlan perVideo = buildPicturePlan(p, row);
        QCOMPARE(perVideo.folder, perSecond.folder);
        QVERIFY(preparePictureFolder(perSecond.folder));
        for (const JobStep &s : perSecond.steps + perVideo.steps)
            QVERIFY2(rowStateFrom(runJobStep(s, work, {clip})) == RowState::Ok, what);

        const MediaFacts trimmed = mediaFacts(mainOutput(trim.step));
        QVERIFY2(qAbs(trimmed.duration - 1.0) <= 0.08, what);
        QVERIFY2(trimmed.width == 28, what);
        const QStringList shots = folderEntries(perSecond.folder);
        const qsizetype perSecondCount = shots.filter(QRegularExpression(QStringLiteral("^\\d{6}\\.jpg$"))).size();
        // One picture per second over 2 s gives 2, and the tool may add up to 2 more, so 2 to 4
        // six-digit files pass. The only other entry must be 001.jpg.
        QVERIFY2(perSecondCount >= 2 && perSecondCount <= 4, what);
        QVERIFY2(shots.contains(QStringLiteral("001.jpg")), what);
        QVERIFY2(shots.size() == perSecondCount + 1, what);
        // Nothing else appeared anywhere.
        QVERIFY2(folderEntries(outDir) == QStringList({name, name + QStringLiteral(".mp4")}), what);
        QVERIFY2(folderEntries(srcDir) == QStringList{name + QStringLiteral(".mp4")}, what);
    }
    // After every name has run, the working folder holds only the two tool copies. The root holds
    // one numbered folder per name plus the working folder, so index + 1 entries.
    QCOMPARE(folderEntries(work), (QStringList{kToolExe, kToolExe64}));
    QCOMPARE(folderEntries(root.path()).size(), index + 1);
}

QTEST_GUILESS_MAIN(TestTrimJob)
#include "test_trim_job.moc"
