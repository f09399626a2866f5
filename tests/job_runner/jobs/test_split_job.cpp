// The split job: pieces, crop and size texts, the command of every case as
// the template text and as argv, and real splits through JobRunner (by piece
// length, equal parts, stream copy, precise cut, acceleration retry, and
// hostile file names).
#include "job_runner/crop_args.h"
#include "job_fixture.h"
#include "picture_checks.h"
#include "job_runner/job_runner.h"
#include "job_runner/run_values.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/tool_check.h"
#include "shared/app_state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace vtr;

namespace {

// One frame at 25 frames a second, 0.04 s. Duration checks allow 2 * kFrame (0.08 s) because a
// piece can end a frame early or late.
constexpr double kFrame = 1.0 / 25.0;

// Builds a row from a path without probing the file: completeBaseName keeps inner dots
// ("/t/a.b.mp4" gives "a.b", "mp4", "/t"). The default size and length are not read from the file,
// so they must describe the clip passed in. The crop case relies on 64x48, because 64 - 4 - 12 =
// 48 and 48 - 8 - 8 = 32.
MediaRow rowFor(const QString &path, int width = 64, int height = 48, double duration = 3)
{
    const QFileInfo info(path);
    return {info.completeBaseName(), info.suffix(), info.absolutePath(), width, height, duration};
}

QList<double> starts(const QList<SplitPiece> &pieces)
{
    QList<double> list;
    for (const SplitPiece &p : pieces)
        list += p.start;
    return list;
}

QList<double> lengths(const QList<SplitPiece> &pieces)
{
    QList<double> list;
    for (const SplitPiece &p : pieces)
        list += p.length;
    return list;
}

} // namespace

// Checks the split job at two levels. Pure functions (splitPieces, the crop and size texts, output
// names, splitCommand) are checked against exact strings and lists. Whole rows are then run
// through JobRunner with the real tools on a generated 3 s clip, and the files they write are
// checked.
class TestSplitJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void pieces_data();
    void pieces();
    void cropTexts_data();
    void cropTexts();
    void sizeTexts_data();
    void sizeTexts();
    void outputNames();
    void commandText_data();
    void commandText();
    void argvKeepsPathsWhole();

    void splitsByLength();
    void splitsIntoEqualParts();
    void preciseCutReEncodesWithTheSecondTool();
    void phoneVideoCutIntoPlayableH264();
    void sizeCropAndMute();
    void acceleratorFailureRetriesWithout();
    void hostileNames_data();
    void hostileNames();
    void sameNamesInOneRun();
    void sourceReplacedDuringTheRun();

private:
    // Runs one row through a fresh runner; when cells is given, every progress cell text is
    // appended to it.
    RowStatus split(const MediaRow &row, const SplitOptions &options, RunValues &run, QStringList *cells = nullptr);
    // Returns an empty folder under the temporary dir, so the entryList comparisons below see only
    // this test's files.
    QString outFolder(const QString &name);

    // Owns every generated file; it is deleted with the test object.
    QTemporaryDir m_dir;
    // Holds the tool copies; hostileNames expects it to contain no other files after a run.
    QString m_work;
    QString m_clip; // 3 s, a key frame every second, no B-frames
};

// Runs once before all tests: copies both tools into the work folder and makes the shared clip.
void TestSplitJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    // splitToolName picks kToolExe for stream copy and kToolExe64 for a precise cut, so both must
    // be present.
    QVERIFY(missingTools(m_work, {kToolExe, kToolExe64}).isEmpty());
    test::ClipSpec shape;
    shape.seconds = 3;
    // -g 25 puts a key frame every 25 frames (one per second at 25 fps) and -bf 0 turns off
    // B-frames. The stream-copy tests rely on key frames sitting at 0, 1 and 2 s.
    shape.extra = {QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-bf"), QStringLiteral("0")};
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"), shape);
    QVERIFY(!m_clip.isEmpty());
}

RowStatus TestSplitJob::split(const MediaRow &row, const SplitOptions &options, RunValues &run, QStringList *cells)
{
    // A new runner per call, so no state carries from one split to the next except what RunValues
    // holds.
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    // The source is registered as protected input before the row starts.
    runner.setProtectedInputs({row.inputPath()});
    if (cells)
        runner.setProgressHandler([cells](const QString &cell, const QString &) { cells->append(cell); });
    // beginJob, then beginRow, then runSplitRow: every run in this file keeps this order.
    runner.beginJob();
    runner.beginRow();
    return runSplitRow(runner, row, options, run);
}

