/*
 * Checks the convert job in two layers. First, convertSteps and convertOutputPath build command
 * lines, output names and step details from options and a row. Then steps are run through the
 * media tool, and their outputs are probed and decoded. initTestCase makes the shared sources once
 * in m_dir, and each test writes into its own subfolder. Single steps run with test::runJobStep in
 * m_work; whole rows run through a JobRunner after refreshToolCopies, beginJob and beginRow, with
 * runConvertRow given a probed row. decode and picturePsnr call the tool directly to measure what
 * an output really holds.
 */
#include "job_runner/jobs/convert_job.h"
#include "job_runner/jobs/output_types.h"
#include "platform/file_times.h"
#include "job_fixture.h"
#include "job_runner/job_runner.h"
#include "job_runner/row_status.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "job_runner/tool_failure.h"
#include "picture_checks.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Registered so ConvertOptions, and ConvertCase below, can be QTest data columns.
Q_DECLARE_METATYPE(vtr::ConvertOptions)
namespace {
// A row of a table, with what the job would have probed of its source.
struct ConvertCase {
    // media is the table's row and facts is what probing the source would have found; planFor
    // passes both to convertSteps.
    vtr::MediaRow media;
    vtr::ConvertFacts facts;
};
} // namespace
Q_DECLARE_METATYPE(ConvertCase)

using namespace vtr;

namespace {

// The spaces are kept as the compress field gives them. The command text shows them verbatim,
// while arguments() splits them into whole tokens such as "-crf:v" and "22".
const QString kCompress = QStringLiteral("   -c:v libx264 -profile:v high -preset fast -crf:v   22 ");

// A row of an everyday source: its sound is AAC.
ConvertCase rowFor(const QString &inputPath, int width = 64, int height = 48)
{
    // Only the sound format is set and other facts keep their defaults, so the pitch rows build
    // their filter for 44100 Hz until audioSampleRate is set.
    ConvertFacts facts;
    facts.audioFormat = QStringLiteral("AAC");
    return {test::mediaRow(inputPath, 0, width, height), facts};
}

StepPlan planFor(const ConvertOptions &options, const ConvertCase &row)
{
    return convertSteps(options, row.media, row.facts);
}

ConvertOptions optionsFor(const QString &outputFolder, const QString &outType = QStringLiteral("*.mp4"))
{
    ConvertOptions o;
    o.outputFolder = outputFolder;
    o.outType = outType;
    return o;
}

QByteArray fileHash(const QString &path)
{
    // Empty when the file cannot be opened; sameTypeNeverOverwritesSource compares the hash from
    // before and after a run.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QString readAll(const QString &path)
{
    QFile f(path);
    // Empty when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What the tool decodes of a media file: its picture (at 25 pictures a
// second) and its sound, each in seconds, and the tool's error lines (a
// stream asked for that the file does not hold is one).
struct Decoded {
    double pictureSeconds = 0;
    double soundSeconds = 0;
    QString errors;
};

Decoded decode(const QString &path, bool picture, bool sound, const QString &folder)
{
    // The picture is scaled to 8×8 gray at 25 per second, 64 bytes a picture, so bytes / 64 / 25
    // give seconds. Sound is mono 16-bit at 8000 Hz, 16000 bytes a second. A 2 s output gives 3200
    // and 32000 bytes. Mapping a stream the file lacks makes the tool fail.
    const QString pictureFile = folder + QStringLiteral("/picture.raw");
    const QString soundFile = folder + QStringLiteral("/sound.raw");
    QStringList args = {"-nostdin", "-v", "error", "-y", "-i", path};
    if (picture)
        args << QStringList{"-map", "0:v:0", "-vf", "fps=25,scale=8:8,format=gray", "-f", "rawvideo", pictureFile};
    if (sound)
        args << QStringList{"-map", "0:a:0", "-ac", "1", "-ar", "8000", "-f", "s16le", soundFile};
    Decoded d;
    QProcess tool;
    tool.start(test::ffmpegPath(), args);
    // A failed run is marked with its exit code ahead of the tool's error lines, so errors is
    // never empty when the tool failed.
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
        d.errors = QStringLiteral("exit %1: ").arg(tool.exitCode());
    d.errors += QString::fromUtf8(tool.readAllStandardError()).trimmed();
    // A file the tool did not write has size 0, so its seconds come out as 0.
    d.pictureSeconds = QFileInfo(pictureFile).size() / 64.0 / 25.0;
    d.soundSeconds = QFileInfo(soundFile).size() / 16000.0;
    // Both raw files are removed so a later call cannot measure output left over from this one.
    QFile::remove(pictureFile);
    QFile::remove(soundFile);
    return d;
}

// The output picture's mean PSNR against the source's picture, in dB (a
// large number for identical pictures); -1 when the tool measured none. The
// output is scaled to the source's size first.
double picturePsnr(const QString &output, const QString &source)
{
    QProcess tool;
    // scale2ref scales input 0 (the output) to input 1's size before psnr compares them. The
    // picture goes to the null muxer, and the numbers come on standard error.
    tool.start(test::ffmpegPath(), {"-nostdin", "-i", output, "-i", source, "-lavfi",
                                    "[0:v:0][1:v:0]scale2ref[out][ref];[out][ref]psnr", "-f", "null", "-"});
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
        return -1;
    const QRegularExpression average(QStringLiteral("PSNR .* average:(inf|[0-9.]+)"));
    const QRegularExpressionMatch m = average.match(QString::fromUtf8(tool.readAllStandardError()));
    if (!m.hasMatch())
        return -1;
    // An "inf" average (identical pictures) is reported as 1000 dB so it passes any threshold.
    return m.captured(1) == u"inf" ? 1000.0 : m.captured(1).toDouble();
}

} // namespace

// QTest runs the slots in the order declared: the planning tests need no tool, and the later ones
// run it on the sources made in initTestCase.
class TestConvertJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void commandText_data();
    void commandText();
    void argumentsKeepPathsWhole();
    void outputPath_data();
    void outputPath();
    void steps();

    void conversion_data();
    void conversion();
    void compressionFollowsCrf();
    void sourcesAsDevicesWriteThem_data();
    void sourcesAsDevicesWriteThem();
    void everyOfferedTypePlays_data();
    void everyOfferedTypePlays();
    void soundsSomeTypesDoNotHold_data();
    void soundsSomeTypesDoNotHold();
    void typeTheToolCannotWrite();
    void everydaySourcesBecomePlayableH264_data();
    void everydaySourcesBecomePlayableH264();
    void audioExtraction();
    void subtitleExtraction_data();
    void subtitleExtraction();
    void landscapeToPortrait_data();
    void landscapeToPortrait();
    void sameTypeNeverOverwritesSource();
    void dateNameAndDateKeep();
    void hostileNames_data();
    void hostileNames();

private:
    // Private helpers, not slots, so QTest does not run them on their own; the two typed tests
    // call convertedTypePlays with their own data rows.
    void convertedTypePlays();
    QString sourceMadeFromClip(const QString &source, const QStringList &made);

    QTemporaryDir m_dir;
    QString m_clip;     // 64x48, 2 s, with sound
    QString m_portrait; // 48x64
    QString m_subMp4;   // with a mov_text subtitle
    QString m_subMkv;   // with an srt subtitle
    // The folder the tool runs in, both for single steps and for JobRunner.
    QString m_work;
    QString m_oddVp9;    // 171x97 VP9 WebM
    QString m_phoneHevc; // 10-bit HEVC MOV, 160x90 turned upright to 90x160
};

void TestConvertJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString src = m_dir.filePath(QStringLiteral("src"));
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(src));
    QVERIFY(QDir().mkpath(m_work));
    m_clip = test::makeClip(src, QStringLiteral("clip.mp4"));
    QVERIFY(!m_clip.isEmpty());
    test::ClipSpec portrait;
    portrait.width = 48;
    portrait.height = 64;
    m_portrait = test::makeClip(src, QStringLiteral("portrait.mp4"), portrait);
    QVERIFY(!m_portrait.isEmpty());

    const QString srt = m_dir.filePath(QStringLiteral("cues.srt"));
    QFile f(srt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n\r\n2\r\n00:00:01,000 --> 00:00:02,000\r\nWorld\r\n");
    f.close();
    // The srt cues are muxed into copies of the clip with picture and sound copied: MP4 takes them
    // as mov_text, Matroska as srt.
    m_subMp4 = QDir(src).filePath(QStringLiteral("subbed.mp4"));
    m_subMkv = QDir(src).filePath(QStringLiteral("subbed.mkv"));
    QCOMPARE(test::runProgram(test::ffmpegPath(), {"-v", "error", "-y", "-i", m_clip, "-i", srt, "-c", "copy", "-c:s",
                                                   "mov_text", m_subMp4}),
             0);
    QCOMPARE(test::runProgram(test::ffmpegPath(),
                              {"-v", "error", "-y", "-i", m_clip, "-i", srt, "-c", "copy", "-c:s", "srt", m_subMkv}),
             0);
    // Proves the MP4 copy holds the subtitle stream the extraction tests read.
    QCOMPARE(test::mediaFacts(m_subMp4).textStreams, 1);
    m_oddVp9 = test::makeOddVp9(src);
    QVERIFY(!m_oddVp9.isEmpty());
    m_phoneHevc = test::makePhoneHevc(src);
    QVERIFY(!m_phoneHevc.isEmpty());
}

