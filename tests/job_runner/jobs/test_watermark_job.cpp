/*
 * Qt Test suite for the watermark job, in two halves. The first half checks pure helpers with data
 * tables: region-to-pixel mapping, the delogo rectangle, exact tool command text, filter-path
 * escaping and watermark text sources. The second half runs whole rows through runWatermarkRow. It
 * builds tiny clips with ffmpeg, grabs one frame at 0.5 s and tests pixel colours, brightness and
 * the files left behind. initTestCase must run first because it fills the shared state every later
 * slot reads: the temporary dir, the work folder and the black clip with its red and blue
 * pictures. work() binds the picture, colour-block and ASS callbacks the job calls.
 */
#include "job_runner/job_runner.h"
#include "picture_checks.h"
#include "job_runner/tool_check.h"
#include "job_runner/jobs/ass_builder.h"
#include "job_runner/jobs/watermark_job.h"
#include "shared/text_file.h"
#include "shared/pictures/picture_compose.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using namespace vtr::test;

// Registering these types lets QTest data columns and QFETCH carry them.
Q_DECLARE_METATYPE(vtr::WatermarkRegion)
Q_DECLARE_METATYPE(vtr::WatermarkOptions)

namespace {

// Fields are set in aggregate order: left, top, width, height. Each value is a percentage of the
// frame, so region(25,25,25,25) on 320x240 becomes 80,60 80x60 in the tests below.
WatermarkRegion region(double l, double t, double w, double h)
{
    return {l, t, w, h};
}

// The picture library bound as the window binds it; ASS files come from the
// given text as one big bottom-centred line.
WatermarkWork work()
{
    // Each WatermarkWork member is a callback the job calls to make its intermediate pictures and
    // ASS file. Tests can replace any one of them to force a failure.
    WatermarkWork w;
    // Forwards a single picture and target size to the one-picture ComposePngFrame overload.
    w.scalePicture = [](const QString &out, const QString &picture, QSize size) {
        return ComposePngFrame(out, picture, size);
    };
    // Turns the (path, rect) pairs into PlacedPicture entries, so every picture can be placed on
    // one canvas by the many-picture ComposePngFrame overload.
    w.composePictures = [](const QString &out, QSize canvas, const QList<QPair<QString, QRect>> &pictures) {
        QList<PlacedPicture> placed;
        for (const auto &[path, rect] : pictures)
            placed.append({path, rect});
        return ComposePngFrame(out, canvas, placed);
    };
    // The colour arrives as 0xRRGGBB. QColor::fromRgb(QRgb) ignores the top byte and makes the
    // colour opaque. The block is saved as BMP.
    w.colourBlock = [](const QString &out, quint32 rgb, QSize size) {
        return saveColourBlock(out, QColor::fromRgb(rgb), size, ImageFormat::Bmp);
    };
    // The program's own ASS builder and template, white bold text at the bottom.
    AssRequest ass;
    // The template is read as UTF-8 from the application directory, so the test depends on that
    // file being deployed next to the binary.
    ass.assTemplate = ReadTextFile(appDir() + QStringLiteral("/VtrAssTemplate.dll"), QStringLiteral("UTF-8"));
    // Fields are a font family, the size as a string, two flags and the colour 0xFFFFFF, which the
    // comment above calls white bold.
    ass.style = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("60"), true, false, 0xFFFFFF};
    ass.lineMode = 1;
    // buildAss returns an error message, and an empty one means success. unusableRowsFail and
    // failedTextPassKeepsPictureOutput rely on this when they replace it.
    w.buildAss = watermarkAssWriter(ass);
    return w;
}

// Writes one frame taken at 0.5 s into the clip as frame.png in dir, and returns a null QImage if
// ffmpeg exits non-zero.
QImage frameOf(const QString &video, const QString &dir)
{
    const QString png = QDir(dir).filePath(QStringLiteral("frame.png"));
    // Removing the old frame first means a failed extraction can't return the frame from an
    // earlier call.
    QFile::remove(png);
    // "-update 1" writes a single image under the fixed file name instead of a numbered sequence.
    if (runProgram(ffmpegPath(),
                   {"-v", "error", "-y", "-ss", "0.5", "-i", video, "-frames:v", "1", "-update", "1", png})
        != 0)
        return {};
    return QImage(png);
}

// Compares each of red, green and blue within tolerance and ignores alpha. Lossy encoding shifts
// colours, so an exact match would fail. For example, (230,20,10) counts as near red with the
// default 40.
bool near(QColor c, QColor want, int tolerance = 40)
{
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance
           && std::abs(c.blue() - want.blue()) <= tolerance;
}

// Counts pixels whose grey value is above 128. QRect bounds are inclusive here, so
// QRect(0,140,320,100) scans rows 140 to 239. The area must lie inside the image.
int brightPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) > 128;
    return n;
}