QString TestSplitJob::outFolder(const QString &name)
{
    const QString path = m_dir.filePath(name);
    // Old pieces are removed first, so a piece that was not written cannot pass as one that was.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void TestSplitJob::pieces_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("equalParts");
    // For equal parts this is the part count, or the percent of the duration when percent is set.
    QTest::addColumn<double>("value"); // piece length, or parts / percent
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QList<double>>("starts");
    QTest::addColumn<QList<double>>("lengths");
    using L = QList<double>;
    // The last piece keeps the full 30 s length although only 10 s remain: lengths are not
    // shortened at the end in this mode.
    QTest::newRow("100 s by 30") << 100.0 << false << 30.0 << false << L{0, 30, 60, 90} << L{30, 30, 30, 30};
    // QList(count, value) builds the list: L(10, 10) is ten lengths of 10.
    QTest::newRow("100 s by 10, exact") << 100.0 << false << 10.0 << false << L{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}
                                        << L(10, 10);
    QTest::newRow("110 s by 10") << 110.0 << false << 10.0 << false << L{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}
                                 << L(11, 10);
    // 105 / 10 leaves 5 s, so an eleventh piece starts at 100, still with length 10.
    QTest::newRow("105 s by 10") << 105.0 << false << 10.0 << false << L{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}
                                 << L(11, 10);
    // 1.1 / 0.1 is not exactly 11 in doubles, yet the expected list has 11 pieces, not 12.
    QTest::newRow("1.1 s by 0.1, no extra piece")
        << 1.1 << false << 0.1 << false << L{0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0} << L(11, 0.1);
    // The last of equal parts reaches the end that rounding left over.
    QTest::newRow("3 parts of 100 s") << 100.0 << true << 3.0 << false << L{0, 33.333, 66.666}
                                      << L{33.333, 33.333, 33.334};
    // 25 % of 100 s gives four 25 s pieces.
    QTest::newRow("25 % of 100 s") << 100.0 << true << 25.0 << true << L{0, 25, 50, 75} << L{25, 25, 25, 25};
    // 33 % of 10 s is 3.3 s. The fourth piece starts at 9.9 to cover the last 0.1 s and keeps the
    // 3.3 length, unlike the part count case above, where the last length is trimmed to the end.
    QTest::newRow("33 % of 10 s") << 10.0 << true << 33.0 << true << L{0, 3.3, 6.6, 9.9} << L{3.3, 3.3, 3.3, 3.3};
    // A length rounded down would start a piece at the very end: left out.
    QTest::newRow("50 % of 100.0004 s") << 100.0004 << true << 50.0 << true << L{0, 50} << L{50, 50};
    // So would a remainder too short to hold a frame the tool can read back.
    QTest::newRow("15.05 s by 5") << 15.05 << false << 5.0 << false << L{0, 5, 10} << L{5, 5, 5};
    // Together with the 15.05 s row: a 0.05 s remainder gets no piece, while a 0.08 s remainder
    // does (0.38 by 0.1 gives a fourth piece at 0.3).
    QTest::newRow("a remainder of 0.08 s is kept") << 0.38 << false << 0.1 << false << L{0, 0.1, 0.2, 0.3} << L(4, 0.1);
    // Zero duration, zero length, zero parts and zero percent all give no pieces rather than a
    // division by zero.
    QTest::newRow("duration 0, fixed") << 0.0 << false << 10.0 << false << L{} << L{};
    QTest::newRow("duration 0, parts") << 0.0 << true << 3.0 << false << L{} << L{};
    QTest::newRow("length 0") << 100.0 << false << 0.0 << false << L{} << L{};
    QTest::newRow("0 parts") << 100.0 << true << 0.0 << false << L{} << L{};
    QTest::newRow("0 %") << 100.0 << true << 0.0 << true << L{} << L{};
}