void TestConvertJob::commandText_data()
{
    QTest::addColumn<ConvertOptions>("options");
    QTest::addColumn<ConvertCase>("row");
    QTest::addColumn<QString>("expected");

    // A path with a space: the command text must quote it.
    const QString in = QStringLiteral("/media/in dir/clip.mp4");
    const ConvertCase row = rowFor(in);
    ConvertOptions o;

    o = optionsFor("/out");
    o.extractAudio = true;
    // Audio extraction writes MP3 at -q:a 0 and drops picture and subtitles.
    QTest::newRow("audio") << o << row << R"(-i "/media/in dir/clip.mp4" -y -q:a 0 -f mp3 -vn -sn "/out/clip.mp3")";

    o = optionsFor("/out");
    o.extractSubtitle = true;
    o.subtitleType = "txt";
    // A txt subtitle is copied through the mov2textsub bitstream filter into a raw file; srt and
    // ass are re-encoded with -scodec instead.
    QTest::newRow("subtitle txt")
        << o << row
        << R"(-i "/media/in dir/clip.mp4" -an -vn -bsf:s mov2textsub  -scodec copy -f rawvideo -y "/out/clip.txt")";
    o.subtitleType = "srt";
    QTest::newRow("subtitle srt") << o << row
                                  << R"(-i "/media/in dir/clip.mp4" -an -vn -scodec srt -y "/out/clip.srt")";
    o.subtitleType = "ass";
    QTest::newRow("subtitle ass") << o << row
                                  << R"(-i "/media/in dir/clip.mp4" -an -vn -scodec ass -y "/out/clip.ass")";

    o = optionsFor("/out", "*.mkv");
    o.quality = "5";
    // A chosen quality goes into -q:v; mkv is written with format matroska and the sound is
    // copied.
    QTest::newRow("convert")
        << o << row
        << R"(-i "/media/in dir/clip.mp4" -y -q:v 5 -q:a 0 -c:v libx264 -pix_fmt yuv420p -acodec copy  -f matroska "/out/clip.mkv")";

    o = optionsFor("/out");
    o.compressArgs = kCompress;
    // The compression arguments take the place of the libx264 and pix_fmt options, and -acodec
    // copy moves before them.
    QTest::newRow("compress")
        << o << row
        << R"(-i "/media/in dir/clip.mp4" -y -q:v 0 -q:a 0  -acodec copy    -c:v libx264 -profile:v high -preset fast -crf:v   22  -f mp4 "/out/clip.mp4")";

    o = optionsFor("/out");
    o.pitchLevel = 1;
    // Level 1 resamples at 0.9 of the rate and speeds up by 1.1. Filtered sound cannot be copied,
    // so -acodec becomes aac.
    QTest::newRow("pitch")
        << o << row
        << R"(-i "/media/in dir/clip.mp4" -y -q:v 0 -q:a 0  -af asetrate=44100*0.9,aresample=44100,atempo=1.1  -c:v libx264 -pix_fmt yuv420p -acodec aac  -f mp4 "/out/clip.mp4")";
    o.compressArgs = kCompress;
    QTest::newRow("pitch and compress")
        << o << row
        << R"(-i "/media/in dir/clip.mp4" -y -q:v 0 -q:a 0  -af asetrate=44100*0.9,aresample=44100,atempo=1.1   -acodec aac    -c:v libx264 -profile:v high -preset fast -crf:v   22  -f mp4 "/out/clip.mp4")";

    // The filter is built for the source's own sample rate.
    ConvertCase rate48k = row;
    // With a 48 kHz source and level 5, the filter uses 48000 in both places and the factors 0.5
    // and 2.0.
    rate48k.facts.audioSampleRate = 48000;
    o.compressArgs.clear();
    o.pitchLevel = 5;
    QTest::newRow("pitch at 48 kHz")
        << o << rate48k
        << R"(-i "/media/in dir/clip.mp4" -y -q:v 0 -q:a 0  -af asetrate=48000*0.5,aresample=48000,atempo=2.0  -c:v libx264 -pix_fmt yuv420p -acodec aac  -f mp4 "/out/clip.mp4")";

    o = optionsFor("/out");
    o.pitchLevel = 0;
    // Level 0 adds no filter, so the sound is copied.
    QTest::newRow("pitch off")
        << o << row
        << R"(-i "/media/in dir/clip.mp4" -y -q:v 0 -q:a 0 -c:v libx264 -pix_fmt yuv420p -acodec copy  -f mp4 "/out/clip.mp4")";

    o = optionsFor("/out", "*.avi");
    o.compressOnly = true;
    // Compress only ignores the chosen *.avi and keeps the source's .mov extension and mov format.
    QTest::newRow("compress only keeps extension")
        << o << rowFor("/media/in dir/clip.mov")
        << R"(-i "/media/in dir/clip.mov" -y -q:v 0 -q:a 0 -c:v libx264 -pix_fmt yuv420p -acodec copy  -f mov "/out/clip.mov")";

    o = optionsFor("/out");
    o.landscapeToPortrait = true;
    ConvertCase wide = rowFor(in, 1920, 1080);
    wide.facts.videoBitrate = 2500;
    // 1920×1080 is padded to 1920×2560 (3:4, 1920 × 4 / 3) and centred at y = (2560 − 1080) / 2 =
    // 740, then sized to 720×960. The probed bitrate 2500 becomes -b:v 2500k, and the pad colour
    // is FF00FF while padColor is unset.
    QTest::newRow("portrait 1920x1080 to 720x960")
        << o << wide
        << R"(-i "/media/in dir/clip.mp4" -vf )" + h264PictureFilter()
               + R"(,pad=1920:2560:0:740:FF00FF -s 720:960 -y -q:v 0 -q:a 0 -acodec copy -b:v 2500k -f mp4 "/out/clip.mp4")";

    o.portrait720x960 = false;
    o.padColor = "0A00FF";
    // Without 720×960 no -s is added. The odd width 1279 becomes 1278, giving a height of 1278 × 4
    // / 3 = 1704 and y = (1704 − 720) / 2 = 492. An unknown bitrate is written as 0k.
    QTest::newRow("portrait 1279x720 made even, odd height raised")
        << o << rowFor(in, 1279, 720)
        << R"(-i "/media/in dir/clip.mp4" -vf )" + h264PictureFilter()
               + R"(,pad=1278:1704:0:492:0A00FF -y -q:v 0 -q:a 0 -acodec copy -b:v 0k -f mp4 "/out/clip.mp4")";
    // A portrait row (1080×1920), or one whose width is unknown, gets the plain conversion with no
    // pad.
    QTest::newRow("portrait row keeps its mode")
        << o << rowFor(in, 1080, 1920)
        << R"(-i "/media/in dir/clip.mp4" -y -q:v 0 -q:a 0 -c:v libx264 -pix_fmt yuv420p -acodec copy  -f mp4 "/out/clip.mp4")";
    QTest::newRow("width unknown")
        << o << rowFor(in, 0, 48)
        << R"(-i "/media/in dir/clip.mp4" -y -q:v 0 -q:a 0 -c:v libx264 -pix_fmt yuv420p -acodec copy  -f mp4 "/out/clip.mp4")";

    o = optionsFor("/out");
    o.extractAudio = true;
    o.landscapeToPortrait = true;
    // Sound has no picture to pad: the extraction runs as it is.
    QTest::newRow("audio and portrait: no pad")
        << o << rowFor(in, 1920, 1080) << R"(-i "/media/in dir/clip.mp4" -y -q:a 0 -f mp3 -vn -sn "/out/clip.mp3")";
}

