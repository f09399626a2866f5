// The crop page through the execute button, headless, with the real media
// tool on generated clips: crop modes and presets, head and tail trims,
// video to pictures and the middle cut, with and without an accelerator,
// cut to the millisecond, and the work folder as output folder. Real
// outputs are checked, the status cells and the final message.
#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "shared/app_state.h"
#include "execute_fixture.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace vtr;

class TestExecuteCropTrim : public test::ExecuteJobsTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { makeClips(); }
    void init() { openWindow(); }
    void cleanup() { QVERIFY(endWindow()); }

    void cropModesAndPresets_data();
    void cropModesAndPresets();
    void refusedCropFailsTheRow();
    void headAndTailTrim_data();
    void headAndTailTrim();
    void middleCutWithoutWorkingAccelerator();
    void pictures_data();
    void pictures();
    void pictureFolderHoldingASource();
    void middleCut();
    void durationsToTheMillisecond_data();
    void durationsToTheMillisecond();
    void workFolderAsOutputFolderKeepsResults_data();
    void workFolderAsOutputFolderKeepsResults();
    void splitOfCutOffSources();
};

void TestExecuteCropTrim::cropModesAndPresets_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QStringList>("margins"); // top, bottom, left, right
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    const QStringList none{"0", "0", "0", "0"};
    // Pixel margins 4, 8, 10 and 6 on the 64 by 48 clip leave 64 - 10 - 6 = 48 wide and 48 - 4 - 8
    // = 36 high.
    QTest::newRow("margins in pixels") << 0 << false << QStringList{"4", "8", "10", "6"} << false << 48 << 36;
    // A quarter off each side keeps half of each side: 64 / 2 = 32 wide and 48 / 2 = 24 high.
    QTest::newRow("margins in percent") << 0 << true << QStringList{"25", "25", "25", "25"} << false << 32 << 24;
    QTest::newRow("no margins: no crop") << 0 << false << none << false << 64 << 48;
    // The presets keep the clip's full height or full width and cut the other side to the ratio;
    // here 16:9 keeps all 64 columns and gives 64 * 9 / 16 = 36 rows, and 3:4 keeps 48 rows and
    // gives 36 columns.
    QTest::newRow("9:16") << 1 << false << none << false << 28 << 48;
    QTest::newRow("16:9") << 2 << false << none << false << 64 << 36;
    QTest::newRow("3:4") << 3 << false << none << false << 36 << 48;
    // With the force box ticked, the preset row expects 720 by 960 instead of a crop of the 64 by
    // 48 source.
    QTest::newRow("3:4 at 720x960") << 3 << false << none << true << 720 << 960;
}

void TestExecuteCropTrim::cropModesAndPresets()
{
    QFETCH(int, preset);
    QFETCH(bool, percent);
    QFETCH(QStringList, margins);
    QFETCH(bool, force);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString src = freshFolder(QStringLiteral("crop_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    // Only the pixel-margin rows carry a corrupt second row, so the failure text is checked once
    // per page without repeating the same case in every data row.
    const bool withCorrupt = preset == 0 && !percent; // one corrupt row is enough for the page
    if (withCorrupt)
        addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChReHead);
    setText(ui<Ui::PageCropTrim>().TReCut0, QStringLiteral("0")); // a crop without trimming
    tick(ui<Ui::FVantorclip>().ChSizeCut);
    ui<Ui::PageCropTrim>().CmbCut->setCurrentIndex(preset);
    tick(ui<Ui::PageCropTrim>().ChForce, force);
    tick(ui<Ui::FVantorclip>().ChPercentCut, percent);
    const Ui::FVantorclip &main = ui<Ui::FVantorclip>();
    // The four margin boxes are filled in the same top, bottom, left, right order as the data
    // column.
    const QList<QLineEdit *> boxes = {main.TCutSize0, main.TCutSize1, main.TCutSize2, main.TCutSize3};
    for (int i = 0; i < 4; ++i)
        setText(boxes.at(i), margins.at(i));

    // The argument is true here because a crop without the precise box takes the path that shows
    // the hint question first.
    execute(true);

    // The good row must read as a finished crop with its size in Mb and an h:mm:ss time; on a
    // mismatch the cell and its tooltip are printed to show why.
    QVERIFY2(QRegularExpression(QStringLiteral("^裁剪Ok[0-9.]+Mb；\\d+:\\d\\d:\\d\\d$")).match(cell(0)).hasMatch(),
             qPrintable(cell(0) + u' ' + tip(0)));
    if (withCorrupt)
        QCOMPARE(cell(1), QStringLiteral("裁剪中...失败：broken.mp4: Invalid data found when processing input"));
    // The crop keeps the source name, so the result is looked up as clip.mp4 in the output folder;
    // audio and the 2 s length must pass through unchanged.
    const test::MediaFacts facts = test::mediaFacts(outDir() + QStringLiteral("/clip.mp4"));
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    QCOMPARE(facts.audioStreams, 1);
    QVERIFY(near(facts.duration, 2.0));
    // The corrupt row must leave no file behind, so clip.mp4 is the only entry.
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("clip.mp4")});
}