void TestSplitJob::pieces()
{
    QFETCH(double, duration);
    QFETCH(bool, equalParts);
    QFETCH(double, value);
    QFETCH(bool, percent);
    QFETCH(QList<double>, starts);
    QFETCH(QList<double>, lengths);
    SplitOptions o;
    o.equalParts = equalParts;
    o.percent = percent;
    (equalParts ? o.parts : o.pieceSeconds) = value;
    // Every piece number, start and length is checked against the table.
    const QList<SplitPiece> got = splitPieces(duration, o);
    QCOMPARE(got.size(), starts.size());
    for (int i = 0; i < got.size(); ++i) {
        // Piece numbers run from 1, which is the number in the output name.
        QCOMPARE(got[i].number, i + 1);
        // The 1e-9 tolerance means starts and lengths must come out rounded to the table's
        // decimals (33.333, not 33.3333…).
        QVERIFY2(qAbs(got[i].start - starts[i]) < 1e-9, qPrintable(QString::number(got[i].start)));
        QVERIFY2(qAbs(got[i].length - lengths[i]) < 1e-9, qPrintable(QString::number(got[i].length)));
    }
    Q_UNUSED(::starts);
    Q_UNUSED(::lengths);
}

void TestSplitJob::cropTexts_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QList<double>>("margins"); // top, bottom, left, right
    QTest::addColumn<QString>("expected");
    using L = QList<double>;
    // The crop text is width:height:x:y. For 1280x720 with 10 px off top and bottom: 1280:700, x
    // 0, y 10.
    QTest::newRow("pixels") << 1280 << 720 << false << L{10, 10, 0, 0} << " -vf crop=1280:700:0:10 ";
    // 10 % of 1920 is 192 and 10 % of 1080 is 108, so the width is 1920 - 2*192 = 1536 and the
    // height is 1080 - 2*108 = 864.
    QTest::newRow("percent") << 1920 << 1080 << true << L{10, 10, 10, 10} << " -vf crop=1536:864:192:108 ";
    // 5 % of 1920 is 96 per side, so the width is 1920 - 192 = 1728.
    QTest::newRow("percent, left and right") << 1920 << 1080 << true << L{10, 10, 5, 5} << " -vf crop=1728:864:96:108 ";
    // No margins gives a single space, not an empty string.
    QTest::newRow("all zero") << 1280 << 720 << false << L{0, 0, 0, 0} << " ";
    QTest::newRow("all zero, percent") << 1280 << 720 << true << L{0, 0, 0, 0} << " ";
    // 1.5 % of 100 is 1.5: halves go to the even number.
    QTest::newRow("half to even") << 100 << 100 << true << L{1.5, 0, 2.5, 0} << " -vf crop=98:98:2:2 ";
}

void TestSplitJob::cropTexts()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, percent);
    QFETCH(QList<double>, margins);
    QFETCH(QString, expected);
    SplitOptions o;
    // sizeCut must be set, or no crop text is produced.
    o.crop.sizeCut = true;
    o.crop.percent = percent;
    o.crop.top = margins[0];
    o.crop.bottom = margins[1];
    o.crop.left = margins[2];
    o.crop.right = margins[3];
    MediaRow row;
    row.width = w;
    row.height = h;
    QCOMPARE(splitCropArgs(o, row), expected);
}

void TestSplitJob::sizeTexts_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("expected");
    // Only a plain WxH of positive numbers becomes " -s W:H "; every other row gives an empty
    // string.
    QTest::newRow("1280x720") << "1280x720"
                              << " -s 1280:720 ";
    QTest::newRow("800x600") << "800x600"
                             << " -s 800:600 ";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no x") << "1280"
                          << "";
    // Extra words after the size are refused, not passed on to the tool.
    QTest::newRow("options typed in") << "1280x720 -f null"
                                      << "";
    QTest::newRow("negative") << "-1280x720"
                              << "";
    QTest::newRow("zero") << "0x720"
                          << "";
}

void TestSplitJob::sizeTexts()
{
    QFETCH(QString, size);
    QFETCH(QString, expected);
    QCOMPARE(splitSizeArgs(size), expected);
}