void TestConvertJob::commandText()
{
    QFETCH(ConvertOptions, options);
    QFETCH(ConvertCase, row);
    QFETCH(QString, expected);
    const StepPlan plan = planFor(options, row);
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    QCOMPARE(plan.steps.size(), 1);
    // withH264PictureWhereEncoded adjusts the expected text where libx264 is used before it is
    // compared.
    QCOMPARE(plan.steps.first().commands.first().text(), test::withH264PictureWhereEncoded(expected));
    // The step names only the source as its input and exactly one output.
    QCOMPARE(plan.steps.first().commands.first().inputs(), QStringList{row.media.inputPath()});
    QCOMPARE(plan.steps.first().commands.first().outputs().size(), 1);
}

void TestConvertJob::argumentsKeepPathsWhole()
{
    // Quotes, a semicolon, $, brackets, a comma, %d, a colon and a word like "-y" must each stay
    // inside one argument, since the tool gets an argument list and no shell.
    const QString in = QStringLiteral(R"(/m/-x' "y" ;$HOME [1],%d:中 -y.mp4)");
    const QString outFolder = QStringLiteral(R"(/o u t/"a" 'b')");
    ConvertOptions o = optionsFor(outFolder, "*.mkv");
    const ConvertCase row = rowFor(in);
    QStringList args = planFor(o, row).steps.first().commands.first().arguments();
    const QString out = outFolder + "/" + row.media.name + ".mkv";
    // In the argument list the picture filter comes after -f, just before the output, unlike its
    // place in the text.
    QCOMPARE(args, (QStringList{"-i", in, "-y", "-q:v", "0", "-q:a", "0", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                "-acodec", "copy", "-f", "matroska", "-vf", h264PictureFilter(), out}));

    o.pitchLevel = 1;
    o.compressArgs = kCompress;
    // With pitch and compression, kCompress's extra spaces vanish: each option and each value
    // becomes its own argument.
    args = planFor(o, row).steps.first().commands.first().arguments();
    QCOMPARE(args, (QStringList{"-i",
                                in,
                                "-y",
                                "-q:v",
                                "0",
                                "-q:a",
                                "0",
                                "-af",
                                "asetrate=44100*0.9,aresample=44100,atempo=1.1",
                                "-acodec",
                                "aac",
                                "-c:v",
                                "libx264",
                                "-profile:v",
                                "high",
                                "-preset",
                                "fast",
                                "-crf:v",
                                "22",
                                "-f",
                                "matroska",
                                "-vf",
                                h264PictureFilter(),
                                out}));
}