void TestExecuteCropTrim::refusedCropFailsTheRow()
{
    const QString src = freshFolder(QStringLiteral("refused_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChReHead);
    tick(ui<Ui::FVantorclip>().ChSizeCut);
    // Left and right margins of 40 each add up to 80, more than the 64 pixel width, so no picture
    // is left after the crop.
    setText(ui<Ui::FVantorclip>().TCutSize2, QStringLiteral("40"));
    setText(ui<Ui::FVantorclip>().TCutSize3, QStringLiteral("40"));

    execute(true);

    // Never an uncropped file in place of the crop.
    QCOMPARE(cell(0), QStringLiteral("裁剪中...失败：画面裁剪的边距过大，裁剪后没有剩余画面！"));
    QVERIFY2(tip(0).contains(QStringLiteral("边距过大")), qPrintable(tip(0)));
    // A refused crop writes nothing at all to the output folder.
    QVERIFY(test::folderEntries(outDir()).isEmpty());
}

void TestExecuteCropTrim::headAndTailTrim_data()
{
    QTest::addColumn<bool>("precise");
    QTest::addColumn<bool>("accelerator"); // an accelerator offered that cannot run here
    QTest::newRow("stream copy") << false << false;
    QTest::newRow("precise, second tool") << true << false;
    QTest::newRow("precise, accelerator fails: again without") << true << true;
}

void TestExecuteCropTrim::headAndTailTrim()
{
    QFETCH(bool, precise);
    QFETCH(bool, accelerator);
    // An enabled box counts as acceleration in use for the crop page.
    ui<Ui::FVantorclip>().ChSpeed->setEnabled(accelerator);
    // Adds the 2 s clip and a corrupt second row whose failure is checked below.
    addClipAndBrokenRow(QStringLiteral("trim_src"));
    // Trimming 400 ms off the head and 600 ms off the tail of the 2 s clip leaves 2.0 - 0.4 - 0.6
    // = 1.0 s.
    chooseTrim(QStringLiteral("400"), QStringLiteral("600"));
    tick(ui<Ui::PageCropTrim>().ChCutAcc2, precise);

    // Only the stream-copy case shows the hint question, so the expected question follows the
    // inverse of the precise box.
    execute(!precise);

    QVERIFY2(cell(0).startsWith(QStringLiteral("裁剪Ok")), qPrintable(cell(0) + u' ' + tip(0)));
    QCOMPARE(cell(1), QStringLiteral("裁剪中...失败：broken.mp4: Invalid data found when processing input"));
    const test::MediaFacts facts = test::mediaFacts(outDir() + QStringLiteral("/clip.mp4"));
    // A tolerance of 0.08 s allows for where the trim lands; the measured value is printed if it
    // misses.
    QVERIFY2(near(facts.duration, 1.0, 0.08), qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.width, 64);
    QCOMPARE(facts.audioStreams, 1);
    // Tried once with the accelerator; the retry and the next row go without.
    const QStringList accelerated = commandLinesRun().filter(QStringLiteral("-noautorotate"));
    // Command lines with the -noautorotate marker are the accelerated ones, so one is expected
    // with the accelerator offered and none without it.
    QCOMPARE(accelerated.size(), accelerator ? 1 : 0);
}

void TestExecuteCropTrim::middleCutWithoutWorkingAccelerator()
{
    // Precise middle cut with an accelerator offered that cannot run here:
    // the first row's parts are made again without it, the second row goes
    // without it at once.
    const QString src = freshFolder(QStringLiteral("mid_accel_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("a.mp4")));
    addRow(copyInto(m_clip, src, QStringLiteral("b.mp4")));
    ui<Ui::FVantorclip>().ChSpeed->setEnabled(true);
    // Removing 500 ms from 500 ms in leaves 2.0 - 0.5 = 1.5 s in each output, checked below.
    chooseMiddleCut(QStringLiteral("500"), QStringLiteral("500"));
    tick(ui<Ui::PageCropTrim>().ChCutAcc2);

    execute();

    // Both rows must succeed even though the accelerator fails on the first row.
    for (int row : {0, 1})
        QVERIFY2(cell(row).startsWith(QStringLiteral("裁剪Ok")), qPrintable(cell(row) + u' ' + tip(row)));
    for (const char *name : {"/a.mp4", "/b.mp4"}) {
        const test::MediaFacts facts = test::mediaFacts(outDir() + QLatin1String(name));
        QVERIFY2(near(facts.duration, 1.5, 0.08), qPrintable(QString::number(facts.duration)));
        QCOMPARE(facts.audioStreams, 1);
    }
    // Both parts of the first row tried with the accelerator, nothing after.
    QCOMPARE(commandLinesRun().filter(QStringLiteral("-noautorotate")).size(), 2);
}

void TestExecuteCropTrim::pictures_data()
{
    QTest::addColumn<bool>("perSecond");
    QTest::newRow("per second") << true;
    QTest::newRow("per video") << false;
}

void TestExecuteCropTrim::pictures()
{
    QFETCH(bool, perSecond);
    const QString src = freshFolder(QStringLiteral("pic_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChFrame);
    // Per second means the count in TFrames is taken per second of the clip, otherwise it is the
    // total for the whole video.
    tick(ui<Ui::PageCropTrim>().ChDrawPer, perSecond);
    // Per second, 2 pictures a second over the 2 s clip give about 4; per video, exactly 3 are
    // asked for.
    setText(ui<Ui::PageCropTrim>().TFrames, perSecond ? QStringLiteral("2") : QStringLiteral("3"));

    execute(true);

    // Pictures go into a subfolder named after the source without its extension.
    const QStringList shots = test::folderEntries(outDir() + QStringLiteral("/clip"));
    if (perSecond) {
        QVERIFY2(QRegularExpression(QStringLiteral("^Ok！\\d+/\\d+；")).match(cell(0)).hasMatch(), qPrintable(cell(0)));
        // The per-second count may land between 4 and 6 depending on where frames fall, and the
        // pictures are numbered with six digits from 000001.
        QVERIFY2(shots.size() >= 4 && shots.size() <= 6, qPrintable(shots.join(u' ')));
        QCOMPARE(shots.first(), QStringLiteral("000001.jpg"));
        // The two modes report the corrupt row with different status prefixes, so each branch
        // checks its own text.
        QCOMPARE(cell(1), QStringLiteral("截图中...失败：broken.mp4: Invalid data found when processing input"));
    } else {
        QVERIFY2(cell(0).startsWith(QStringLiteral("Ok！3/3；")), qPrintable(cell(0)));
        // The per-video mode numbers its pictures with three digits.
        QCOMPARE(shots, QStringList({"001.jpg", "002.jpg", "003.jpg"}));
        QCOMPARE(cell(1), QStringLiteral("转换中...失败：broken.mp4: Invalid data found when processing input"));
    }
    QCOMPARE(m_handler->failedRows(), 1);
}

void TestExecuteCropTrim::pictureFolderHoldingASource()
{
    // The pictures of "clip" go to <out>/clip, where the row's own source
    // lies: the numbered pictures could meet a source there, so the row is
    // refused and the folder left as it is.
    const QString out = freshFolder(QStringLiteral("pic_out"));
    const QString folder = out + QStringLiteral("/clip");
    // The picture folder is created ahead of time and the source is placed inside it, setting up
    // the clash the row must refuse.
    QVERIFY(QDir().mkpath(folder));
    const QString source = copyInto(m_clip, folder, QStringLiteral("clip.mp4"));
    addRow(source);
    setOutDir(out);
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChFrame);
    setText(ui<Ui::PageCropTrim>().TFrames, QStringLiteral("2"));

    execute(true);

    QCOMPARE(cell(0), QStringLiteral("截图中...失败：图片目录中有源文件，已跳过：clip"));
    QVERIFY2(tip(0).contains(QStringLiteral("源文件")), qPrintable(tip(0)));
    // The refused row leaves the folder holding only its source, with no picture added.
    QCOMPARE(test::folderEntries(folder), QStringList{QStringLiteral("clip.mp4")});
}

void TestExecuteCropTrim::middleCut()
{
    addClipAndBrokenRow(QStringLiteral("mid_src"));
    // Removing 800 ms from 600 ms in leaves 2.0 - 0.8 = 1.2 s.
    chooseMiddleCut(QStringLiteral("600"), QStringLiteral("800"));

    // No precise box is ticked here, so the hint question is expected.
    execute(true);

    QVERIFY2(cell(0).startsWith(QStringLiteral("裁剪Ok")), qPrintable(cell(0) + u' ' + tip(0)));
    QCOMPARE(cell(1), QStringLiteral("裁剪中...失败：broken.mp4: Invalid data found when processing input"));
    const test::MediaFacts facts = test::mediaFacts(outDir() + QStringLiteral("/clip.mp4"));
    QVERIFY2(near(facts.duration, 1.2, 0.08), qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.audioStreams, 1);
    // The middle cut's work parts must not stay in the output folder; only the joined clip.mp4
    // remains.
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("clip.mp4")});
}

// ------------------------------------------------------------ hostile names

void TestExecuteCropTrim::durationsToTheMillisecond_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<double>("each"); // expected duration of each output
    // 4.6 s split into 2 equal parts gives 2.3 s each; 0.52 s gives 0.26 s each.
    QTest::newRow("4.6 s in 2 equal parts") << 4.6 << "split" << QStringList{"clip_1.mp4", "clip_2.mp4"} << 2.3;
    QTest::newRow("0.52 s in 2 equal parts") << 0.52 << "split" << QStringList{"clip_1.mp4", "clip_2.mp4"} << 0.26;
    // Trims off both ends: 4.6 - 0.5 - 0.5 = 3.6 and 0.52 - 0.1 - 0.1 = 0.32; the middle row
    // removes 0.2 s starting at 0.1 s, also leaving 0.32.
    QTest::newRow("4.6 s, 0.5 s off each end") << 4.6 << "trim" << QStringList{"clip.mp4"} << 3.6;
    QTest::newRow("0.52 s, 0.1 s off each end") << 0.52 << "trim" << QStringList{"clip.mp4"} << 0.32;
    QTest::newRow("0.52 s, 0.2 s cut from 0.1 s") << 0.52 << "middle" << QStringList{"clip.mp4"} << 0.32;
}

void TestExecuteCropTrim::durationsToTheMillisecond()
{
    QFETCH(double, seconds);
    QFETCH(QString, job);
    QFETCH(QStringList, outputs);
    QFETCH(double, each);
    const QString src = freshFolder(QStringLiteral("ms_src"));
    test::ClipSpec shape;
    shape.seconds = seconds;
    // A clip with the exact length is generated for each data row; an empty path means it could
    // not be made.
    const QString clip = test::makeClip(src, QStringLiteral("clip.mp4"), shape);
    QVERIFY(!clip.isEmpty());
    // The row as the media list makes it from the probe.
    m_window->mediaList()->addFile(clip);
    if (job == u"split") {
        chooseType(Split);
        tick(ui<Ui::PageSplit>().ChDivNum);
        setText(ui<Ui::PageSplit>().TDivNum, QStringLiteral("2"));
        // Every job here is cut precisely, so no hint question comes and execute is called without
        // one.
        tick(ui<Ui::PageSplit>().ChCutAcc);
    } else {
        if (job == u"middle") {
            chooseMiddleCut(QStringLiteral("100"), QStringLiteral("200"));
        } else {
            // Sub-second clips lose only 100 ms at each end so something is left; longer clips
            // lose 500 ms.
            const QString cut = seconds < 1 ? QStringLiteral("100") : QStringLiteral("500");
            chooseTrim(cut, cut);
        }
        tick(ui<Ui::PageCropTrim>().ChCutAcc2);
    }

    execute();

    // Any failure text in the cell fails the row, and the cell and tooltip are printed.
    QVERIFY2(!cell(0).contains(QStringLiteral("失败")), qPrintable(cell(0) + u' ' + tip(0)));
    QCOMPARE(test::folderEntries(outDir()), outputs);
    for (const QString &name : outputs) {
        const test::MediaFacts facts = test::mediaFacts(outDir() + u'/' + name);
        // The 0.09 s tolerance is the bound within which each output must land on its expected
        // length.
        QVERIFY2(near(facts.duration, each, 0.09), qPrintable(name + u' ' + QString::number(facts.duration)));
        // Each output must keep one video and one audio stream after the cut.
        QCOMPARE(facts.videoStreams, 1);
        QCOMPARE(facts.audioStreams, 1);
    }
}

void TestExecuteCropTrim::workFolderAsOutputFolderKeepsResults_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QStringList>("results");
    QTest::newRow("middle cut (Head, End, List.txt)") << "middle" << QStringList{"clip.mp4"};
    QTest::newRow("normalised merge (1.mp4, 2.mp4, List.txt)") << "merge" << QStringList{"joined.mp4"};
}

void TestExecuteCropTrim::workFolderAsOutputFolderKeepsResults()
{
    // The output folder starts out as the work folder: the results stay
    // there when the job ends, and only the job's own work files go.
    QFETCH(QString, job);
    QFETCH(QStringList, results);
    const QString src = freshFolder(QStringLiteral("work_out_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    // The output folder is set to the work folder itself, where the job also writes its temporary
    // files.
    setOutDir(m_work);
    bool hint = false;
    if (job == u"middle") {
        chooseType(CropTrim);
        tick(ui<Ui::PageCropTrim>().ChReMid);
        setText(ui<Ui::PageCropTrim>().TReCut2, QStringLiteral("600"));
        setText(ui<Ui::PageCropTrim>().TReCut3, QStringLiteral("800"));
        // Only the middle cut runs without the precise box here, so only it expects the hint
        // question.
        hint = true;
    } else {
        // The merge needs a second row, taken from the m_clip48k file.
        addRow(copyInto(m_clip48k, src, QStringLiteral("b.mp4")));
        chooseType(Merge);
        // Unticking this box selects the merge named normalised in the data row.
        tick(ui<Ui::PageMerge>().ChAllSame, false);
        setText(ui<Ui::PageMerge>().TMergeName, QStringLiteral("joined"));
    }

    execute(hint);

    QCOMPARE(m_handler->failedRows(), 0);
    QStringList left = test::folderEntries(m_work);
    // The work folder also holds the tool executables and the logs folder, so those are removed
    // before comparing against the job's results.
    for (const QString &own : {kToolExe, kToolExe64, QStringLiteral("logs")})
        left.removeAll(own);
    QCOMPARE(left, results);
    // The kept result must be a real clip longer than 1 s, not an empty leftover.
    QVERIFY(test::mediaFacts(m_work + u'/' + results.first()).duration > 1);
    for (const QString &result : results)
        QFile::remove(m_work + u'/' + result);
}

void TestExecuteCropTrim::splitOfCutOffSources()
{
    // Downloads broken off half way (the headers promise 10 s), added
    // through the add-files probe, split in 5 s pieces: both rows fail
    // naming their file, nothing of them is written and an earlier piece
    // stays; a whole clip after them is split.
    const QString src = freshFolder(QStringLiteral("cut_off_src"));
    test::ClipSpec ten;
    ten.seconds = 10;
    // Both whole clips last 10 s, and their half copies keep headers that still promise that
    // length.
    const QString mkv = test::makeClip(src, QStringLiteral("whole.mkv"), ten);
    const QString mp4 = test::makeClip(src, QStringLiteral("whole.mp4"), ten);
    QVERIFY(!mkv.isEmpty() && !mp4.isEmpty());
    const QStringList files = {test::halfCopy(mkv, src + QStringLiteral("/half.mkv")),
                               test::halfCopy(mp4, src + QStringLiteral("/half.mp4")),
                               copyInto(m_clip, src, QStringLiteral("clip.mp4"))};
    // An empty path in the list means a copy could not be made.
    QVERIFY(!files.contains(QString()));
    // Adding through the media list runs the real probe; the progress callback is ignored.
    m_window->mediaList()->addFiles(files, [](int) {});
    // The truncated files are still accepted as rows; their failure is only reported when the
    // split runs.
    QCOMPARE(m_window->mediaList()->rowCount(), 3);
    const QString earlier = outDir() + QStringLiteral("/half_1.mkv");
    // A file already in place under a name the first split would use must not be overwritten.
    QVERIFY(test::writeFileBytes(earlier, "an earlier piece"));
    chooseType(Split);
    // Five-second pieces turn the 2 s clip into a single piece, reported as 1/1 below.
    ui<Ui::PageSplit>().CmbSegLength->setEditText(QStringLiteral("5"));

    execute(true); // a stream-copy split asks first whether to go on

    QCOMPARE(cell(0), QStringLiteral("分割中...失败：源文件不完整（文件被截断）：half.mkv"));
    QCOMPARE(cell(1), QStringLiteral("分割中...失败：源文件不完整（文件被截断）：half.mp4"));
    QVERIFY2(cell(2).startsWith(QStringLiteral("Ok！1/1")), qPrintable(cell(2)));
    // The folder ends with the whole clip's single piece and the untouched earlier file, and
    // nothing from the truncated rows.
    QCOMPARE(test::folderEntries(outDir()), (QStringList{QStringLiteral("clip_1.mp4"), QStringLiteral("half_1.mkv")}));
    QCOMPARE(test::fileBytes(earlier), QByteArray("an earlier piece"));
}

QTEST_MAIN(TestExecuteCropTrim)
#include "test_execute_crop_trim.moc"