void TestSplitJob::outputNames()
{
    SplitOptions o;
    o.outputFolder = QStringLiteral("/out/dir/");
    // A trailing slash on the folder still gives a single slash before the name; the source folder
    // plays no part.
    QCOMPARE(splitOutputPath(o, {QStringLiteral("movie"), QStringLiteral("mkv"), QStringLiteral("/src")}, 3),
             QStringLiteral("/out/dir/movie_3.mkv"));
    // A RealMedia extension is matched in any case and the piece is written as .MP4, upper case.
    QCOMPARE(splitOutputPath(o, {QStringLiteral("old"), QStringLiteral("RmVb"), QStringLiteral("/src")}, 12),
             QStringLiteral("/out/dir/old_12.MP4"));
    QCOMPARE(splitToolName(o), kToolExe);
    o.preciseCut = true;
    // A precise cut switches to the second tool.
    QCOMPARE(splitToolName(o), kToolExe64);
    // No folder never means the root.
    o.outputFolder.clear();
    // An empty or relative output folder gives an empty path instead of one resolved against the
    // working directory.
    QCOMPARE(splitOutputPath(o, {QStringLiteral("movie"), QStringLiteral("mp4"), QStringLiteral("/src")}, 1),
             QString());
    o.outputFolder = QStringLiteral("relative");
    QCOMPARE(splitOutputPath(o, {QStringLiteral("movie"), QStringLiteral("mp4"), QStringLiteral("/src")}, 1),
             QString());
}

void TestSplitJob::commandText_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("precise");
    QTest::addColumn<bool>("accel");
    QTest::addColumn<int>("accelIndex");
    QTest::addColumn<bool>("accelFailed");
    QTest::addColumn<bool>("mute");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("crop");
    QTest::addColumn<QString>("expected");

    // -ss and -t come before -i, with the piece's start and length.
    const QString base = QStringLiteral("-ss 33.333 -t 33.333 -i \"/src/my clip.mp4\" -y -q:v 0 -q:a 0 ");
    const QString baseRm = QStringLiteral("-ss 33.333 -t 33.333 -i \"/src/my clip.rmvb\" -y -q:v 0 -q:a 0 ");
    const QString out = QStringLiteral("\"/out/my clip_2.mp4\"");
    QTest::newRow("stream copy") << "mp4" << false << false << 0 << false << false << "" << false
                                 << base + "  -c copy " + out;
    QTest::newRow("stream copy, mute") << "mp4" << false << true << 0 << false << true << "" << false
                                       << base + " -an   -c copy " + out;
    QTest::newRow("precise") << "mp4" << true << false << 0 << false << false << "" << false << base + "    " + out;
    QTest::newRow("precise, Intel") << "mp4" << true << true << 0 << false << false << "" << false
                                    << "-c:v h264_qsv  -noautorotate  " + base + "   -c:v h264_qsv  " + out;
    QTest::newRow("precise, NVIDIA, mute")
        << "mp4" << true << true << 1 << false << true << "" << false
        << " -c:v h264_cuvid   -noautorotate " + base + " -an   -c:v h264_nvenc  " + out;
    QTest::newRow("precise after the accelerator failed")
        << "mp4" << true << true << 1 << true << false << "" << false << base + "    " + out;
    QTest::newRow("size and mute") << "mp4" << false << false << 0 << false << true << "1280x720" << false
                                   << base + " -s 1280:720   -an  " + out;
    QTest::newRow("crop wins over precise")
        << "mp4" << true << true << 0 << false << false << "" << true << base + " -vf crop=1280:700:0:10   " + out;
    QTest::newRow("RealMedia") << "rmvb" << false << false << 0 << false << false << "" << false
                               << baseRm + "  \"/out/my clip_2.MP4\"";
}