void TestConvertJob::outputPath_data()
{
    QTest::addColumn<ConvertOptions>("options");
    QTest::addColumn<ConvertCase>("row");
    QTest::addColumn<QString>("expected");

    const ConvertCase row = rowFor("/m/clip.mp4");
    ConvertOptions o = optionsFor("/out", "*.avi");
    // The type comes from the chosen *.avi, and a trailing slash on the folder is not doubled.
    QTest::newRow("type from the list") << o << row << "/out/clip.avi";
    o.outputFolder = "/out/";
    QTest::newRow("folder with trailing slash") << o << row << "/out/clip.avi";

    o = optionsFor("/m");
    o.compressOnly = true;
    // The source's own path is avoided with _1. A protected path, such as another source of the
    // run, is skipped too, giving _2, or clip_1.mkv when clip.mkv is a source.
    QTest::newRow("same file gets a new name") << o << row << "/m/clip_1.mp4";
    o.protectedPaths = QStringList{"/m/clip_1.mp4"};
    QTest::newRow("and never another source") << o << row << "/m/clip_2.mp4";

    o = optionsFor("/m", "*.mkv");
    o.protectedPaths = QStringList{"/m/clip.mp4", "/m/clip.mkv"};
    QTest::newRow("another source of the run") << o << row << "/m/clip_1.mkv";

    o = optionsFor("/out", "*.mkv");
    o.nameAfterSourceDate = true;
    ConvertCase dated = row;
    dated.facts.sourceModified = QDateTime(QDate(2021, 7, 26), QTime(14, 30, 5));
    // The name is the source's modification time as yyyyMMddHHmmss; an unset date keeps the
    // source's name.
    QTest::newRow("date name") << o << dated << "/out/20210726143005.mkv";
    QTest::newRow("date unknown keeps the name") << o << row << "/out/clip.mkv";

    o = optionsFor("/m");
    o.compressOnly = true;
    o.nameAfterSourceDate = true;
    ConvertCase datedSource = rowFor("/m/20210726143005.mp4");
    datedSource.facts.sourceModified = dated.facts.sourceModified;
    // A date name equal to the source's own path still gets _1.
    QTest::newRow("date name equal to the source") << o << datedSource << "/m/20210726143005_1.mp4";

    o = optionsFor("/out");
    o.extractSubtitle = true;
    o.subtitleType = "ass";
    // Only the last suffix is replaced: a.b.mkv gives a.b.ass.
    QTest::newRow("subtitle") << o << rowFor("/m/a.b.mkv") << "/out/a.b.ass";
}

void TestConvertJob::outputPath()
{
    QFETCH(ConvertOptions, options);
    QFETCH(ConvertCase, row);
    QFETCH(QString, expected);
    QCOMPARE(convertOutputPath(options, row.media, row.facts), expected);
}

void TestConvertJob::steps()
{
    ConvertOptions o = optionsFor("/out");
    ConvertCase row = rowFor("/m/clip.mp4", 64, 48);

    JobStep step = planFor(o, row).steps.first();
    QCOMPARE(step.stage, QStringLiteral("转换/压缩/提取中..."));
    QCOMPARE(step.doneText, QStringLiteral("转换/压缩/提取OK！"));
    // A conversion counts sizes in Mb and a subtitle extraction in Kb; keepSourceDate adds one
    // post action copying from the source to the main output.
    QCOMPARE(step.sizeUnit, SizeUnit::Mb);
    QVERIFY(step.postActions.isEmpty());
    QCOMPARE(step.toolName, QStringLiteral("VtrMediaTool.exe"));

    o.extractSubtitle = true;
    o.keepSourceDate = true;
    step = planFor(o, row).steps.first();
    QCOMPARE(step.sizeUnit, SizeUnit::Kb);
    QCOMPARE(step.postActions.size(), 1);
    QCOMPARE(step.postActions.first().from, row.media.inputPath());
    QCOMPARE(step.postActions.first().to, mainOutput(step));

    // A bitrate is needed only to pad a landscape picture into portrait: not for an extraction,
    // nor for a 48×64 or a 48×48 picture.
    QVERIFY(!convertNeedsBitrate(o, row.media));
    o.landscapeToPortrait = true;
    QVERIFY(!convertNeedsBitrate(o, row.media)); // an extraction writes no picture to pad
    o.extractSubtitle = false;
    QVERIFY(convertNeedsBitrate(o, row.media));
    QVERIFY(!convertNeedsBitrate(o, rowFor("/m/clip.mp4", 48, 64).media));
    QVERIFY(!convertNeedsBitrate(o, rowFor("/m/clip.mp4", 48, 48).media));

    // The sample rate is needed only when a pitch level is set.
    QVERIFY(!convertNeedsSampleRate(o));
    ConvertOptions pitched = optionsFor("/out");
    pitched.pitchLevel = 2;
    QVERIFY(convertNeedsSampleRate(pitched));

    // Nothing to name the output with: refused before anything runs.
    ConvertOptions untyped = optionsFor("/out", QString());
    // An empty type, or one like "*./../x" that would put a path into the name, is refused.
    // Compress only is accepted because it keeps the source's extension. An empty output folder is
    // refused.
    QVERIFY(!planFor(untyped, row).ok());
    untyped.outType = QStringLiteral("*./../x");
    QVERIFY(!planFor(untyped, row).ok());
    untyped.compressOnly = true;
    QVERIFY(planFor(untyped, row).ok());
    o.outputFolder.clear();
    QVERIFY(!planFor(o, row).ok());
}

void TestConvertJob::conversion_data()
{
    QTest::addColumn<QString>("outType");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<QString>("format");

    // Format names as test::mediaFacts reports them.
    QTest::newRow("mkv") << "*.mkv" << 0 << "Matroska";
    QTest::newRow("avi") << "*.avi" << 0 << "AVI";
    QTest::newRow("mp4 with pitch change") << "*.mp4" << 1 << "MPEG-4";
}