// SHA-256 of the whole file, used to prove a source was not rewritten. An unreadable file gives an
// empty array.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// QTest runs the private slots in declaration order. Later slots depend on files earlier ones
// made, such as cue.srt from sourceWithSubtitleStream.
class TestWatermarkJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    // Table-driven checks of pure functions: no processes are started and no files are touched.
    void pixelRegion_data();
    void pixelRegion();
    void delogoRectangle_data();
    void delogoRectangle();
    void commandText_data();
    void commandText();
    void filterPathsAreEscaped();
    void textSources_data();
    void textSources();

    // End-to-end cases that encode real clips in m_dir and inspect the results.
    void pictureAtItsPlace();
    void twoPictures();
    void textPass();
    void pictureAndText();
    void colourBlock();
    void logoRemoval_data();
    void logoRemoval();
    void screenRecordingLogoRemovedAsPlayableH264();
    void sourceWithSubtitleStream();
    void unusableRowsFail_data();
    void unusableRowsFail();
    void failedTextPassKeepsPictureOutput();
    void sourceFolderAsOutputFolder();
    void hostileNames();
    void percentInWorkFolder_data();
    void percentInWorkFolder();

private:
    // Options pointing at outDir and the shared work folder, with every other field at its
    // default.
    WatermarkOptions options(const QString &outDir) const;
    // Runs one row on a fresh runner. The default argument makes a new WatermarkWork for each
    // call.
    RowStatus run(const MediaRow &row, const WatermarkOptions &o, const WatermarkWork &w = work());
    // Makes a 1 s 320x240 black clip with a 440 Hz tone. It can add a drawbox filter and extra
    // ffmpeg arguments.
    QString makeBlackClip(const QString &name, const QString &drawbox = {}, const QStringList &extra = {});

    // Everything the tests write lives under this directory and is deleted with it.
    QTemporaryDir m_dir;
    // The shared work folder where the job puts kWatermarkPng and kWatermarkAss.
    QString m_work;
    QString m_black; // 320x240, 1 s, black with sound
    QString m_red;   // 40x30 red PNG
    QString m_blue;  // 40x30 blue BMP
};