void TestSplitJob::commandText()
{
    QFETCH(QString, extension);
    QFETCH(bool, precise);
    QFETCH(bool, accel);
    QFETCH(int, accelIndex);
    QFETCH(bool, accelFailed);
    QFETCH(bool, mute);
    QFETCH(QString, size);
    QFETCH(bool, crop);
    QFETCH(QString, expected);

    SplitOptions o;
    o.outputFolder = QStringLiteral("/out");
    o.preciseCut = precise;
    // The index column picks the vendor: 0 is Intel, anything else NVIDIA.
    o.accel = {accel, accelIndex == 0 ? Accelerator::Intel : Accelerator::Nvidia};
    o.mute = mute;
    o.size = size;
    o.crop.sizeCut = crop;
    o.crop.top = 10;
    o.crop.bottom = 10;
    o.crop.left = 0;
    o.crop.right = 0;
    const MediaRow row{QStringLiteral("my clip"), extension, QStringLiteral("/src"), 1280, 720, 100};
    // The piece is number 2, start 33.333, length 33.333, which gives -ss 33.333 -t 33.333 and the
    // "_2" name.
    const ToolCommand c = splitCommand(o, row, {2, 33.333, 33.333}, accelFailed);
    // The expected text is compared after passing through test::withH264PictureWhereEncoded, not
    // as written in the rows.
    QCOMPARE(c.text(), test::withH264PictureWhereEncoded(expected));
    // The row's input path is the only input.
    QCOMPARE(c.inputs(), QStringList{row.inputPath()});
    QCOMPARE(c.outputs().size(), 1);
}

void TestSplitJob::argvKeepsPathsWhole()
{
    SplitOptions o;
    // Quotes, $HOME, a semicolon and a leading "-y" in names must each stay inside one argv
    // element.
    o.outputFolder = QStringLiteral("/out/a \"b\" 'c'");
    o.mute = true;
    const MediaRow row{
        QStringLiteral("-y -i x; rm \"$HOME\""), QStringLiteral("mp4"), QStringLiteral("/src/[a], b"), 64, 48, 3};
    const ToolCommand c = splitCommand(o, row, {1, 0, 1.5}, false);
    // The argument list carries no added quotes and no empty elements from the template's double
    // spaces. Mute puts -an before -c copy.
    const QStringList expected{
        QStringLiteral("-ss"),  QStringLiteral("0"),    QStringLiteral("-t"),
        QStringLiteral("1.5"),  QStringLiteral("-i"),   QStringLiteral("/src/[a], b/-y -i x; rm \"$HOME\".mp4"),
        QStringLiteral("-y"),   QStringLiteral("-q:v"), QStringLiteral("0"),
        QStringLiteral("-q:a"), QStringLiteral("0"),    QStringLiteral("-an"),
        QStringLiteral("-c"),   QStringLiteral("copy"), QStringLiteral("/out/a \"b\" 'c'/-y -i x; rm \"$HOME\"_1.mp4")};
    QCOMPARE(c.arguments(), expected);
}

void TestSplitJob::splitsByLength()
{
    SplitOptions o;
    o.pieceSeconds = 1;
    o.outputFolder = outFolder(QStringLiteral("by_length"));
    RunValues run;
    QStringList cells;
    const RowStatus s = split(rowFor(m_clip), o, run, &cells);
    QCOMPARE(s.state, RowState::Ok);
    // The elapsed time is whatever the machine took: only its form is checked.
    static const QRegularExpression done(QStringLiteral("^Ok！3/3；\\d+:\\d\\d:\\d\\d$"));
    QVERIFY2(done.match(statusCellText(s)).hasMatch(), qPrintable(statusCellText(s)));
    // Every progress cell carries the stage text and a count out of 3.
    for (const QString &cell : cells)
        QVERIFY2(cell.startsWith(QStringLiteral("分割中...")) && cell.contains(QStringLiteral("/3；")),
                 qPrintable(cell));
    // 3 s in 1 s pieces gives exactly three files, named base_N.ext.
    QCOMPARE(QDir(o.outputFolder).entryList(QDir::Files),
             QStringList({QStringLiteral("clip_1.mp4"), QStringLiteral("clip_2.mp4"), QStringLiteral("clip_3.mp4")}));
    for (int k = 1; k <= 3; ++k) {
        const test::MediaFacts f = test::mediaFacts(o.outputFolder + QStringLiteral("/clip_%1.mp4").arg(k));
        QVERIFY2(qAbs(f.duration - 1.0) <= 2 * kFrame, qPrintable(QString::number(f.duration)));
        QCOMPARE(f.videoStreams, 1);
        // Stream copy keeps the one video and one audio stream.
        QCOMPARE(f.audioStreams, 1);
    }
}