void TestConvertJob::conversion()
{
    QFETCH(QString, outType);
    QFETCH(int, pitch);
    QFETCH(QString, format);
    // Each row writes into conv_<tag>, so the outputs of different rows never meet.
    const QString out = m_dir.filePath(QStringLiteral("conv_%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(out));
    ConvertOptions o = optionsFor(out, outType);
    o.pitchLevel = pitch;
    const JobStep step = planFor(o, rowFor(m_clip)).steps.first();
    const StepOutcome run = test::runJobStep(step, m_work);
    // rowStateFrom maps the step's outcome to a row state; run.detail carries the reason for a
    // failure.
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    const test::MediaFacts facts = test::mediaFacts(mainOutput(step));
    QCOMPARE(facts.format, format);
    QCOMPARE(facts.videoStreams, 1);
    QCOMPARE(facts.audioStreams, 1);
    QVERIFY2(qAbs(facts.duration - 2.0) < 0.25, qPrintable(QString::number(facts.duration)));
}

void TestConvertJob::sourcesAsDevicesWriteThem_data()
{
    // The source (made from the 2 s clip), the output type, whether
    // "压缩视频" is ticked, and what the output holds: its sound's codec (the
    // source's copied where the container takes it, else one it takes) and
    // its picture's format (empty: no picture).
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("outType");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("pixelFormat");
    const QString wav = QStringLiteral("*.wav");
    const QString mp4 = QStringLiteral("*.mp4");
    const QString yuv420p = QStringLiteral("yuv420p");
    // Keeps the picture as it is and writes 16-bit PCM sound, as a camera's MOV holds it.
    const QStringList pcmMov = {"-c:v", "copy", "-c:a", "pcm_s16le"};
    // A WAV holds PCM, whatever the source's sound; a PCM source's own is kept.
    QTest::newRow("MP4 with AAC to WAV") << QString() << QStringList() << wav << false << "pcm_s16le" << QString();
    QTest::newRow("Matroska with AAC to WAV")
        << "aac.mkv" << QStringList{"-c:a", "aac"} << wav << false << "pcm_s16le" << QString();
    QTest::newRow("24-bit WAV to WAV") << "s24.wav" << QStringList{"-c:a", "pcm_s24le"} << wav << false << "pcm_s24le"
                                       << QString();
    // A camera's or screen recorder's PCM: MP4 has no place for it, MOV has.
    QTest::newRow("MOV with PCM to MP4") << "camera.mov" << pcmMov << mp4 << false << "aac" << yuv420p;
    QTest::newRow("MOV with PCM to MOV") << "camera.mov" << pcmMov << QStringLiteral("*.mov") << false << "pcm_s16le"
                                         << yuv420p;
    QTest::newRow("WAV to MP4") << "sound.wav" << QStringList{"-vn", "-c:a", "pcm_s16le"} << mp4 << false << "aac"
                                << QString();
    // Ogg holds no H.264: the compression keeps Ogg's own Theora and Vorbis.
    QTest::newRow("compressed to Ogg") << QString() << QStringList() << QStringLiteral("*.ogg") << true << "vorbis"
                                       << yuv420p;
    // A download's WebM compressed as it is: WebM holds VP9 and Opus only.
    QTest::newRow("WebM compressed") << "vp9.webm" << QStringList{"-c:v", "libvpx-vp9", "-c:a", "libopus"}
                                     << QStringLiteral("*.webm") << true << "opus" << yuv420p;
    // The high profile takes 8-bit 4:2:0 pictures only (phones record 10-bit).
    QTest::newRow("10-bit picture compressed")
        << "10bit.mp4" << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p10le", "-c:a", "copy"} << mp4 << true
        << "aac" << yuv420p;
    QTest::newRow("4:4:4 picture compressed")
        << "444.mp4" << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv444p", "-c:a", "copy"} << mp4 << true << "aac"
        << yuv420p;
}

void TestConvertJob::sourcesAsDevicesWriteThem()
{
    QFETCH(QString, source);
    QFETCH(QStringList, made);
    QFETCH(QString, outType);
    QFETCH(bool, compress);
    QFETCH(QString, codec);
    QFETCH(QString, pixelFormat);
    // An empty source uses the clip itself; the others are made once and then kept in m_dir.
    const QString input = sourceMadeFromClip(source, made);
    QVERIFY(!input.isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("dev_%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(out));
    // The tool copies are refreshed into m_work, and the runner's job and then its row are begun
    // before runConvertRow is called.
    refreshToolCopies(test::appDir(), m_work);
    JobRunner runner(m_work, {});
    runner.beginJob();
    runner.beginRow();
    ConvertOptions o = optionsFor(out, outType);
    o.compressArgs = compressArgs(compress, QStringLiteral("22"));
    const RowStatus status = runConvertRow(runner, test::probedRow(input), o);
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    // The output is named after the input's complete base name plus outType's text after "*"; for
    // example, "*.wav" gives ".wav".
    const QString output = out + u'/' + QFileInfo(input).completeBaseName() + outType.mid(1);
    const test::AudioFacts facts = test::audioFacts(output);
    QCOMPARE(facts.codec, codec);
    QCOMPARE(facts.pixelFormat, pixelFormat);
    if (!pixelFormat.isEmpty()) {
        // The picture as the tool decodes it (a Matroska stream states no length of its own).
        const Decoded picture = decode(output, true, false, out);
        QVERIFY2(picture.errors.isEmpty(), qPrintable(picture.errors));
        QVERIFY2(qAbs(picture.pictureSeconds - 2.0) < 0.15, qPrintable(QString::number(picture.pictureSeconds)));
    }
    // What the tool decodes of it: the source's whole sound (8000 mono 16-bit samples a second).
    const QString decoded = out + QStringLiteral("/decoded.raw");
    QCOMPARE(test::runProgram(test::ffmpegPath(),
                              {"-v", "error", "-y", "-i", output, "-f", "s16le", "-ac", "1", "-ar", "8000", decoded}),
             0);
    // 16000 bytes a second of mono 16-bit 8000 Hz sound, so a 2 s output is about 32000 bytes,
    // accepted within 0.1 s.
    const double seconds = QFileInfo(decoded).size() / 16000.0;
    QVERIFY2(qAbs(seconds - 2.0) < 0.1, qPrintable(QString::number(seconds)));
}

// Every type the convert page offers, from an everyday MP4 with H.264
// pictures and AAC sound.
void TestConvertJob::everyOfferedTypePlays_data()
{
    QTest::addColumn<QString>("source"); // made from the 2 s clip; empty: the clip itself
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("outType");
    // One row per type text the page offers, each made from the 2 s clip.
    for (const QString &type : offeredOutputTypeTexts())
        QTest::addRow("MP4 to %s", qPrintable(type)) << QString() << QStringList() << type;
}

void TestConvertJob::everyOfferedTypePlays()
{
    convertedTypePlays();
}

// Sounds that some containers do not hold as they are: a download's Vorbis,
// the PCM of a WAV and of a camera's MOV.
void TestConvertJob::soundsSomeTypesDoNotHold_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("outType");
    const QStringList vorbis = {"-c:v", "copy", "-c:a", "libvorbis"};
    // Vorbis in Matroska to FLV and MP4, PCM from WAV to AU, W64 and MP4, and PCM in MOV to MPEG
    // and AVI.
    for (const char *type : {"*.flv", "*.mp4"})
        QTest::addRow("Vorbis Matroska to %s", type) << "vorbis.mkv" << vorbis << type;
    const QStringList wav = {"-vn", "-c:a", "pcm_s16le"};
    for (const char *type : {"*.au", "*.w64", "*.mp4"})
        QTest::addRow("WAV to %s", type) << "pcm.wav" << wav << type;
    const QStringList pcmMov = {"-c:v", "copy", "-c:a", "pcm_s16le"};
    for (const char *type : {"*.mpg", "*.avi"})
        QTest::addRow("MOV with PCM to %s", type) << "pcm.mov" << pcmMov << type;
}

void TestConvertJob::soundsSomeTypesDoNotHold()
{
    convertedTypePlays();
}

// A source made once from the 2 s clip with the tool's options (empty name:
// the clip itself); empty when it could not be made.
QString TestConvertJob::sourceMadeFromClip(const QString &source, const QStringList &made)
{
    if (source.isEmpty())
        return m_clip;
    const QString input = m_dir.filePath(source);
    // The source is made only if it does not exist yet, so rows sharing a name (camera.mov) share
    // one file; a nonzero exit gives an empty path.
    if (!QFileInfo::exists(input)
        && test::runProgram(test::ffmpegPath(),
                            QStringList{"-v", "error", "-y", "-i", m_clip} + made + QStringList{input})
               != 0)
        return {};
    return input;
}

// The row is converted as the job converts it and must come out Ok and
// decode without an error to its full length: the picture where its type
// holds pictures, the sound where it holds sound.
void TestConvertJob::convertedTypePlays()
{
    QFETCH(QString, source);
    QFETCH(QStringList, made);
    QFETCH(QString, outType);
    const QString input = sourceMadeFromClip(source, made);
    QVERIFY(!input.isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("types"));
    QVERIFY(QDir().mkpath(out));
    refreshToolCopies(test::appDir(), m_work);
    JobRunner runner(m_work, m_dir.filePath(QStringLiteral("logs")));
    runner.beginJob();
    runner.beginRow();
    const RowStatus status = runConvertRow(runner, test::probedRow(input), optionsFor(out, outType));
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    const QString output = out + u'/' + QFileInfo(input).completeBaseName() + outType.mid(1);
    // outType.mid(2) drops "*." to get the extension the output type table is looked up by.
    const OutputHolds holds = outputTypeFor(outType.mid(2)).holds;
    // pcm.wav holds no picture, so none is asked for even when the type holds one; mapping a
    // missing stream would fail the decode.
    const bool picture = holds != OutputHolds::Sound && source != u"pcm.wav";
    const bool sound = holds != OutputHolds::Picture;
    const Decoded decoded = decode(output, picture, sound, out);
    // The picture is as good as the other types make it: a quality value
    // read on another scale (Theora's 0 is its worst) would blur it.
    const double psnr = picture ? picturePsnr(output, input) : 0;
    // The output is removed before any check can end the test, so the shared types folder keeps no
    // file from this row.
    QFile::remove(output);
    QVERIFY2(decoded.errors.isEmpty(), qPrintable(decoded.errors));
    if (picture) {
        QVERIFY2(qAbs(decoded.pictureSeconds - 2.0) < 0.15, qPrintable(QString::number(decoded.pictureSeconds)));
        // At least 35 dB against the source, with the output scaled to the source's size.
        QVERIFY2(psnr >= 35, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
    }
    if (sound)
        QVERIFY2(qAbs(decoded.soundSeconds - 2.0) < 0.15, qPrintable(QString::number(decoded.soundSeconds)));
}

// A source whose type the tool cannot write, kept by "仅压缩": the row says
// so in the program's words, not in the tool's line with a cut path.
void TestConvertJob::typeTheToolCannotWrite()
{
    const QString folder = m_dir.filePath(QStringLiteral("unwritable"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/out")));
    const QString src = folder + QStringLiteral("/clip.ape");
    // A copy of the MP4 named .ape. Compress only keeps that extension, so the output must be
    // written in a type the tool cannot write.
    QVERIFY(QFile::copy(m_clip, src));
    refreshToolCopies(test::appDir(), m_work);
    JobRunner runner(m_work, m_dir.filePath(QStringLiteral("logs")));
    runner.beginJob();
    runner.beginRow();
    ConvertOptions o = optionsFor(folder + QStringLiteral("/out"));
    o.compressOnly = true;
    const RowStatus status = runConvertRow(runner, test::probedRow(src), o);
    QCOMPARE(status.state, RowState::Failed);
    // failureReason takes the reason part of the detail, which must equal the program's own text
    // for "ape"; the output folder must stay empty.
    QVERIFY2(failureReason(status.detail) == typeUnwritableText(QStringLiteral("ape")), qPrintable(status.detail));
    QCOMPARE(test::folderEntries(folder + QStringLiteral("/out")), QStringList());
}

void TestConvertJob::everydaySourcesBecomePlayableH264_data()
{
    // A download of an odd size and a phone's 10-bit video, converted (or
    // compressed, or padded into portrait) to a type whose pictures are
    // H.264: 8-bit 4:2:0 with even sides, shown as the source was (the
    // portrait at 3:4).
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("outType");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<bool>("portrait");
    // phone picks the rotated 10-bit HEVC MOV; otherwise the 171×97 VP9 WebM is used.
    QTest::newRow("odd VP9 WebM to MP4") << false << "*.mp4" << false << false;
    QTest::newRow("odd VP9 WebM compressed to MKV") << false << "*.mkv" << true << false;
    QTest::newRow("odd VP9 WebM into portrait") << false << "*.mp4" << false << true;
    QTest::newRow("rotated 10-bit HEVC MOV to MP4") << true << "*.mp4" << false << false;
    QTest::newRow("rotated 10-bit HEVC MOV compressed to MOV") << true << "*.mov" << true << false;
}

void TestConvertJob::everydaySourcesBecomePlayableH264()
{
    QFETCH(bool, phone);
    QFETCH(QString, outType);
    QFETCH(bool, compress);
    QFETCH(bool, portrait);
    const QString input = phone ? m_phoneHevc : m_oddVp9;
    const QString out = m_dir.filePath(QStringLiteral("h264_%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(out));
    refreshToolCopies(test::appDir(), m_work);
    JobRunner runner(m_work, {});
    runner.beginJob();
    runner.beginRow();
    ConvertOptions o = optionsFor(out, outType);
    o.compressArgs = compressArgs(compress, QStringLiteral("22"));
    o.landscapeToPortrait = portrait;
    const RowStatus status = runConvertRow(runner, test::probedRow(input), o);
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    const QString output = out + u'/' + QFileInfo(input).completeBaseName() + outType.mid(1);
    // The portrait row must come out 720×960 H.264 in yuv420p and show at 3:4. The other rows are
    // judged by playableH264Problem against the input, where an empty string means no problem.
    if (portrait) {
        const test::PictureShape made = test::pictureShape(output);
        QCOMPARE(made.codec, QStringLiteral("h264"));
        QCOMPARE(made.pixelFormat, QStringLiteral("yuv420p"));
        QCOMPARE(QSize(made.width, made.height), QSize(720, 960));
        // The odd side's lost pixel widens the pixels by a 170th.
        QVERIFY2(qAbs(made.shownAspect - 0.75) < 0.01, qPrintable(QString::number(made.shownAspect)));
    } else {
        const QString problem = test::playableH264Problem(output, input);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void TestConvertJob::compressionFollowsCrf()
{
    const QString out = m_dir.filePath(QStringLiteral("crf"));
    QVERIFY(QDir().mkpath(out));
    qint64 sizes[2] = {0, 0};
    const QString crfs[2] = {QStringLiteral("10"), QStringLiteral("50")};
    // The same clip is compressed at crf 10 and at crf 50; the higher crf must give the smaller
    // file.
    for (int i = 0; i < 2; ++i) {
        ConvertOptions o = optionsFor(out, "*.mkv");
        o.compressArgs = "   -c:v libx264 -profile:v high -preset fast -crf:v   " + crfs[i] + " ";
        JobStep step = planFor(o, rowFor(m_clip)).steps.first();
        const StepOutcome run = test::runJobStep(step, m_work);
        QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
        QVERIFY(qAbs(test::mediaFacts(mainOutput(step)).duration - 2.0) < 0.25);
        sizes[i] = QFileInfo(mainOutput(step)).size();
        // Renamed with its index so the second run, which plans the same output path, writes a new
        // file beside it.
        QFile::rename(mainOutput(step), mainOutput(step) + QString::number(i));
    }
    QVERIFY2(sizes[1] < sizes[0], qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
}

void TestConvertJob::audioExtraction()
{
    const QString out = m_dir.filePath(QStringLiteral("mp3"));
    QVERIFY(QDir().mkpath(out));
    // Landscape to portrait ticked as well changes nothing: sound has no picture to pad.
    for (const bool portrait : {false, true}) {
        ConvertOptions o = optionsFor(out);
        o.extractAudio = true;
        o.landscapeToPortrait = portrait;
        const JobStep step = planFor(o, rowFor(m_clip)).steps.first();
        // Either way the output is clip.mp3 and holds sound only.
        QVERIFY(mainOutput(step).endsWith(QLatin1String("/clip.mp3")));
        const StepOutcome run = test::runJobStep(step, m_work);
        QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
        const test::MediaFacts facts = test::mediaFacts(mainOutput(step));
        QCOMPARE(facts.format, QStringLiteral("MPEG Audio"));
        QCOMPARE(facts.videoStreams, 0);
        QCOMPARE(facts.audioStreams, 1);
        QVERIFY(qAbs(facts.duration - 2.0) < 0.25);
    }
}

void TestConvertJob::subtitleExtraction_data()
{
    QTest::addColumn<QString>("source"); // "mp4", "mkv" or "none"
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("mustHold");

    QTest::newRow("mov_text to srt") << "mp4"
                                     << "srt"
                                     << "00:00:01,000 --> 00:00:02,000";
    QTest::newRow("mov_text to ass") << "mp4"
                                     << "ass"
                                     << "Dialogue:";
    QTest::newRow("mov_text to txt") << "mp4"
                                     << "txt"
                                     << "World";
    QTest::newRow("srt to srt") << "mkv"
                                << "srt"
                                << "Hello";
    // An empty mustHold marks the row whose extraction must fail.
    QTest::newRow("no subtitle stream") << "none"
                                        << "srt"
                                        << "";
}

void TestConvertJob::subtitleExtraction()
{
    QFETCH(QString, source);
    QFETCH(QString, type);
    QFETCH(QString, mustHold);
    const QString out = m_dir.filePath(QStringLiteral("sub_%1_%2").arg(source, type));
    QVERIFY(QDir().mkpath(out));
    ConvertOptions o = optionsFor(out);
    o.extractSubtitle = true;
    o.subtitleType = type;
    // "none" takes the plain clip, which holds no subtitle stream.
    const QString in = source == u"mp4" ? m_subMp4 : source == u"mkv" ? m_subMkv : m_clip;
    const JobStep step = planFor(o, rowFor(in)).steps.first();
    // The output's extension is the chosen subtitle type.
    QVERIFY(mainOutput(step).endsWith(u'.' + type));
    const StepOutcome run = test::runJobStep(step, m_work);
    if (mustHold.isEmpty()) {
        // Nothing to extract: the tool says so and leaves no file.
        QCOMPARE(rowStateFrom(run), RowState::Failed);
        QVERIFY(!QFileInfo::exists(mainOutput(step)));
        return;
    }
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    const QString text = readAll(mainOutput(step));
    QVERIFY2(text.contains(mustHold), qPrintable(text));
}

void TestConvertJob::landscapeToPortrait_data()
{
    QTest::addColumn<bool>("to720x960");
    QTest::addColumn<bool>("portraitSource");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // 64×48 padded to 3:4 and then sized to 720×960.
    QTest::newRow("64x48 to 720x960") << true << false << 0 << 720 << 960;
    // Without 720×960 the pad keeps the width: 64 × 4 / 3 = 85.3, written as the even 86. A
    // bitrate of 200 is given for the padded picture.
    QTest::newRow("64x48 padded to 64x86") << false << false << 200 << 64 << 86;
    // A portrait source is converted as is and keeps its 48×64.
    QTest::newRow("portrait source converted as is") << true << true << 0 << 48 << 64;
}

void TestConvertJob::landscapeToPortrait()
{
    QFETCH(bool, to720x960);
    QFETCH(bool, portraitSource);
    QFETCH(int, bitrate);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString out = m_dir.filePath(QStringLiteral("portrait_%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(out));
    ConvertOptions o = optionsFor(out);
    o.landscapeToPortrait = true;
    o.portrait720x960 = to720x960;
    ConvertCase row = portraitSource ? rowFor(m_portrait, 48, 64) : rowFor(m_clip, 64, 48);
    row.facts.videoBitrate = bitrate;
    const JobStep step = planFor(o, row).steps.first();
    const StepOutcome run = test::runJobStep(step, m_work);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    const test::MediaFacts facts = test::mediaFacts(mainOutput(step));
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    QCOMPARE(facts.audioStreams, 1);
    QVERIFY(qAbs(facts.duration - 2.0) < 0.25);
}

void TestConvertJob::sameTypeNeverOverwritesSource()
{
    const QString folder = m_dir.filePath(QStringLiteral("same"));
    QVERIFY(QDir().mkpath(folder));
    const QString src = folder + QStringLiteral("/clip.mp4");
    QVERIFY(QFile::copy(m_clip, src));
    const QByteArray before = fileHash(src);

    ConvertOptions o = optionsFor(folder);
    o.compressOnly = true;
    o.compressArgs = kCompress;
    const JobStep step = planFor(o, rowFor(src)).steps.first();
    // Compress only into the source's own folder with the same type names the output clip_1.mp4;
    // the source's hash must not change.
    QCOMPARE(mainOutput(step), folder + QStringLiteral("/clip_1.mp4"));
    const StepOutcome run = test::runJobStep(step, m_work);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    QCOMPARE(fileHash(src), before);
    QVERIFY(qAbs(test::mediaFacts(mainOutput(step)).duration - 2.0) < 0.25);
}

void TestConvertJob::dateNameAndDateKeep()
{
    const QString folder = m_dir.filePath(QStringLiteral("dated_src"));
    const QString out = m_dir.filePath(QStringLiteral("dated_out"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(out));
    const QString src = folder + QStringLiteral("/holiday.mp4");
    QVERIFY(QFile::copy(m_clip, src));
    const QDateTime when(QDate(2021, 7, 26), QTime(14, 30, 5));
    // The source's modified time is set so the date name is known in advance.
    QVERIFY(platform::setFileTimes(src, when));

    ConvertOptions o = optionsFor(out, "*.mkv");
    o.nameAfterSourceDate = true;
    ConvertCase row = rowFor(src);
    row.facts.sourceModified = QFileInfo(src).lastModified();
    JobStep step = planFor(o, row).steps.first();
    QCOMPARE(mainOutput(step), out + QStringLiteral("/20210726143005.mkv"));
    // Naming after the date alone adds no post action.
    QVERIFY(step.postActions.isEmpty());
    StepOutcome run = test::runJobStep(step, m_work);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    QCOMPARE(test::folderEntries(out), QStringList{"20210726143005.mkv"});

    o.nameAfterSourceDate = false;
    o.keepSourceDate = true;
    step = planFor(o, row).steps.first();
    QCOMPARE(mainOutput(step), out + QStringLiteral("/holiday.mkv"));
    run = test::runJobStep(step, m_work);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    // The date is copied after the run, from the source onto the file just made.
    QCOMPARE(step.postActions.size(), 1);
    QCOMPARE(step.postActions.first().kind, PostAction::Kind::CopyFileDate);
    QCOMPARE(step.postActions.first().from, src);
    QCOMPARE(step.postActions.first().to, mainOutput(step));
    // After runJobStep, the output's modified time must equal the one set on the source.
    QCOMPARE(QFileInfo(mainOutput(step)).lastModified(), when);
}

void TestConvertJob::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : test::hostileFileNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestConvertJob::hostileNames()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder names also hold quotes, $, ;, brackets and %, so the paths around the file name
    // are tested too.
    const QString srcFolder = dir.filePath(QStringLiteral("in ' $x;"));
    const QString out = dir.filePath(QStringLiteral("out \" [o] %%"));
    QVERIFY(QDir().mkpath(srcFolder));
    QVERIFY(QDir().mkpath(out));
    const QString src = srcFolder + u'/' + name + QStringLiteral(".mp4");
    QVERIFY(QFile::copy(m_clip, src));

    const JobStep step = planFor(optionsFor(out, "*.mkv"), rowFor(src)).steps.first();
    QCOMPARE(mainOutput(step), out + u'/' + name + QStringLiteral(".mkv"));
    const StepOutcome run = test::runJobStep(step, m_work);
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    QCOMPARE(test::folderEntries(out), QStringList{name + QStringLiteral(".mkv")});
    QCOMPARE(test::folderEntries(srcFolder), QStringList{name + QStringLiteral(".mp4")});
    // The temporary folder holds only the two folders, so nothing was written beside them.
    QCOMPARE(test::folderEntries(dir.path()).size(), 2);
    QVERIFY(qAbs(test::mediaFacts(mainOutput(step)).duration - 2.0) < 0.25);
}

QTEST_GUILESS_MAIN(TestConvertJob)
#include "test_convert_job.moc"