// Order matters: the work folder must exist and get its tool copies before any runner uses it. The
// clip and pictures are then made once for all slots.
void TestWatermarkJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    // Each work folder a runner uses is prepared this way first; hostileNames and
    // percentInWorkFolder repeat it for their own folders.
    refreshToolCopies(appDir(), m_work);
    m_black = makeBlackClip(QStringLiteral("black.mp4"));
    QVERIFY(!m_black.isEmpty());
    m_red = m_dir.filePath(QStringLiteral("red.png"));
    m_blue = m_dir.filePath(QStringLiteral("blue.bmp"));
    // ARGB32 filled with an opaque colour, so the red picture has full alpha everywhere.
    QImage red(40, 30, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QVERIFY(red.save(m_red));
    // The blue picture is an RGB32 BMP, so the picture path is also tested with a non-PNG input.
    QImage blue(40, 30, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    QVERIFY(blue.save(m_blue));
}

// Returns the clip path, or an empty string when ffmpeg fails, so callers check isEmpty.
QString TestWatermarkJob::makeBlackClip(const QString &name, const QString &drawbox, const QStringList &extra)
{
    const QString path = m_dir.filePath(name);
    QString video = QStringLiteral("color=c=black:s=320x240:r=25:d=1");
    // The comma chains the drawbox after the colour source in the same filter graph. The box is
    // therefore burned into every frame.
    if (!drawbox.isEmpty())
        video += u',' + drawbox;
    // Input 0 is the video and input 1 is the sine audio. "-shortest" ends the file at the shorter
    // stream, so both are 1 s long.
    QStringList args = {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        video,
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:sample_rate=44100:duration=1"};
    // extra goes after the two inputs and before the output options. An "-i" inside it becomes
    // input 2, which sourceWithSubtitleStream maps as 2:s.
    args << extra << QStringList{"-pix_fmt", "yuv420p", "-shortest", path};
    return runProgram(ffmpegPath(), args) == 0 ? path : QString();
}

// With no pass flag set the row does logo removal, which logoRemoval and
// screenRecordingLogoRemovedAsPlayableH264 rely on.
WatermarkOptions TestWatermarkJob::options(const QString &outDir) const
{
    WatermarkOptions o;
    o.outputFolder = outDir;
    o.workDir = m_work;
    return o;
}

// A new JobRunner on m_work for each row. The source is marked as a protected input, and beginJob
// then beginRow must come before runWatermarkRow. hostileNames and percentInWorkFolder repeat the
// same order.
RowStatus TestWatermarkJob::run(const MediaRow &row, const WatermarkOptions &o, const WatermarkWork &w)
{
    JobRunner runner(m_work, {});
    runner.setProtectedInputs({row.inputPath()});
    runner.beginJob();
    runner.beginRow();
    return runWatermarkRow(runner, row, o, w);
}

// x and w are unrounded doubles; the picture rect holds the rounded integers X, Y, pictureW,
// pictureH.
void TestWatermarkJob::pixelRegion_data()
{
    QTest::addColumn<WatermarkRegion>("region");
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("w");
    QTest::addColumn<QRect>("picture"); // X, Y, pictureW, pictureH

    // 90% of 1920 is 1728. The 20% width (384) is cut to the 192 left, and likewise 972 with 108
    // on a 1080 height.
    QTest::newRow("limited to the frame")
        << region(90, 90, 20, 20) << 1920 << 1080 << 1728.0 << 192.0 << QRect(1728, 972, 192, 108);
    // 33% of 1280 is 422.4, kept as x, while the picture X rounds to 422. The width is 10% of
    // 1280, which is 128, and the height is 10% of 720, which is 72.
    QTest::newRow("fraction kept, rounded for the picture")
        << region(33, 0, 10, 10) << 1280 << 720 << 422.4 << 128.0 << QRect(422, 0, 128, 72);
    // 50% of 1281 is 640.5, and the picture X rounds half to even, giving 640.
    QTest::newRow("half goes to even") << region(50, 0, 10, 10) << 1281 << 720 << 640.5 << 128.0
                                       << QRect(640, 0, 128, 72);
    // 50% of 1283 is 641.5, which rounds to 642. The 60% width is cut to 1283-641.5 = 641.5, and
    // pictureW 641 keeps 642+641 = 1283 inside the frame.
    QTest::newRow("half rounds up to even, picture stays inside")
        << region(50, 0, 60, 10) << 1283 << 720 << 641.5 << 641.5 << QRect(642, 0, 641, 72);
    // A left of -10 clamps to 0 and a 150% width clamps to 320. A 120% top is 288, which clamps to
    // 240 and leaves a zero height.
    QTest::newRow("dragged past the picture")
        << region(-10, 120, 150, 30) << 320 << 240 << 0.0 << 320.0 << QRect(0, 240, 320, 0);
    // 5% of 320x240 gives 16x12 at the origin.
    QTest::newRow("default region") << region(0, 0, 5, 5) << 320 << 240 << 0.0 << 16.0 << QRect(0, 0, 16, 12);
    QTest::newRow("no frame size (audio)") << region(10, 10, 5, 5) << 0 << 0 << 0.0 << 0.0 << QRect(0, 0, 0, 0);
    // A NaN left acts as 0. The top is still 10% of 240, which is 24.
    QTest::newRow("not a number") << region(qQNaN(), 10, 5, 5) << 320 << 240 << 0.0 << 16.0 << QRect(0, 24, 16, 12);
}

// Besides the table values, asserts the rounded picture never reaches past the frame. The max with
// 0 covers the zero-size audio row.
void TestWatermarkJob::pixelRegion()
{
    QFETCH(WatermarkRegion, region);
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(double, x);
    QFETCH(double, w);
    QFETCH(QRect, picture);
    const PixelRegion p = watermarkPixels(region, W, H);
    QCOMPARE(p.x, x);
    QCOMPARE(p.w, w);
    QCOMPARE(QRect(p.X, p.Y, p.pictureW, p.pictureH), picture);
    QVERIFY(p.X + p.pictureW <= std::max(W, 0));
    QVERIFY(p.Y + p.pictureH <= std::max(H, 0));
}

// delogoRect keeps the rectangle one pixel inside every edge: x and y are at least 1, and x+w and
// y+h are at most W-1 and H-1. For example, 288,216 32x24 becomes 288,216 31x23 on 320x240. A 2x2
// frame leaves no room and gives size 0 at 1,1.
void TestWatermarkJob::delogoRectangle_data()
{
    QTest::addColumn<WatermarkRegion>("region");
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<QRect>("logo");
    QTest::newRow("default region at the corner") << region(0, 0, 5, 5) << 320 << 240 << QRect(1, 1, 16, 12);
    QTest::newRow("touching right and bottom") << region(90, 90, 20, 20) << 320 << 240 << QRect(288, 216, 31, 23);
    QTest::newRow("whole frame") << region(0, 0, 100, 100) << 320 << 240 << QRect(1, 1, 318, 238);
    QTest::newRow("inside stays") << region(25, 25, 25, 25) << 320 << 240 << QRect(80, 60, 80, 60);
    QTest::newRow("1920x1080 example") << region(90, 90, 20, 20) << 1920 << 1080 << QRect(1728, 972, 191, 107);
    QTest::newRow("too small a frame") << region(0, 0, 100, 100) << 2 << 2 << QRect(1, 1, 0, 0);
}

// Chains watermarkPixels into delogoRect, so the expected rectangles include both steps.
void TestWatermarkJob::delogoRectangle()
{
    QFETCH(WatermarkRegion, region);
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(QRect, logo);
    QCOMPARE(delogoRect(watermarkPixels(region, W, H), W, H), logo);
}

// The expected strings are compared character for character, spaces included. Hardware rows add a
// decoder before "-i" and an encoder before the output. Text rows add "-sn", and delogo rows add
// thread, preset and crf settings.
void TestWatermarkJob::commandText_data()
{
    QTest::addColumn<int>("kind");  // 0 picture, 1 text, 2 text after pictures, 3 delogo
    QTest::addColumn<int>("accel"); // 0 off, 1 Intel, 2 NVIDIA
    QTest::addColumn<QString>("text");
    const QString ov =
        QStringLiteral(" -vf \"movie=/w/Png.png:f=image2[watermark];[in][watermark] overlay=1728:972\" ");
    const QString tx = QStringLiteral(" -vf \"ass=/w/ass.ass\"  -sn   ");
    const QString dl = QStringLiteral(" -vf delogo=x=1728:y=972:w=191:h=107 ");
    QTest::newRow("picture") << 0 << 0 << "-i \"/in/a.mp4\" -y" + ov + "-q:v 0 -q:a 0 \"/out/a.mp4\"";
    QTest::newRow("picture Intel") << 0 << 1
                                   << "-c:v h264_qsv  -noautorotate  -i \"/in/a.mp4\" -y" + ov
                                          + "-q:v 0 -q:a 0   -c:v h264_qsv  \"/out/a.mp4\"";
    QTest::newRow("picture NVIDIA") << 0 << 2
                                    << " -c:v h264_cuvid   -noautorotate -i \"/in/a.mp4\" -y" + ov
                                           + "-q:v 0 -q:a 0   -c:v h264_nvenc  \"/out/a.mp4\"";
    QTest::newRow("text") << 1 << 0 << "-i \"/in/a.mp4\" -y" + tx + "-q:v 0 -q:a 0 \"/out/a.mp4\"";
    QTest::newRow("text Intel") << 1 << 1
                                << "-c:v h264_qsv  -noautorotate  -i \"/in/a.mp4\" -y" + tx
                                       + "-q:v 0 -q:a 0    -c:v h264_qsv  \"/out/a.mp4\"";
    QTest::newRow("text NVIDIA") << 1 << 2
                                 << " -c:v h264_cuvid   -noautorotate -i \"/in/a.mp4\" -y" + tx
                                        + "-q:v 0 -q:a 0  -c:v h264_nvenc  \"/out/a.mp4\"";
    QTest::newRow("text after pictures, Intel")
        << 2 << 1
        << "-c:v h264_qsv  -noautorotate   -i \"/in/a.mp4\" -y" + tx + "-q:v 0 -q:a 0   -c:v h264_qsv  \"/out/a.mp4\"";
    QTest::newRow("text after pictures, NVIDIA") << 2 << 2
                                                 << " -c:v h264_cuvid   -noautorotate  -i \"/in/a.mp4\" -y" + tx
                                                        + "-q:v 0 -q:a 0   -c:v h264_nvenc  \"/out/a.mp4\"";
    QTest::newRow("delogo") << 3 << 0
                            << "-i \"/in/a.mp4\"" + dl
                                   + "-y -q:v 0 -q:a 0  -threads 2 -preset slow -crf 32   \"/out/a.mp4\"";
    QTest::newRow("delogo Intel")
        << 3 << 1
        << "-c:v h264_qsv  -noautorotate  -i \"/in/a.mp4\"" + dl
               + "-y -q:v 0 -q:a 0   -c:v h264_qsv  -threads 2 -preset slow -crf 32  \"/out/a.mp4\"";
    QTest::newRow("delogo NVIDIA")
        << 3 << 2
        << " -c:v h264_cuvid   -noautorotate -i \"/in/a.mp4\"" + dl
               + "-y -q:v 0 -q:a 0  -c:v h264_nvenc   -threads 2 -preset slow -crf 32  \"/out/a.mp4\"";
}

// Builds one of the three command kinds with fixed paths and compares the full text, the output
// list, the input and the absence of empty arguments.
void TestWatermarkJob::commandText()
{
    QFETCH(int, kind);
    QFETCH(int, accel);
    QFETCH(QString, text);
    WatermarkOptions o;
    // The first member enables hardware use for accel 1 and 2. The vendor is NVIDIA only for 2, so
    // accel 0 is disabled with Intel named.
    o.accel = {accel != 0, accel == 2 ? Accelerator::Nvidia : Accelerator::Intel};
    // Kind 2 tells the text command that a picture pass ran first. The expected rows differ from
    // kind 1 only in spacing.
    o.addPicture = kind == 2;
    const QString in = QStringLiteral("/in/a.mp4");
    const QString out = QStringLiteral("/out/a.mp4");
    ToolCommand command;
    switch (kind) {
    case 0:
        command = pictureOverlayCommand(o, in, QStringLiteral("/w/Png.png"), QPoint(1728, 972), out);
        break;
    case 1:
    case 2:
        command = textOverlayCommand(o, in, QStringLiteral("/w/ass.ass"), out);
        break;
    default:
        command = delogoCommand(o, in, QRect(1728, 972, 191, 107), out);
    }
    // The literal strings are rewritten by test::withH264PictureWhereEncoded before the
    // comparison.
    QCOMPARE(command.text(), test::withH264PictureWhereEncoded(text));
    QCOMPARE(command.outputs(), QStringList{out});
    QVERIFY(command.inputs().contains(in));
    // An empty string in the list would reach the tool as a blank argument.
    QVERIFY(!command.arguments().contains(QString()));
}

// Arguments are a list and are never joined into one command line. The input name keeps its quotes
// untouched at index 1, after "-i". Index 4 is the -vf value, where each path goes through
// escapeFilterValue and h264PictureFilter is appended after a comma.
void TestWatermarkJob::filterPathsAreEscaped()
{
    WatermarkOptions o;
    const QString png = QStringLiteral("/w o'rk/a:b,[c];d\\e/Png.png");
    const QStringList args =
        pictureOverlayCommand(o, QStringLiteral("/in/x \"y\".mp4"), png, QPoint(3, 4), QStringLiteral("/o/x.mp4"))
            .arguments();
    QCOMPARE(args.at(1), QStringLiteral("/in/x \"y\".mp4"));
    QCOMPARE(args.at(4), "movie=" + escapeFilterValue(png) + ":f=image2[watermark];[in][watermark] overlay=3:4,"
                             + h264PictureFilter());
    // The picture reader takes "%" sequences as numbers: "%" goes doubled.
    const QString sequence = QStringLiteral("/w%d/100%%/Png.png");
    // Each "%" is doubled before escaping: "%d" becomes "%%d" and "%%" becomes "%%%%".
    QCOMPARE(pictureOverlayCommand(o, QStringLiteral("/in/x.mp4"), sequence, QPoint(3, 4), QStringLiteral("/o/x.mp4"))
                 .arguments()
                 .at(4),
             "movie=" + escapeFilterValue(QStringLiteral("/w%%d/100%%%%/Png.png"))
                 + ":f=image2[watermark];[in][watermark] overlay=3:4," + h264PictureFilter());
    // The ASS path is escaped the same way, and "-sn" follows the filter at index 5.
    const QStringList text = textOverlayCommand(o, QStringLiteral("/in/x.mp4"), QStringLiteral("/w o'rk/ass.ass"),
                                                QStringLiteral("/o/x.mp4"))
                                 .arguments();
    QCOMPARE(text.at(4), "ass=" + escapeFilterValue(QStringLiteral("/w o'rk/ass.ass")) + u',' + h264PictureFilter());
    QCOMPARE(text.at(5), QStringLiteral("-sn"));
}

// from selects the source: 0 returns the fixed text verbatim, including CRLF and the ASS override
// tag. 1 returns the given name with its dots kept. 2 formats the date as year-month-day without
// zero padding, so 2 August 2021 gives "2021-8-2" and the 09:05 time is dropped.
void TestWatermarkJob::textSources_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("fixed text as typed") << 0 << "ignored"
                                         << "文字水印1\r\n{\\b1}typed";
    QTest::newRow("file name with dots") << 1 << "a.b"
                                         << "a.b";
    QTest::newRow("date without leading zeros") << 2 << "ignored"
                                                << "2021-8-2";
}

void TestWatermarkJob::textSources()
{
    QFETCH(int, from);
    QFETCH(QString, name);
    QFETCH(QString, text);
    const QString fixed = QStringLiteral("文字水印1\r\n{\\b1}typed");
    QCOMPARE(watermarkText(from, fixed, name, QDateTime(QDate(2021, 8, 2), QTime(9, 5))), text);
}

// The 25% region covers x 80–159 and y 60–119. Pixels 120,90 and 84,64 fall inside, while 60,40
// and 180,140 fall outside. The result must keep the 1 s length within 0.15 s and its one audio
// stream.
void TestWatermarkJob::pictureAtItsPlace()
{
    const QString out = m_dir.filePath(QStringLiteral("out_picture"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    o.addPicture = true;
    o.picture1 = m_red;
    o.region1 = region(25, 25, 25, 25); // 80,60 80x60
    const RowStatus status = run(mediaRow(m_black, 1, 320, 240), o);
    QCOMPARE(status.state, RowState::Ok);
    QVERIFY(statusCellText(status).startsWith(QStringLiteral("水印Ok")));
    const QString made = QDir(out).filePath(QStringLiteral("black.mp4"));
    const QImage frame = frameOf(made, m_dir.path());
    QCOMPARE(frame.size(), QSize(320, 240));
    QVERIFY(near(frame.pixelColor(120, 90), QColor(255, 0, 0)));
    QVERIFY(near(frame.pixelColor(84, 64), QColor(255, 0, 0)));
    QVERIFY(near(frame.pixelColor(60, 40), Qt::black));
    QVERIFY(near(frame.pixelColor(180, 140), Qt::black));
    QVERIFY(std::abs(mediaFacts(made).duration - 1.0) < 0.15);
    QCOMPARE(mediaFacts(made).audioStreams, 1);
}

// region1 10% and 20% gives 32,24 64x48, which holds 60,45. region2 60% gives 192,144, and its 50%
// size is cut to 128x96 so it ends at the frame corner; pixels 250,190 and 316,236 fall inside.
void TestWatermarkJob::twoPictures()
{
    const QString out = m_dir.filePath(QStringLiteral("out_two"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    o.addPicture = o.secondPicture = true;
    o.picture1 = m_red;
    o.picture2 = m_blue;                // not a PNG: scaled all the same
    o.region1 = region(10, 10, 20, 20); // 32,24 64x48
    o.region2 = region(60, 60, 50, 50); // 192,144, limited to 128x96
    QCOMPARE(run(mediaRow(m_black, 1, 320, 240), o).state, RowState::Ok);
    const QImage frame = frameOf(QDir(out).filePath(QStringLiteral("black.mp4")), m_dir.path());
    QVERIFY(near(frame.pixelColor(60, 45), QColor(255, 0, 0)));
    QVERIFY(near(frame.pixelColor(250, 190), QColor(0, 0, 255)));
    QVERIFY(near(frame.pixelColor(316, 236), QColor(0, 0, 255)));
    QVERIFY(near(frame.pixelColor(150, 100), Qt::black));
    // The two pictures are composed onto one frame-sized canvas, so kWatermarkPng is 320x240.
    QVERIFY(QImage(QDir(m_work).filePath(kWatermarkPng)).size() == QSize(320, 240));
}

// Bright text must appear in rows 140–239 and nowhere in rows 0–79. Only the result file may be
// left in the output folder.
void TestWatermarkJob::textPass()
{
    const QString out = m_dir.filePath(QStringLiteral("out_text"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    o.addText = true;
    o.text = QStringLiteral("WWWW");
    QCOMPARE(run(mediaRow(m_black, 1, 320, 240), o).state, RowState::Ok);
    const QImage frame = frameOf(QDir(out).filePath(QStringLiteral("black.mp4")), m_dir.path());
    QVERIFY2(brightPixels(frame, QRect(0, 140, 320, 100)) > 500, "no text at the bottom");
    QCOMPARE(brightPixels(frame, QRect(0, 0, 320, 80)), 0);
    QCOMPARE(folderEntries(out), QStringList{QStringLiteral("black.mp4")});
}

// The region 0,0,25,25 gives 0,0 80x60, which holds 40,30. The text pass runs after the picture
// pass on the same file.
void TestWatermarkJob::pictureAndText()
{
    const QString out = m_dir.filePath(QStringLiteral("out_both"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    o.addPicture = o.addText = true;
    o.picture1 = m_red;
    o.region1 = region(0, 0, 25, 25);
    o.text = QStringLiteral("WWWW");
    const RowStatus status = run(mediaRow(m_black, 1, 320, 240), o);
    QCOMPARE(status.state, RowState::Ok);
    const QImage frame = frameOf(QDir(out).filePath(QStringLiteral("black.mp4")), m_dir.path());
    QVERIFY(near(frame.pixelColor(40, 30), QColor(255, 0, 0)));
    QVERIFY(brightPixels(frame, QRect(0, 140, 320, 100)) > 500);
    // The intermediate took the output's name.
    QCOMPARE(folderEntries(out), QStringList{QStringLiteral("black.mp4")});
}

// The block uses blockRgb green, so 200,150 inside 160,120 80x60 must be green, not red, even
// though picture1 is set.
void TestWatermarkJob::colourBlock()
{
    const QString out = m_dir.filePath(QStringLiteral("out_block"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    o.colorBlock = true;
    o.blockRgb = 0x00FF00;
    o.picture1 = m_red;                 // the picture label is not what the block uses
    o.region1 = region(50, 50, 25, 25); // 160,120 80x60
    QCOMPARE(run(mediaRow(m_black, 1, 320, 240), o).state, RowState::Ok);
    const QImage frame = frameOf(QDir(out).filePath(QStringLiteral("black.mp4")), m_dir.path());
    QVERIFY(near(frame.pixelColor(200, 150), QColor(0, 255, 0)));
    QVERIFY(near(frame.pixelColor(100, 100), Qt::black));
}

// The white box is drawn into the source. In row one, delogo 1,1 16x12 covers the box at 2–13 by
// 2–9. In row two, 288,216 31x23 covers the box at 300–314 by 225–234.
void TestWatermarkJob::logoRemoval_data()
{
    QTest::addColumn<QString>("drawbox");
    QTest::addColumn<WatermarkRegion>("region");
    QTest::addColumn<QPoint>("logoPixel");
    QTest::newRow("default region") << "drawbox=x=2:y=2:w=12:h=8:c=white:t=fill" << region(0, 0, 5, 5) << QPoint(8, 6);
    QTest::newRow("region at the bottom-right edge")
        << "drawbox=x=300:y=225:w=15:h=10:c=white:t=fill" << region(90, 90, 20, 20) << QPoint(307, 230);
}

void TestWatermarkJob::logoRemoval()
{
    QFETCH(QString, drawbox);
    QFETCH(WatermarkRegion, region);
    QFETCH(QPoint, logoPixel);
    // The data tag's first letter picks one of two file names, so the two rows write separate
    // sources.
    const QString source = makeBlackClip(QStringLiteral("logo_%1.mp4").arg(QTest::currentDataTag()[0] == 'd'), drawbox);
    QVERIFY(!source.isEmpty());
    // Precondition: the logo pixel really is white before removal, so the later dark reading
    // (below 60) shows a change.
    QVERIFY(qGray(frameOf(source, m_dir.path()).pixel(logoPixel)) > 200);
    const QString out = m_dir.filePath(QStringLiteral("out_delogo"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    o.region1 = region;
    const RowStatus status = run(mediaRow(source, 1, 320, 240), o);
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    // The output keeps the source's file name in the output folder.
    const QImage frame = frameOf(QDir(out).filePath(QFileInfo(source).fileName()), m_dir.path());
    QVERIFY(qGray(frame.pixel(logoPixel)) < 60);
}

void TestWatermarkJob::screenRecordingLogoRemovedAsPlayableH264()
{
    // A screen recorder's 4:4:4 H.264 of an odd size (171x97): the result is
    // H.264 that every player plays, shown at the source's aspect.
    const QString source = vtr::test::makeScreenRecording(m_dir.path());
    QVERIFY(!source.isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("out_screen"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    o.region1 = region(0, 0, 5, 5);
    // probedRow reads the real stream facts instead of the fixed 320x240 that mediaRow gives the
    // other cases.
    const RowStatus status = run(vtr::test::probedRow(source), o);
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    // playableH264Problem returns an empty string when the result passes, or a description that is
    // printed on failure.
    const QString problem = vtr::test::playableH264Problem(QDir(out).filePath(QFileInfo(source).fileName()), source);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestWatermarkJob::sourceWithSubtitleStream()
{
    // A clip that carries a text subtitle track.
    const QString srt = m_dir.filePath(QStringLiteral("cue.srt"));
    // One SRT cue written as raw CRLF text. It becomes input 2 and is stored as a mov_text track.
    QFile f(srt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1\r\n00:00:00,000 --> 00:00:00,900\r\nhello\r\n\r\n");
    f.close();
    const QString source = makeBlackClip(QStringLiteral("with_subs.mp4"), {},
                                         {"-i", srt, "-map", "0:v", "-map", "1:a", "-map", "2:s", "-c:s", "mov_text"});
    QVERIFY(!source.isEmpty());
    // Confirms the source really carries the subtitle stream before the job runs.
    QCOMPARE(mediaFacts(source).textStreams, 1);
    const QString out = m_dir.filePath(QStringLiteral("out_subs"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    // region1 stays at its default, which must cover pixel 5,5 for the red check below.
    o.addPicture = o.addText = true;
    o.picture1 = m_red;
    o.text = QStringLiteral("WWWW");
    const RowStatus status = run(mediaRow(source, 1, 320, 240), o);
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    const QImage frame = frameOf(QDir(out).filePath(QStringLiteral("with_subs.mp4")), m_dir.path());
    QVERIFY(near(frame.pixelColor(5, 5), QColor(255, 0, 0)));
    QVERIFY(brightPixels(frame, QRect(0, 140, 320, 100)) > 500);
}

// Each row fails for one reason: a missing file, a non-picture, a zero frame width, a 100% left
// edge with no room, or an ASS builder that reports an error.
void TestWatermarkJob::unusableRowsFail_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("width");
    QTest::addColumn<WatermarkRegion>("region");
    QTest::addColumn<bool>("failAss");
    QTest::newRow("missing picture") << "nothing.png" << 320 << region(0, 0, 5, 5) << false;
    // cue.srt is the file sourceWithSubtitleStream left in m_dir earlier in the run.
    QTest::newRow("not a picture") << "cue.srt" << 320 << region(0, 0, 5, 5) << false;
    QTest::newRow("no frame size") << "red.png" << 0 << region(0, 0, 5, 5) << false;
    QTest::newRow("region with no room") << "red.png" << 320 << region(100, 0, 5, 5) << false;
    QTest::newRow("ASS cannot be built") << "red.png" << 320 << region(0, 0, 5, 5) << true;
}

// The row must end Failed with a one-line cell and an empty output folder, and it must remove the
// stale work file of the pass it tried.
void TestWatermarkJob::unusableRowsFail()
{
    QFETCH(QString, picture);
    QFETCH(int, width);
    QFETCH(WatermarkRegion, region);
    QFETCH(bool, failAss);
    const QString out = m_dir.filePath(QStringLiteral("out_fail_") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(out));
    // An earlier job's pictures and subtitle are in the work folder.
    QImage stale(320, 240, QImage::Format_ARGB32);
    stale.fill(Qt::yellow);
    QVERIFY(stale.save(QDir(m_work).filePath(kWatermarkPng)));
    QFile::copy(m_red, QDir(m_work).filePath(kWatermarkAss));

    WatermarkOptions o = options(out);
    // Each row runs exactly one pass: the picture pass, or the text pass when failAss is set.
    o.addPicture = !failAss;
    o.addText = failAss;
    o.picture1 = m_dir.filePath(picture);
    o.region1 = region;
    WatermarkWork w = work();
    if (failAss)
        w.buildAss = [](const QString &, const QString &, const MediaRow &) { return QStringLiteral("模板缺失"); };
    const RowStatus status = run(mediaRow(m_black, 1, width, 240), o, w);
    QCOMPARE(status.state, RowState::Failed);
    QVERIFY(!status.detail.isEmpty());
    // The cell names the reason after "失败", in one line.
    QCOMPARE(statusCellText(status), status.stage + QStringLiteral("失败：") + failureReason(status.detail));
    QVERIFY(!failureReason(status.detail).isEmpty() && !statusCellText(status).contains(u'\n'));
    QVERIFY(folderEntries(out).isEmpty());
    if (failAss)
        QVERIFY(!QFile::exists(QDir(m_work).filePath(kWatermarkAss)));
    else if (width > 0 && region.left < 100)
        QVERIFY(!QFile::exists(QDir(m_work).filePath(kWatermarkPng)));
}

// The fake builder makes a directory at the ASS path and reports success, so the tool itself fails
// to read it.
void TestWatermarkJob::failedTextPassKeepsPictureOutput()
{
    const QString out = m_dir.filePath(QStringLiteral("out_keep"));
    QVERIFY(QDir().mkpath(out));
    WatermarkOptions o = options(out);
    o.addPicture = o.addText = true;
    o.picture1 = m_red;
    WatermarkWork w = work();
    // An ASS file the tool cannot read: the text pass fails.
    w.buildAss = [](const QString &assPath, const QString &, const MediaRow &) {
        QDir().mkpath(assPath);
        return QString();
    };
    const RowStatus status = run(mediaRow(m_black, 1, 320, 240), o, w);
    // Removes that directory so later tests can write the ASS file there again.
    QDir(m_work).rmdir(kWatermarkAss);
    QCOMPARE(status.state, RowState::Failed);
    // The failure is reported at the text stage, while the picture pass's output stays in place
    // with red at 5,5.
    QCOMPARE(status.stage, kWatermarkTextStage);
    const QString made = QDir(out).filePath(QStringLiteral("black.mp4"));
    QCOMPARE(folderEntries(out), QStringList{QStringLiteral("black.mp4")});
    QVERIFY(near(frameOf(made, m_dir.path()).pixelColor(5, 5), QColor(255, 0, 0)));
}

// Output folder equals source folder. Two runs, text only and then picture plus text, must leave
// the source's bytes unchanged.
void TestWatermarkJob::sourceFolderAsOutputFolder()
{
    const QString folder = m_dir.filePath(QStringLiteral("same"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = QDir(folder).filePath(QStringLiteral("clip.mp4"));
    QVERIFY(QFile::copy(m_black, source));
    const QByteArray before = digest(source);
    for (const bool withPicture : {false, true}) {
        WatermarkOptions o = options(folder);
        o.addText = true;
        o.addPicture = withPicture;
        o.picture1 = m_red;
        o.text = QStringLiteral("WWWW");
        QCOMPARE(run(mediaRow(source, 1, 320, 240), o).state, RowState::Ok);
        QCOMPARE(digest(source), before);
    }
    // The output cannot take the source's name and gets the "_1" suffix. The second run reuses
    // that name, so exactly two files remain.
    QCOMPARE(folderEntries(folder), QStringList({"clip.mp4", "clip_1.mp4"}));
}

// The work folder name holds a quote, a space, brackets, a semicolon, a comma and a colon, all of
// which the filter strings must escape.
void TestWatermarkJob::hostileNames()
{
    // Hostile names for the sources and for the work folder that the filters name.
    const QString folder = m_dir.filePath(QStringLiteral("w o'rk [1];a,b:c"));
    QVERIFY(QDir().mkpath(folder));
    refreshToolCopies(appDir(), folder);
    const QString out = m_dir.filePath(QStringLiteral("out_hostile"));
    QVERIFY(QDir().mkpath(out));
    const QStringList names = hostileFileNames();
    for (const QString &name : names) {
        const QString source = m_dir.filePath(name + QStringLiteral(".mp4"));
        QVERIFY(QFile::copy(m_black, source));
        WatermarkOptions o = options(out);
        o.workDir = folder;
        o.addPicture = true;
        o.picture1 = m_red;
        // The text pass (the subtitle file in that folder, the name as text) once.
        o.addText = name == names.first();
        o.textFrom = 1;
        JobRunner runner(folder, {});
        runner.setProtectedInputs({source});
        runner.beginJob();
        runner.beginRow();
        const RowStatus status = runWatermarkRow(runner, mediaRow(source, 1, 320, 240), o, work());
        QVERIFY2(status.state == RowState::Ok, qPrintable(name + ": " + status.detail));
        QVERIFY2(QFileInfo::exists(QDir(out).filePath(name + ".mp4")), qPrintable(name));
    }
    // Every hostile name produced its own output.
    QCOMPARE(folderEntries(out).size(), hostileFileNames().size());
}

// Each row gives both the work folder and the output folder this name.
void TestWatermarkJob::percentInWorkFolder_data()
{
    // Work folders whose names the picture reader would take as a numbered
    // sequence ("%d", "%03d"), or whose "%" it would unescape.
    QTest::addColumn<QString>("workName");
    QTest::newRow("%d") << "work%d";
    QTest::newRow("%03d") << "work %03d";
    QTest::newRow("%%") << "100%%";
    QTest::newRow("% and %x") << "50% %x";
}

// Both passes run with a work folder and a picture path that both contain "%" sequences. The frame
// checks match pictureAtItsPlace, plus text at the bottom.
void TestWatermarkJob::percentInWorkFolder()
{
    QFETCH(QString, workName);
    const QString folder = m_dir.filePath(QStringLiteral("pct/") + workName);
    QVERIFY(QDir().mkpath(folder));
    refreshToolCopies(appDir(), folder);
    const QString out = m_dir.filePath(QStringLiteral("pct_out/") + workName);
    QVERIFY(QDir().mkpath(out));
    // The picture the user chose lies in that folder as well.
    const QString picture = folder + QStringLiteral("/red %d.png");
    // QFile::copy does not replace an existing file, so an earlier copy is removed first.
    QFile::remove(picture);
    QVERIFY(QFile::copy(m_red, picture));
    WatermarkOptions o = options(out);
    o.workDir = folder;
    o.addPicture = o.addText = true;
    o.picture1 = picture;
    o.region1 = region(25, 25, 25, 25); // 80,60 80x60
    o.text = QStringLiteral("WWWW");
    JobRunner runner(folder, {});
    // The source here is m_black itself, so it is the protected input.
    runner.setProtectedInputs({m_black});
    runner.beginJob();
    runner.beginRow();
    const RowStatus status = runWatermarkRow(runner, mediaRow(m_black, 1, 320, 240), o, work());
    QVERIFY2(status.state == RowState::Ok, qPrintable(statusCellText(status) + u' ' + status.detail));
    const QString made = QDir(out).filePath(QStringLiteral("black.mp4"));
    const QImage frame = frameOf(made, m_dir.path());
    QCOMPARE(frame.size(), QSize(320, 240));
    QVERIFY(near(frame.pixelColor(120, 90), QColor(255, 0, 0)));
    QVERIFY(near(frame.pixelColor(60, 40), Qt::black));
    QVERIFY2(brightPixels(frame, QRect(0, 140, 320, 100)) > 500, "no text at the bottom");
    QCOMPARE(folderEntries(out), QStringList{QStringLiteral("black.mp4")});
}

// Runs every slot in declaration order under a non-GUI application object. The moc include
// supplies the Q_OBJECT code for the class defined in this .cpp.
QTEST_GUILESS_MAIN(TestWatermarkJob)
#include "test_watermark_job.moc"