void TestSplitJob::splitsIntoEqualParts()
{
    SplitOptions o;
    o.equalParts = true;
    o.parts = 2;
    o.outputFolder = outFolder(QStringLiteral("equal"));
    RunValues run;
    const RowStatus s = split(rowFor(m_clip), o, run);
    // left(7) keeps only the status word and "2/2", dropping the elapsed time.
    QCOMPARE(statusCellText(s).left(7), QStringLiteral("Ok！2/2；"));
    // 1.5 s pieces of a clip with key frames every second: the stream copy
    // starts the second piece at a key frame, so only the sum is exact.
    double total = 0;
    for (int k = 1; k <= 2; ++k)
        total += test::mediaFacts(o.outputFolder + QStringLiteral("/clip_%1.mp4").arg(k)).duration;
    // Each piece can shift by up to a key frame interval, so only the total is checked, within 0.6
    // s.
    QVERIFY2(qAbs(total - 3.0) <= 0.6, qPrintable(QString::number(total)));

    // Precise cut: each part is exactly 1.5 s.
    o.preciseCut = true;
    o.outputFolder = outFolder(QStringLiteral("equal_precise"));
    // The same RunValues is reused; nothing in it changes without an accelerator.
    QCOMPARE(split(rowFor(m_clip), o, run).state, RowState::Ok);
    for (int k = 1; k <= 2; ++k) {
        const double d = test::mediaFacts(o.outputFolder + QStringLiteral("/clip_%1.mp4").arg(k)).duration;
        QVERIFY2(qAbs(d - 1.5) <= 2 * kFrame, qPrintable(QString::number(d)));
    }
}

void TestSplitJob::preciseCutReEncodesWithTheSecondTool()
{
    // A precise cut starts between key frames and still gets the exact span.
    SplitOptions o;
    o.pieceSeconds = 1.3;
    o.preciseCut = true;
    o.outputFolder = outFolder(QStringLiteral("precise"));
    RunValues run;
    QCOMPARE(split(rowFor(m_clip), o, run).state, RowState::Ok);
    // Pieces start at 0, 1.3 and 2.6; the last holds only 3 - 2.6 = 0.4 s, although its length is
    // 1.3.
    const QList<double> expected{1.3, 1.3, 0.4};
    for (int k = 1; k <= 3; ++k) {
        const double d = test::mediaFacts(o.outputFolder + QStringLiteral("/clip_%1.mp4").arg(k)).duration;
        QVERIFY2(qAbs(d - expected[k - 1]) <= 2 * kFrame, qPrintable(QStringLiteral("%1: %2").arg(k).arg(d)));
    }
    QCOMPARE(splitToolName(o), kToolExe64);
    // No accelerator was asked for, so none can have failed.
    QVERIFY(!run.accelFailed);
}

void TestSplitJob::phoneVideoCutIntoPlayableH264()
{
    // A phone's 10-bit HEVC MOV, turned upright by its rotation: the precise
    // pieces are H.264 that every player plays, shown upright as the source.
    const QString phone = test::makePhoneHevc(m_dir.path());
    QVERIFY(!phone.isEmpty());
    SplitOptions o;
    o.pieceSeconds = 0.5;
    o.preciseCut = true;
    o.outputFolder = outFolder(QStringLiteral("phone"));
    RunValues run;
    // probedRow reads the size and length from the file itself, since rowFor's 64x48, 3 s defaults
    // would not fit this source.
    const RowStatus status = split(test::probedRow(phone), o, run);
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    for (int k = 1; k <= 2; ++k) {
        const QString problem =
            test::playableH264Problem(o.outputFolder + QStringLiteral("/phone_%1.mov").arg(k), phone);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void TestSplitJob::sizeCropAndMute()
{
    SplitOptions o;
    o.equalParts = true;
    o.parts = 1;
    o.size = QStringLiteral("32x24");
    o.mute = true;
    o.outputFolder = outFolder(QStringLiteral("size"));
    RunValues run;
    // One part covers the whole clip, so one file comes out.
    QCOMPARE(split(rowFor(m_clip), o, run).state, RowState::Ok);
    test::MediaFacts f = test::mediaFacts(o.outputFolder + QStringLiteral("/clip_1.mp4"));
    QCOMPARE(f.width, 32);
    QCOMPARE(f.height, 24);
    QCOMPARE(f.audioStreams, 0);

    o.size.clear();
    o.mute = false;
    o.crop.sizeCut = true;
    o.crop.top = 8;
    o.crop.bottom = 8;
    o.crop.left = 4;
    o.crop.right = 12;
    o.outputFolder = outFolder(QStringLiteral("crop"));
    QCOMPARE(split(rowFor(m_clip), o, run).state, RowState::Ok);
    f = test::mediaFacts(o.outputFolder + QStringLiteral("/clip_1.mp4"));
    // 64 - 4 - 12 = 48 wide and 48 - 8 - 8 = 32 high.
    QCOMPARE(f.width, 48);
    QCOMPARE(f.height, 32);
    QCOMPARE(f.audioStreams, 1);

    // An unusable size fails the row before any run.
    o.crop.sizeCut = false;
    // "big" has no WxH form, so splitSizeArgs gives nothing and the row is refused.
    o.size = QStringLiteral("big");
    o.outputFolder = outFolder(QStringLiteral("bad_size"));
    const RowStatus s = split(rowFor(m_clip), o, run);
    QCOMPARE(statusCellText(s), QStringLiteral("分割中...失败：输出尺寸无效：big"));
    // The failed row leaves its output folder empty.
    QVERIFY(QDir(o.outputFolder).entryList(QDir::Files).isEmpty());
}

void TestSplitJob::acceleratorFailureRetriesWithout()
{
    // No accelerator here: the accelerated piece fails, is made again without,
    // and the rest of the run goes without at once.
    SplitOptions o;
    o.pieceSeconds = 1.5;
    o.preciseCut = true;
    o.accel = {true, Accelerator::Nvidia};
    o.outputFolder = outFolder(QStringLiteral("accel"));
    RunValues run;
    const RowStatus s = split(rowFor(m_clip), o, run);
    QCOMPARE(s.state, RowState::Ok);
    // RunValues keeps the failure after the row, so later rows of the run skip the accelerator.
    QVERIFY(run.accelFailed);
    // With the failure recorded, the command kind drops back to a plain precise cut.
    QCOMPARE(splitCommandKind(o, rowFor(m_clip), run.accelFailed), SplitCommandKind::Precise);
    for (int k = 1; k <= 2; ++k) {
        const double d = test::mediaFacts(o.outputFolder + QStringLiteral("/clip_%1.mp4").arg(k)).duration;
        // The retried pieces still have the exact 1.5 s span.
        QVERIFY2(qAbs(d - 1.5) <= 2 * kFrame, qPrintable(QString::number(d)));
    }
}

void TestSplitJob::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : test::hostileFileNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestSplitJob::hostileNames()
{
    QFETCH(QString, name);
    const QString src = outFolder(QStringLiteral("hostile_src"));
    const QString input = src + u'/' + name + QStringLiteral(".mp4");
    QVERIFY(QFile::copy(m_clip, input));
    SplitOptions o;
    o.equalParts = true;
    o.parts = 1;
    // The output folder name carries the hostile name too, plus a bracketed suffix.
    o.outputFolder = outFolder(QStringLiteral("hostile_out/") + name + QStringLiteral(" [out]"));
    RunValues run;
    const RowStatus s = split(rowFor(input), o, run);
    QVERIFY2(s.state == RowState::Ok, qPrintable(s.detail));
    // Exactly the one piece, nothing written anywhere else.
    QCOMPARE(QDir(o.outputFolder).entryList(QDir::Files | QDir::Hidden), QStringList{name + QStringLiteral("_1.mp4")});
    QCOMPARE(QDir(src).entryList(QDir::Files | QDir::Hidden), QStringList{name + QStringLiteral(".mp4")});
    const QStringList work = QDir(m_work).entryList(QDir::Files | QDir::Hidden);
    // The work folder must hold only the two tool copies: no work files are left behind. The logs
    // folder is a directory, so it is not listed.
    QCOMPARE(work, QStringList({kToolExe, kToolExe64}));
    QVERIFY(qAbs(test::mediaFacts(o.outputFolder + u'/' + name + QStringLiteral("_1.mp4")).duration - 3.0)
            <= 2 * kFrame);
}

void TestSplitJob::sameNamesInOneRun()
{
    // Two sources of one name in different folders, split in one run: the
    // second row's pieces take "_1" rather than being refused.
    const QString src = outFolder(QStringLiteral("same_src"));
    const QString src2 = outFolder(QStringLiteral("same_src2"));
    const QStringList sources = {src + QStringLiteral("/a clip.mp4"), src2 + QStringLiteral("/a clip.mp4")};
    for (const QString &source : sources)
        QVERIFY(QFile::copy(m_clip, source));
    SplitOptions o;
    o.equalParts = true;
    o.parts = 2;
    o.outputFolder = outFolder(QStringLiteral("same_out"));
    // One runner and one beginJob for both rows, with a beginRow per row, so the second row sees
    // the first row's pieces as taken names.
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.setProtectedInputs(sources);
    runner.beginJob();
    RunValues run;
    for (const QString &source : sources) {
        runner.beginRow();
        const RowStatus s = runSplitRow(runner, rowFor(source), o, run);
        QVERIFY2(s.state == RowState::Ok, qPrintable(statusCellText(s)));
    }
    QCOMPARE(test::folderEntries(o.outputFolder),
             QStringList({"a clip_1.mp4", "a clip_1_1.mp4", "a clip_2.mp4", "a clip_2_1.mp4"}));
    for (const QString &name : test::folderEntries(o.outputFolder)) {
        const double seconds = test::mediaFacts(o.outputFolder + u'/' + name).duration;
        // The extra 0.5 s allows for stream copy starting a 1.5 s piece at a key frame.
        QVERIFY2(qAbs(seconds - 1.5) <= 2 * kFrame + 0.5, qPrintable(name + u' ' + QString::number(seconds)));
    }
}

void TestSplitJob::sourceReplacedDuringTheRun()
{
    // A stream copy of a source that another program replaces by a shorter
    // file while the split runs: the pieces past the new end hold no frame
    // (their length reads as a wrapped negative). The row fails there, and
    // the good pieces of an earlier split stay as they were.
    const QString folder = outFolder(QStringLiteral("replaced"));
    const QString source = folder + QStringLiteral("/source.mp4");
    QVERIFY(QFile::copy(m_clip, source));
    test::ClipSpec shorter;
    shorter.seconds = 0.6;
    const QString replacement = test::makeClip(folder, QStringLiteral("shorter.mp4"), shorter);
    QVERIFY(!replacement.isEmpty());
    SplitOptions o;
    o.pieceSeconds = 0.5;
    o.outputFolder = outFolder(QStringLiteral("replaced_pieces"));
    RunValues run;
    const MediaRow row = rowFor(source);
    // The first run writes six 0.5 s pieces of the full 3 s source, which are kept as the earlier
    // result.
    QCOMPARE(split(row, o, run).state, RowState::Ok);
    const auto piece = [&](int k) { return o.outputFolder + QStringLiteral("/source_%1.mp4").arg(k); };
    QList<QByteArray> earlier;
    for (int k = 1; k <= 6; ++k)
        earlier += test::fileBytes(piece(k));

    // An empty log folder: this runner writes no logs.
    JobRunner runner(m_work, {});
    runner.setProtectedInputs({source});
    bool replaced = false;
    runner.setProgressHandler([&](const QString &cell, const QString &) {
        // The flag makes the swap happen once, when a progress cell first reports 2 of 6. The 0.6
        // s replacement ends before piece 3 starts (1.0 s).
        if (!replaced && cell.contains(QStringLiteral("2/6"))) {
            replaced = QFile::remove(source) && QFile::copy(replacement, source);
        }
    });
    runner.beginJob();
    runner.beginRow();
    const RowStatus s = runSplitRow(runner, row, o, run);
    QVERIFY(replaced);
    // The row fails with a detail about going past the input.
    QCOMPARE(s.state, RowState::Failed);
    QVERIFY2(s.detail.contains(QStringLiteral("超出输入文件")), qPrintable(s.detail));
    // Pieces 3 to 6 of the earlier run must be byte for byte unchanged: the failed pieces did not
    // overwrite them.
    for (int k = 3; k <= 6; ++k)
        QVERIFY2(test::fileBytes(piece(k)) == earlier.at(k - 1), qPrintable(piece(k)));
}

QTEST_GUILESS_MAIN(TestSplitJob)
#include "test_split_job.moc"
