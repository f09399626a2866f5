/*
 * Runs SpecialMergeJob end to end against the real media tool and checks what it writes. Each test
 * builds small clips of one colour and one tone, gives the job a FakeHost that records every cell,
 * panel, progress value and dialog answer, then asks the tool about the output: averaged frame
 * colours, a zero-crossing tone estimate, the decoded sound length and decode errors. The helper
 * run() fills an empty output folder, pins free space at 1 TiB and installs an optional random
 * source and file probe before calling job.run(). initTestCase makes the shared clips once, and
 * init gives each test function its own output folder. The temp folder m_temp is shared by all
 * jobs and is checked empty after them.
 */
#include "job_runner/job_runner.h"
#include "job_runner/tool_check.h"
#include "special_merge/merge_options.h"
#include "special_merge/special_merge_job.h"
#include "picture_checks.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace vtr;

namespace {

// The main window as the job sees it, with the answers of its dialogs.
class FakeHost : public MergeHost {
public:
    // rows() returns this list by value on every call, so tests set it fully before running the
    // job.
    QList<MediaRow> rowList;
    // Holds the last row passed to selectRow; currentRow() reports it back to the job.
    int current = 0;
    bool batchOn = true;
    QString outDir;
    // The folder that chooseOutputFolder switches outDir to. diskGuard sets it to a subfolder so
    // the free-space probe shows the switch.
    QString changedOutDir;
    // Only the last text per row survives here, because a later write to the same row overwrites
    // it. Tests that need the full sequence of texts read cellTexts.
    QMap<int, QString> cells;
    QStringList cellTexts; // every text written into a cell, in order
    QStringList panels;
    QList<int> progress;
    // Each (tail, index) pair the job reports through selectClip, in call order;
    // randomAdAfterWithLimit reads the last one.
    QList<QPair<bool, int>> clipChoices;
    QStringList lowSpaceMessages;
    // Returned by every askLowSpace call, so each warning in a run gets the same answer.
    LowSpaceAnswer lowSpaceAnswer = LowSpaceAnswer::Cancel;
    QStringList opened;
    int stopAfterRows = -1; // the stop button is hidden once this many rows were selected
    // Counts selectRow calls; stopRequested compares this count with stopAfterRows.
    int selected = 0;
    // Runs after each selection, which lets a test sample files at the moment a row begins.
    std::function<void()> onSelectRow;

    QList<MediaRow> rows() const override { return rowList; }
    int currentRow() const override { return current; }
    bool batch() const override { return batchOn; }
    QString outputFolder() const override { return outDir; }
    void chooseOutputFolder() override { outDir = changedOutDir; }
    void selectRow(int row) override
    {
        // The current row is stored before the hook runs, so a hook that calls currentRow()
        // already sees the new row.
        current = row;
        ++selected;
        if (onSelectRow)
            onSelectRow();
    }
    void setStatusCell(int row, const QString &text, const QString &) override
    {
        cells[row] = text;
        cellTexts += text;
    }
    void setStatusPanel(const QString &text) override { panels += text; }
    void setProgress(int percent) override { progress += percent; }
    // With the default -1 the job is never stopped. With stopAfterRows 1 this is false before any
    // row is selected and true from the first selectRow onward.
    bool stopRequested() const override { return stopAfterRows >= 0 && selected >= stopAfterRows; }
    void selectClip(bool tail, int index) override { clipChoices += {tail, index}; }
    // Every message is kept, so a test can count the warnings and compare their text.
    LowSpaceAnswer askLowSpace(const QString &message) override
    {
        lowSpaceMessages += message;
        return lowSpaceAnswer;
    }
    void openFolder(const QString &folder) override { opened += folder; }
};

// Builds a row from a path. completeBaseName keeps everything before the last dot, so "a.b.mp4"
// gives name "a.b" and extension "mp4". The length of 2 s matches the main clip, and tests with
// other lengths overwrite it.
MediaRow rowOf(const QString &path)
{
    // The folder is stored as an absolute path, so relative paths still give a full folder.
    const QFileInfo info(path);
    MediaRow r;
    r.name = info.completeBaseName();
    r.extension = info.suffix();
    r.folder = info.absolutePath();
    r.duration = 2;
    return r;
}

// Runs the tool synchronously for up to 60 s and returns its standard output whatever the exit
// status. A failing call gives empty or short output, which the callers treat as no result.
// Standard error is read only when errors is given.
QByteArray toolOutput(const QStringList &args, QByteArray *errors = nullptr)
{
    QProcess p;
    p.start(test::ffmpegPath(), args);
    p.waitForFinished(60000);
    if (errors)
        *errors = p.readAllStandardError();
    return p.readAllStandardOutput();
}

// The colour of the frame at a time, as one averaged pixel.
QColor frameColor(const QString &path, double seconds)
{
    // -ss before -i seeks in the input. scale=1:1 averages the whole frame into one pixel, and
    // rgb24 raw output gives exactly three bytes for it.
    const QByteArray rgb = toolOutput({"-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1",
                                       "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // Fewer than three bytes means no frame was decoded at that time, for example past the end.
    // The default QColor is invalid, and colorName then gives "none".
    if (rgb.size() < 3)
        return {};
    // The casts to uchar matter because char may be signed: a byte of 200 would otherwise read as
    // -56.
    return QColor(static_cast<uchar>(rgb[0]), static_cast<uchar>(rgb[1]), static_cast<uchar>(rgb[2]));
}

// The colour of an area (x, y, width, height) of the frame at a time, averaged.
QColor areaColor(const QString &path, double seconds, const QRect &area)
{
    // For QRect(0, 0, 48, 24) this builds "crop=48:24:0:0,scale=1:1", which crops first and then
    // averages only that area.
    const QString crop =
        QStringLiteral("crop=%1:%2:%3:%4,scale=1:1").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    const QByteArray rgb = toolOutput({"-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1",
                                       "-vf", crop, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (rgb.size() < 3)
        return {};
    return QColor(static_cast<uchar>(rgb[0]), static_cast<uchar>(rgb[1]), static_cast<uchar>(rgb[2]));
}

// Which of the test colours a frame shows.
QString colorName(const QColor &c)
{
    // The order of the checks matters. Yellow has a high red as well, so it is tested before red:
    // (220, 220, 30) stops at yellow, while (220, 40, 40) reaches red. The margins are wide, so a
    // colour that drifted in encoding still matches.
    if (!c.isValid())
        return QStringLiteral("none");
    const int r = c.red(), g = c.green(), b = c.blue();
    if (r > 150 && g > 150 && b < 100)
        return QStringLiteral("yellow");
    if (r > 150 && g < 100 && b < 100)
        return QStringLiteral("red");
    if (b > 150 && r < 100 && g < 100)
        return QStringLiteral("blue");
    if (g > 100 && r < 100 && b < 100)
        return QStringLiteral("green");
    // Black is tested last but one, so only a frame dark in all three channels counts as black;
    // anything unmatched is "other".
    if (r < 30 && g < 30 && b < 30)
        return QStringLiteral("black");
    return QStringLiteral("other");
}

// The main frequency of the sound around a time, from its zero crossings.
double toneAt(const QString &path, double seconds)
{
    // Decoded from the start and cut after: a seek into MP3 begins with silence.
    const QByteArray pcm = toolOutput({"-v", "error", "-i", path, "-ss", QString::number(seconds), "-t", "0.2", "-map",
                                       "0:a:0", "-ac", "1", "-ar", "16000", "-f", "s16le", "-"});
    // s16le uses two bytes per sample, so 0.2 s at 16000 Hz gives up to 3200 samples.
    const int n = pcm.size() / 2;
    // Below 100 samples (about 6 ms) there is too little to count, and the result is 0, as for a
    // file without sound.
    if (n < 100)
        return 0;
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    int crossings = 0;
    // Counts sign changes between neighbouring samples. Silence never goes below zero, so it gives
    // no crossings and a tone of exactly 0.
    for (int i = 1; i < n; ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    // A tone crosses zero twice per cycle. For example, 440 Hz over 3200 samples gives 176
    // crossings: 176 / 2 / 0.2 s = 440.
    return crossings / 2.0 / (n / 16000.0);
}

bool near(double tone, double expected)
{
    // Accepts 15% either side: 1000 passes from 850 to 1150, which keeps the test tones of 440,
    // 1000, 1500 and 2000 Hz well apart.
    return std::abs(tone - expected) < expected * 0.15;
}

// Seconds of the first sound stream, decoded (0 without sound).
double soundSeconds(const QString &path)
{
    // Without a sound stream, -map 0:a:0 fails, no bytes come back and the result is 0.
    const QByteArray pcm =
        toolOutput({"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", "16000", "-f", "s16le", "-"});
    // Bytes / 2 gives samples, and samples / 16000 gives seconds. For example, 96000 bytes give
    // 48000 samples, which is 3 s.
    return pcm.size() / 2 / 16000.0;
}

// A status cell of a running or finished merge step: the text, the size and
// the labelled elapsed time ("合并Ok！0.05Mb；已耗时：0:00:00").
bool isTimedCell(const QString &cell, const QString &head)
{
    // After the head comes the size in Mb with optional decimals, the full-width semicolon, the
    // elapsed-time label, and h:mm:ss time.
    static const QRegularExpression tail(QStringLiteral("^\\d+(\\.\\d+)?Mb；已耗时：\\d+:\\d\\d:\\d\\d$"));
    // The head is stripped with mid() and the rest must match from start to end, so extra text
    // anywhere fails the check.
    return cell.startsWith(head) && tail.match(cell.mid(head.size())).hasMatch();
}

// A step's running cell: its size only once the step's output has appeared
// at a poll, which a quick step may never show.
bool isRunningCell(const QString &cell, const QString &head)
{
    // The same pattern as isTimedCell, except that the size group is optional, so
    // "head；label0:00:01" also matches.
    static const QRegularExpression tail(QStringLiteral("^(\\d+(\\.\\d+)?Mb)?；已耗时：\\d+:\\d\\d:\\d\\d$"));
    return cell.startsWith(head) && tail.match(cell.mid(head.size())).hasMatch();
}

// Decoding the whole file shows no error.
QByteArray decodeErrors(const QString &path)
{
    // Decodes the whole file into the null muxer. With -v error, standard error carries only
    // errors, so an empty result means a clean decode.
    QByteArray errors;
    toolOutput({"-v", "error", "-i", path, "-f", "null", "-"}, &errors);
    return errors;
}

} // namespace

// Each slot tests one behaviour. A slot ending in _data feeds rows to the slot of the same name
// without it.
class TestSpecialMergeJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void fixedAdInsideWithOtherRateAndSize();
    void silentMainKeepsAdSound_data();
    void silentMainKeepsAdSound();
    void cyclicAdsBefore();
    void adOfAnotherShapeIsNotStretched_data();
    void adOfAnotherShapeIsNotStretched();
    void randomAdAfterWithLimit();
    void pairEveryAdPasses();
    void fixedHeadTailReusesSegments();
    void oneAdEncodedOnceAndEachFileReadOnce();
    void filesReadWhileTheEventLoopTurns();
    void randomHeadTail();
    void mainVideosAsDevicesWriteThem_data();
    void mainVideosAsDevicesWriteThem();
    void audioReplacesSoundOfVideo();
    void audioMixedIntoSurroundVideo();
    void sameNameAudio();
    void audioJoinedInside_data();
    void audioJoinedInside();
    void audioMixedIntoAudio();
    void audioHeadTail();
    void failingRowsAndMissingClips();
    void cutOffFilesAreNotMerged_data();
    void cutOffFilesAreNotMerged();
    void shortOutputsFailTheRow_data();
    void shortOutputsFailTheRow();
    void diskGuard_data();
    void diskGuard();
    void stopBetweenRows();
    void hostileNames();

private:
    // A copy of the options is moved into the job. The random source and the probe are installed
    // only when given, so an empty function leaves the job's own.
    MergeRunResult run(FakeHost &host, SpecialMergeOptions o, MergeAnswers a = {}, std::function<double()> random = {},
                       SpecialMergeJob::FileProbe probe = {});
    SpecialMergeOptions options(MergeMode mode, const QStringList &heads, const QStringList &ends = {});
    // The defaults give the main clip's shape: 64x48 at 25 fps with mono sound.
    QString clip(const QString &name, const QString &color, double seconds, int tone, int channels = 1, int width = 64,
                 int height = 48, int rate = 25);
    QString audio(const QString &name, double seconds, int tone, int channels = 1);
    // The main clip under another name in a folder of its own.
    QString copyOfMain(const QString &name);

    // Holds every clip, output folder, work folder and temp folder of the test case, and removes
    // them all when the test object is destroyed.
    QTemporaryDir m_dir;
    // The working folder given to every JobRunner that run() creates.
    QString m_work;
    QString m_out;
    // Set as tempDir by every options() call. Tests check it is empty after a job to show the job
    // removed its segments.
    QString m_temp;
    QString m_main;   // red, 2 s, 440 Hz stereo, 64x48 at 25 fps
    QString m_blue;   // 1 s, 80x60 at 30 fps, mono 1000 Hz at 22050
    QString m_yellow; // 1 s
    QString m_green;  // 1 s
};

// Forwards every argument into a ClipSpec and makes the clip in m_dir. The tests treat an empty
// path as failure.
QString TestSpecialMergeJob::clip(const QString &name, const QString &color, double seconds, int tone, int channels,
                                  int width, int height, int rate)
{
    test::ClipSpec s;
    s.seconds = seconds;
    s.color = color;
    s.tone = tone;
    s.channels = channels;
    s.width = width;
    s.height = height;
    s.rate = rate;
    return test::makeClip(m_dir.path(), name, s);
}

// Sets video to false, so only the length, tone and channels shape the file; no colour is set.
QString TestSpecialMergeJob::audio(const QString &name, double seconds, int tone, int channels)
{
    test::ClipSpec s;
    s.video = false;
    s.seconds = seconds;
    s.tone = tone;
    s.channels = channels;
    return test::makeClip(m_dir.path(), name, s);
}

// The copies sit in their own folder, so rows can have different names with identical content. An
// old copy is removed first because QFile::copy never overwrites. An empty string comes back if
// the copy fails.
QString TestSpecialMergeJob::copyOfMain(const QString &name)
{
    const QString folder = m_dir.filePath(QStringLiteral("copies"));
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".mp4");
    QFile::remove(path);
    return QFile::copy(m_main, path) ? path : QString();
}

void TestSpecialMergeJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath("work");
    m_temp = m_dir.filePath("Tmp");
    QVERIFY(QDir().mkpath(m_work));
    // Run before any job, because every JobRunner in run() is given m_work.
    refreshToolCopies(test::appDir(), m_work);
    m_main = clip("main.mp4", "red", 2, 440, 2);
    // Built by hand because clip() has no sample-rate parameter. The size, rate and sample rate
    // all differ from the main clip, so tests can see the job fit an ad to the main video.
    test::ClipSpec blue;
    blue.seconds = 1;
    blue.color = "blue";
    blue.tone = 1000;
    blue.width = 80;
    blue.height = 60;
    blue.rate = 30;
    blue.sampleRate = 22050;
    m_blue = test::makeClip(m_dir.path(), "blue.mp4", blue);
    m_yellow = clip("yellow.mp4", "yellow", 1, 1500);
    m_green = clip("green.mp4", "green", 1, 2000);
    // One check covers all four clips, so any failed clip stops the whole test case before a test
    // runs.
    QVERIFY(!m_main.isEmpty() && !m_blue.isEmpty() && !m_yellow.isEmpty() && !m_green.isEmpty());
}

void TestSpecialMergeJob::init()
{
    // The folder is named after the test function, for example out_diskGuard. Data rows of one
    // function share it, which is why some tests remove their files at the end.
    m_out = m_dir.filePath(QStringLiteral("out_%1").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(m_out));
}

// Audio output modes write mp3 with compression index 0. The others write mp4 with index 1. The
// same index goes to mergeCompressArgs with 18 as its second argument, and every job writes its
// segments to m_temp.
SpecialMergeOptions TestSpecialMergeJob::options(MergeMode mode, const QStringList &heads, const QStringList &ends)
{
    SpecialMergeOptions o;
    o.mode = mode;
    o.heads = heads;
    o.ends = ends;
    o.encode.outExt = isAudioOutputMode(mode) ? "mp3" : "mp4";
    o.headsAndTails = isHeadTailMode(mode);
    o.encode.compressArgs = mergeCompressArgs(isAudioOutputMode(mode) ? 0 : 1, 18);
    o.encode.compressIndex = isAudioOutputMode(mode) ? 0 : 1;
    o.encode.tempDir = m_temp;
    return o;
}

MergeRunResult TestSpecialMergeJob::run(FakeHost &host, SpecialMergeOptions o, MergeAnswers a,
                                        std::function<double()> random, SpecialMergeJob::FileProbe probe)
{
    // Only an empty folder is filled, so tests that set their own output folder keep it.
    if (host.outDir.isEmpty())
        host.outDir = m_out;
    JobRunner runner(m_work, {});
    // beginJob is called before the job is constructed on this runner, the same order
    // shortOutputsFailTheRow and diskGuard use.
    runner.beginJob();
    SpecialMergeJob job(host, runner, std::move(o), std::move(a));
    if (random)
        job.setRandomSource(std::move(random));
    // 1 << 40 bytes (1,099,511,627,776) is far above the 100 MB that diskGuard shows as the
    // warning line, so no run through here is asked about space.
    job.setFreeSpaceProbe([](const QString &) { return std::optional<qint64>(1LL << 40); });
    if (probe)
        job.setFileProbe(std::move(probe));
    return job.run();
}

void TestSpecialMergeJob::fixedAdInsideWithOtherRateAndSize()
{
    FakeHost host;
    host.rowList = {rowOf(m_main)};
    SpecialMergeOptions o = options(MergeMode::FixedAd, {m_blue});
    // As mainVideosAsDevicesWriteThem notes, this puts the ad after the main video's first second:
    // red from 0 to 1 s, blue from 1 to 2 s, then red from 2 to 3 s.
    o.insert = {1, 1, 0, false};
    const MergeRunResult r = run(host, o);
    QCOMPARE(r.failed, 0);
    const QString out = m_out + "/main.mp4";
    QVERIFY2(isTimedCell(host.cells[0], QStringLiteral("合并Ok！")), qPrintable(host.cells[0]));
    // Searches every text ever written to a cell, because the running texts of both stages are
    // overwritten before the job ends.
    const auto shown = [&host](const QString &stage) {
        return std::any_of(host.cellTexts.cbegin(), host.cellTexts.cend(),
                           [&stage](const QString &cell) { return isRunningCell(cell, stage); });
    };
    QVERIFY2(shown(QStringLiteral("合并预处理中...")), qPrintable(host.cellTexts.join(u'|')));
    QVERIFY2(shown(QStringLiteral("合并媒体生成中...")), qPrintable(host.cellTexts.join(u'|')));
    const test::MediaFacts f = test::mediaFacts(out);
    // The 2 s main plus the 1 s ad gives 3 s, within a quarter of a second.
    QVERIFY2(std::abs(f.duration - 3.0) < 0.25, qPrintable(QString::number(f.duration)));
    QCOMPARE(f.videoStreams, 1);
    QCOMPARE(f.audioStreams, 1);
    QCOMPARE(f.width, 64); // the ad was brought to the main video's size
    QCOMPARE(colorName(frameColor(out, 0.5)), QStringLiteral("red"));
    QCOMPARE(colorName(frameColor(out, 1.5)), QStringLiteral("blue"));
    QCOMPARE(colorName(frameColor(out, 2.5)), QStringLiteral("red"));
    // 1.4 s falls inside the ad from 1 to 2 s, so its 1000 Hz tone must survive the merge.
    QVERIFY(near(toneAt(out, 1.4), 1000));
    QCOMPARE(decodeErrors(out), QByteArray());
    // The status panel ends with the count of done rows over all rows: 1/1 for one row.
    QVERIFY(host.panels.last().endsWith(QStringLiteral("1/1")));
    QCOMPARE(host.progress.last(), 100);
}

void TestSpecialMergeJob::silentMainKeepsAdSound_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    // adTime and mainTime are the sample times. With the ad before, the ad runs 0 to 1 s and the
    // main 1 to 3 s; with the ad after, the main runs 0 to 2 s and the ad 2 to 3 s.
    QTest::addColumn<double>("adTime"); // a moment inside the ad
    QTest::addColumn<double>("mainTime");
    QTest::newRow("ad inside") << false << false << 1.4 << 0.5;
    QTest::newRow("ad before") << true << false << 0.5 << 2.0;
    QTest::newRow("ad after") << false << true << 2.5 << 1.0;
}

void TestSpecialMergeJob::silentMainKeepsAdSound()
{
    // A main video without sound: a silent track stands in for it, so the
    // ad keeps its sound and the track runs through the whole output.
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(double, adTime);
    QFETCH(double, mainTime);
    // Only colour and sound are set; the length comes from the ClipSpec defaults, and the 3 s
    // expected below shows a 2 s main.
    test::ClipSpec mute;
    mute.color = "red";
    mute.audio = false;
    const QString main = test::makeClip(m_dir.path(), "mute.mp4", mute);
    QVERIFY(!main.isEmpty());
    FakeHost host;
    host.rowList = {rowOf(main)};
    SpecialMergeOptions o = options(MergeMode::FixedAd, {m_blue});
    o.insert = {1, 1, 0, false};
    o.adBefore = before;
    o.adAfter = after;
    const MergeRunResult r = run(host, o);
    QCOMPARE(r.failed, 0);
    const QString out = m_out + "/mute.mp4";
    const test::MediaFacts f = test::mediaFacts(out);
    QCOMPARE(f.audioStreams, 1);
    QVERIFY2(std::abs(f.duration - 3.0) < 0.25, qPrintable(QString::number(f.duration)));
    // Sound lasting the whole 3 s shows the silent track covers the main video's part, not just
    // the ad.
    QVERIFY2(std::abs(soundSeconds(out) - 3.0) < 0.25, qPrintable(QString::number(soundSeconds(out))));
    QCOMPARE(colorName(frameColor(out, adTime)), QStringLiteral("blue"));
    QVERIFY2(near(toneAt(out, adTime), 1000), qPrintable(QString::number(toneAt(out, adTime))));
    QCOMPARE(colorName(frameColor(out, mainTime)), QStringLiteral("red"));
    // An exact 0.0 works because silent samples never cross zero.
    QCOMPARE(toneAt(out, mainTime), 0.0); // the main video's part is silent
    QCOMPARE(decodeErrors(out), QByteArray());
}

void TestSpecialMergeJob::cyclicAdsBefore()
{
    // Three identical files under different names, so only the ad chosen for each row differs.
    const QString a = copyOfMain("a");
    const QString b = copyOfMain("b");
    const QString c = copyOfMain("c");
    FakeHost host;
    host.rowList = {rowOf(a), rowOf(b), rowOf(c)};
    SpecialMergeOptions o = options(MergeMode::CyclicAd, {m_blue, m_yellow});
    o.headIndex = 1; // the cycle starts from the first entry whatever was selected
    o.adBefore = true;
    const MergeRunResult r = run(host, o);
    QCOMPARE(r.merged, 3);
    QCOMPARE(r.failed, 0);
    QCOMPARE(colorName(frameColor(m_out + "/a.mp4", 0.3)), QStringLiteral("blue"));
    QCOMPARE(colorName(frameColor(m_out + "/b.mp4", 0.3)), QStringLiteral("yellow"));
    // The third row gets blue again: the cycle wraps to the first ad after the last.
    QCOMPARE(colorName(frameColor(m_out + "/c.mp4", 0.3)), QStringLiteral("blue"));
    // At 1.5 s the red main plays after the 1 s ad.
    QCOMPARE(colorName(frameColor(m_out + "/c.mp4", 1.5)), QStringLiteral("red"));
}

void TestSpecialMergeJob::adOfAnotherShapeIsNotStretched_data()
{
    // The main video's size, the ad's size, and the areas of the ad's frame
    // that show the bars and the ad's picture.
    QTest::addColumn<QSize>("mainSize");
    QTest::addColumn<QSize>("adSize");
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<QRect>("picture");
    // For this row, fitting 128x72 into 48x96 with its shape kept gives 48x27, leaving about 34
    // rows above and below. The bar rect (rows 0 to 23) lies in the top band, and the picture rect
    // (rows 40 to 55) lies inside the 27 picture rows.
    QTest::newRow("landscape ad before a portrait video")
        << QSize(48, 96) << QSize(128, 72) << QRect(0, 0, 48, 24) << QRect(8, 40, 32, 16);
    // The same sizes turned on their side: the ad becomes 27 wide with about 34 columns on each
    // side, so the bar rect covers columns 0 to 23 and the picture rect columns 40 to 55.
    QTest::newRow("portrait ad before a landscape video")
        << QSize(96, 48) << QSize(72, 128) << QRect(0, 0, 24, 48) << QRect(40, 8, 16, 32);
}

void TestSpecialMergeJob::adOfAnotherShapeIsNotStretched()
{
    QFETCH(QSize, mainSize);
    QFETCH(QSize, adSize);
    QFETCH(QRect, bar);
    QFETCH(QRect, picture);
    const QString main = clip(QStringLiteral("main_%1x%2.mp4").arg(mainSize.width()).arg(mainSize.height()), "red", 2,
                              440, 2, mainSize.width(), mainSize.height());
    const QString ad = clip(QStringLiteral("ad_%1x%2.mp4").arg(adSize.width()).arg(adSize.height()), "blue", 1, 1000, 2,
                            adSize.width(), adSize.height());
    QVERIFY(!main.isEmpty() && !ad.isEmpty());
    FakeHost host;
    host.rowList = {rowOf(main)};
    SpecialMergeOptions o = options(MergeMode::FixedAd, {ad});
    o.adBefore = true;
    const MergeRunResult r = run(host, o);
    QCOMPARE(r.failed, 0);
    const QString out = m_out + u'/' + QFileInfo(main).fileName();
    const test::MediaFacts f = test::mediaFacts(out);
    // The output keeps the main video's size, not the ad's.
    QCOMPARE(QSize(f.width, f.height), mainSize);
    // The ad keeps its shape inside black bars; the main video fills the frame.
    QCOMPARE(colorName(areaColor(out, 0.5, bar)), QStringLiteral("black"));
    QCOMPARE(colorName(areaColor(out, 0.5, picture)), QStringLiteral("blue"));
    // At 2.0 s the main plays, so the area that showed a bar during the ad must now be red.
    QCOMPARE(colorName(areaColor(out, 2.0, bar)), QStringLiteral("red"));
}

void TestSpecialMergeJob::randomAdAfterWithLimit()
{
    FakeHost host;
    host.rowList = {rowOf(m_main)};
    const QString longAd = clip("long_yellow.mp4", "yellow", 2, 1500);
    SpecialMergeOptions o = options(MergeMode::RandomAd, {m_blue, longAd});
    o.adAfter = true;
    // The 2 s yellow ad cut to 1 s gives 2 + 1 = 3 s in all, with yellow sampled at 2.5 s.
    o.endLimit = 1; // the ad after the main video cut to 1 s
    // Every draw returns 0.75. With two ads this leads to index 1, the long yellow ad, which the
    // job reports through selectClip with tail false.
    run(host, o, {}, [] { return 0.75; });
    QCOMPARE(host.clipChoices.last(), qMakePair(false, 1));
    const QString out = m_out + "/main.mp4";
    QVERIFY(std::abs(test::mediaFacts(out).duration - 3.0) < 0.25);
    QCOMPARE(colorName(frameColor(out, 0.5)), QStringLiteral("red"));
    QCOMPARE(colorName(frameColor(out, 2.5)), QStringLiteral("yellow"));
}

void TestSpecialMergeJob::pairEveryAdPasses()
{
    const QString a = copyOfMain("a");
    const QString b = copyOfMain("b");
    FakeHost host;
    host.rowList = {rowOf(a), rowOf(b)};
    SpecialMergeOptions o = options(MergeMode::PairEveryAd, {m_blue, m_yellow});
    o.adBefore = true;
    const MergeRunResult r = run(host, o);
    // Each main is merged with each ad: 2 rows times 2 ads gives 4 outputs.
    QCOMPARE(r.merged, 4);
    QCOMPARE(r.failed, 0);
    // The second ad's outputs get a _1 suffix, so the first pass keeps the plain names.
    QCOMPARE(test::folderEntries(m_out), QStringList({"a.mp4", "a_1.mp4", "b.mp4", "b_1.mp4"}));
    QCOMPARE(colorName(frameColor(m_out + "/a.mp4", 0.3)), QStringLiteral("blue"));
    QCOMPARE(colorName(frameColor(m_out + "/a_1.mp4", 0.3)), QStringLiteral("yellow"));
    QCOMPARE(colorName(frameColor(m_out + "/b_1.mp4", 0.3)), QStringLiteral("yellow"));
    // Both passes in one count: 4/4 at the end, never 3/2, and the bar never above 100.
    QVERIFY(host.panels.last().endsWith(QStringLiteral("4/4")));
    // One progress step per output: 100 / 4 = 25 per step, ending at exactly 100.
    QCOMPARE(host.progress, QList<int>({25, 50, 75, 100}));
}

void TestSpecialMergeJob::fixedHeadTailReusesSegments()
{
    const QString a = clip("short.mp4", "red", 1, 440, 2);
    FakeHost host;
    host.rowList = {rowOf(m_main), rowOf(a)};
    SpecialMergeOptions o = options(MergeMode::FixedHeadTail, {m_blue}, {m_green});
    // The size uses the multiplication sign, not the letter x.
    o.encode.outSize = "160×120";
    const MergeRunResult r = run(host, o);
    QCOMPARE(r.failed, 0);
    for (const QString &name : {QStringLiteral("main"), QStringLiteral("short")}) {
        const QString out = m_out + "/" + name + ".mp4";
        const test::MediaFacts f = test::mediaFacts(out);
        QCOMPARE(f.width, 160);
        QCOMPARE(f.height, 120);
        QCOMPARE(colorName(frameColor(out, 0.5)), QStringLiteral("blue"));
        QCOMPARE(colorName(frameColor(out, 1.5)), QStringLiteral("red"));
        // Sampled 0.3 s before the end, so the last part of each output is the green tail.
        QCOMPARE(colorName(frameColor(out, f.duration - 0.3)), QStringLiteral("green"));
        QCOMPARE(decodeErrors(out), QByteArray());
    }
    // Head 1 s + main 2 s + tail 1 s gives 4 s; the 1 s short clip gives 3 s below.
    QVERIFY(std::abs(test::mediaFacts(m_out + "/main.mp4").duration - 4.0) < 0.25);
    QVERIFY(std::abs(test::mediaFacts(m_out + "/short.mp4").duration - 3.0) < 0.25);
    // The segments shared by both rows go when the job ends.
    QCOMPARE(test::folderEntries(m_temp), QStringList());
}

void TestSpecialMergeJob::oneAdEncodedOnceAndEachFileReadOnce()
{
    // Three rows with one ad before each and no fixed output size: the first
    // row encodes the ad, the others use its segment (the same command would
    // make the same file); each main file and the ad are read once.
    const QStringList mains = {copyOfMain("p"), copyOfMain("q"), copyOfMain("r")};
    FakeHost host;
    for (const QString &m : mains)
        host.rowList += rowOf(m);
    SpecialMergeOptions o = options(MergeMode::FixedAd, {m_blue});
    o.adBefore = true;
    QList<QDateTime> adSegment; // the ad's segment file as each row begins
    // Samples the modification time of the ad's segment in m_temp each time a row is selected.
    // Before the first row the file does not exist, so that entry is invalid; only entries 1 and 2
    // are compared.
    host.onSelectRow = [&] { adSegment += QFileInfo(m_temp + "/1.mp4").lastModified(); };
    QMap<QString, int> reads;
    // The probe counts reads per path and still returns GetMediaShapeAndSize, so the job works
    // with real facts.
    const MergeRunResult r = run(host, o, {}, {}, [&reads](const QString &path) {
        ++reads[path];
        return GetMediaShapeAndSize(path);
    });
    QCOMPARE(r.failed, 0);
    QCOMPARE(adSegment.size(), 3);
    QVERIFY(adSegment.at(1).isValid());
    // An unchanged time for the third row shows the segment made during the first row was not
    // written again.
    QCOMPARE(adSegment.at(2), adSegment.at(1));
    QMap<QString, int> once;
    // Every main file and the ad must appear exactly once, and no other path at all: three rows
    // still read the blue ad only once.
    for (const QString &path : mains + QStringList{m_blue})
        once[path] = 1;
    QCOMPARE(reads, once);
    for (const char *name : {"p", "q", "r"}) {
        const QString out = m_out + "/" + name + ".mp4";
        const test::MediaFacts f = test::mediaFacts(out);
        QVERIFY2(std::abs(f.duration - 3.0) < 0.25, qPrintable(QString::number(f.duration)));
        QCOMPARE(f.videoStreams, 1);
        QCOMPARE(f.audioStreams, 1);
        QCOMPARE(colorName(frameColor(out, 0.3)), QStringLiteral("blue"));
        QCOMPARE(colorName(frameColor(out, 1.5)), QStringLiteral("red"));
        // 0.4 s lies inside the leading 1 s ad.
        QVERIFY(near(toneAt(out, 0.4), 1000));
    }
    QCOMPARE(test::folderEntries(m_temp), QStringList());
}

void TestSpecialMergeJob::filesReadWhileTheEventLoopTurns()
{
    // The job runs on the window's thread: each file is read on another one
    // while the window's loop keeps turning (a slow read stands in for a
    // slow disk).
    FakeHost host;
    host.rowList = {rowOf(copyOfMain("slow"))};
    // Counts loop turns. count() rising while the probe sleeps is taken as the calling thread's
    // loop having turned during the read.
    const test::LoopTurns turns;
    QThread *const callingThread = QThread::currentThread();
    QStringList readOnCallingThread;
    int reads = 0;
    int readsWhileLoopTurned = 0;
    const MergeRunResult r = run(host, options(MergeMode::FixedAd, {m_blue}), {}, {}, [&](const QString &path) {
        ++reads;
        // Any read made on the thread that called run is recorded by file name, so a failure shows
        // which file it was.
        if (QThread::currentThread() == callingThread)
            readOnCallingThread += QFileInfo(path).fileName();
        const int before = turns.count();
        // The 150 ms pause gives the calling thread's loop time to turn while the read waits.
        QThread::msleep(150);
        if (turns.count() > before)
            ++readsWhileLoopTurned;
        return GetMediaShapeAndSize(path);
    });
    QCOMPARE(r.failed, 0);
    // The default options give two reads here: the main file and the ad.
    QCOMPARE(reads, 2); // the main file and the ad
    QCOMPARE(readOnCallingThread, QStringList());
    // Every read saw the loop turn, not just some of them.
    QCOMPARE(readsWhileLoopTurned, reads);
}

void TestSpecialMergeJob::randomHeadTail()
{
    FakeHost host;
    host.rowList = {rowOf(m_main)};
    SpecialMergeOptions o = options(MergeMode::RandomHeadTail, {m_blue, m_yellow}, {m_green, m_blue});
    // The draws come in order: 0.9 for the head and 0.1 for the tail, then 0.0 if more are asked.
    QList<double> draws{0.9, 0.1};
    run(host, o, {}, [&draws] { return draws.isEmpty() ? 0.0 : draws.takeFirst(); });
    const QString out = m_out + "/main.mp4";
    // The 0.9 draw gives the second head, yellow. The 0.1 draw gives the first tail, green, which
    // plays from 3 to 4 s after the 1 s head and the 2 s main.
    QCOMPARE(colorName(frameColor(out, 0.5)), QStringLiteral("yellow"));
    QCOMPARE(colorName(frameColor(out, 3.5)), QStringLiteral("green"));
}

void TestSpecialMergeJob::mainVideosAsDevicesWriteThem_data()
{
    // The main video (the red clip written again with these options) in the
    // modes that read its bit rate: a Matroska states none for its streams,
    // a phone's video is 10-bit and the compression names the high profile.
    // The result is 8-bit 4:2:0 H.264 in each.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<bool>("compressed");
    // Copying every stream into a Matroska container is what leaves its streams without a stated
    // bit rate.
    const QStringList matroska = {"-c", "copy"};
    // Re-encodes the picture as 10-bit while copying the sound as it is.
    const QStringList tenBit = {"-c:v", "libx264", "-pix_fmt", "yuv420p10le", "-c:a", "copy"};
    QTest::newRow("Matroska, random head and tail") << int(MergeMode::RandomHeadTail) << "mkv.mkv" << matroska << true;
    QTest::newRow("Matroska, audio over the video") << int(MergeMode::AudioOverVideo) << "mkv.mkv" << matroska << true;
    QTest::newRow("10-bit, audio over the video") << int(MergeMode::AudioOverVideo) << "10bit.mp4" << tenBit << true;
    QTest::newRow("10-bit, audio over the video, not compressed")
        << int(MergeMode::AudioOverVideo) << "10bit.mp4" << tenBit << false;
}

void TestSpecialMergeJob::mainVideosAsDevicesWriteThem()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QStringList, made);
    QFETCH(bool, compressed);
    const QString main = m_dir.filePath(name);
    // The file is made only once, so later rows with the same name reuse it.
    if (!QFileInfo::exists(main))
        QCOMPARE(test::runProgram(test::ffmpegPath(),
                                  QStringList{"-v", "error", "-y", "-i", m_main} + made + QStringList{main}),
                 0);
    FakeHost host;
    host.rowList = {rowOf(main)};
    const MergeMode m = MergeMode(mode);
    // The audio mode gets a 1 s 1000 Hz audio ad; the other mode gets the blue clip. Yellow is
    // always the tail list.
    SpecialMergeOptions o =
        options(m, {m == MergeMode::AudioOverVideo ? audio("ad.mp3", 1, 1000) : m_blue}, {m_yellow});
    o.insert = {1, 1, 0, false}; // the ad after the main video's first second
    if (!compressed) {
        // Index 0 and its arguments replace the compressed setting of index 1 from options().
        o.encode.compressIndex = 0;
        o.encode.compressArgs = mergeCompressArgs(0, 18);
    }
    // Every draw returns 0.0; the end check below expects yellow, the only tail.
    const MergeRunResult r = run(host, o, {}, [] { return 0.0; });
    QVERIFY2(r.failed == 0, qPrintable(host.cells[0]));
    const QString out = m_out + u'/' + QFileInfo(main).completeBaseName() + QStringLiteral(".mp4");
    const test::MediaFacts f = test::mediaFacts(out);
    QCOMPARE(f.videoStreams, 1);
    QCOMPARE(f.audioStreams, 1);
    // RandomHeadTail gives head 1 s + main 2 s + tail 1 s = 4 s. AudioOverVideo keeps the main
    // video's 2 s. The rows here use only these two modes.
    const double seconds = m == MergeMode::RandomHeadTail ? 4 : m == MergeMode::FixedAd ? 3 : 2;
    QVERIFY2(std::abs(f.duration - seconds) < 0.25, qPrintable(QString::number(f.duration)));
    // Sampled half a second before the end: the yellow tail at 3.5 s, or the red main at 1.5 s.
    QCOMPARE(colorName(frameColor(out, seconds - 0.5)),
             m == MergeMode::RandomHeadTail ? QStringLiteral("yellow") : QStringLiteral("red"));
    QCOMPARE(decodeErrors(out), QByteArray());
    // H.264 that every player plays, whatever the main video's picture.
    const QString problem = test::playableH264Problem(out, main);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSpecialMergeJob::audioReplacesSoundOfVideo()
{
    // A mono ad shorter than the stereo video: looped, cut to the video, and
    // put in place of the video's sound.
    const QString ad = audio("ad_short.mp3", 0.8, 1000);
    const QString main = clip("long.mp4", "red", 3.5, 440, 2);
    FakeHost host;
    host.rowList = {rowOf(main)};
    MergeAnswers answers;
    // Answers the job's question about sound with replace, so the ad takes the place of the
    // video's own sound.
    answers.replaceSound = true;
    run(host, options(MergeMode::AudioOverVideo, {ad}), answers);
    const QString out = m_out + "/long.mp4";
    // The audio modes write a success head different from the video merges, followed by the same
    // size and time.
    QVERIFY2(isTimedCell(host.cells[0], QStringLiteral("ok；")), qPrintable(host.cells[0]));
    const test::MediaFacts f = test::mediaFacts(out);
    QVERIFY(std::abs(f.duration - 3.5) < 0.25);
    QCOMPARE(f.videoStreams, 1);
    QCOMPARE(f.audioStreams, 1);
    QVERIFY(near(toneAt(out, 0.3), 1000));
    // A 0.8 s loop runs 0 to 0.8, 0.8 to 1.6 and 1.6 to 2.4 s, so 2.1 s falls in the third round.
    QVERIFY(near(toneAt(out, 2.1), 1000)); // the loop's third round
    QCOMPARE(colorName(frameColor(out, 1.0)), QStringLiteral("red"));
}

void TestSpecialMergeJob::audioMixedIntoSurroundVideo()
{
    // Six channels give a surround video, which the stereo ad is mixed into.
    const QString surround = clip("surround.mp4", "red", 2, 440, 6);
    const QString ad = audio("ad_stereo.mp3", 5, 1000, 2); // longer by more than 2 s: cut
    FakeHost host;
    host.rowList = {rowOf(surround)};
    const MergeRunResult r = run(host, options(MergeMode::AudioOverVideo, {ad}));
    QCOMPARE(r.failed, 0);
    const QString out = m_out + "/surround.mp4";
    const test::MediaFacts f = test::mediaFacts(out);
    QCOMPARE(f.audioStreams, 1);
    QCOMPARE(f.videoStreams, 1);
    // The 5 s ad is cut to the 2 s video, so the output keeps the video's length.
    QVERIFY(std::abs(f.duration - 2.0) < 0.25);
    QCOMPARE(decodeErrors(out), QByteArray());
}

void TestSpecialMergeJob::sameNameAudio()
{
    // The folder is private to this test and is removed when the test returns.
    QTemporaryDir folder;
    test::ClipSpec s;
    s.seconds = 1;
    s.color = "red";
    const QString video = test::makeClip(folder.path(), "clip.mp4", s);
    const QString lonely = test::makeClip(folder.path(), "lonely.mp4", s);
    s.video = false;
    s.tone = 2000;
    // clip.mp4 has two audio files beside it with the same name: a wav at 2000 Hz and a wma at
    // 1000 Hz.
    QVERIFY(!test::makeClip(folder.path(), "clip.wav", s).isEmpty());
    s.tone = 1000;
    QVERIFY(!test::makeClip(folder.path(), "clip.wma", s).isEmpty());
    FakeHost host;
    host.rowList = {rowOf(video), rowOf(lonely)};
    // Both clips last 1 s, not the 2 s rowOf sets.
    host.rowList[0].duration = host.rowList[1].duration = 1;
    MergeAnswers answers;
    // This answer makes the job look for audio beside each video.
    answers.audioBesideVideo = true;
    const MergeRunResult r = run(host, options(MergeMode::SameNameAudio, {}), answers);
    QCOMPARE(r.failed, 0);
    // The row with no matching audio gets a skip text and counts as no failure.
    QCOMPARE(host.cells[1], QStringLiteral("无同名音频，忽略"));
    QVERIFY(near(toneAt(m_out + "/clip.mp4", 0.4), 1000)); // wma comes before wav
    // A skipped row writes no output.
    QVERIFY(!QFileInfo::exists(m_out + "/lonely.mp4"));
}

void TestSpecialMergeJob::audioJoinedInside_data()
{
    QTest::addColumn<QString>("mainName");
    QTest::addColumn<QString>("adName");
    // rowSeconds overwrites the row's length; 0 gives the raw-AAC row a row without a length.
    QTest::addColumn<double>("rowSeconds");
    QTest::newRow("mp3 and wav") << "song.mp3"
                                 << "jingle.wav" << 2.0;
    // Raw AAC streams state no length in a header: the job reads it from
    // their frames, the main file's too when its row has none.
    QTest::newRow("raw AAC, row without a length") << "song.aac"
                                                   << "jingle.aac" << 0.0;
}

void TestSpecialMergeJob::audioJoinedInside()
{
    QFETCH(QString, mainName);
    QFETCH(QString, adName);
    QFETCH(double, rowSeconds);
    // A 2 s stereo 440 Hz main and a 1 s mono 1000 Hz ad. The ad goes in after the first second,
    // so 440 Hz plays at 0.5 s, 1000 Hz at 1.5 s and 440 Hz again at 2.5 s.
    const QString main = audio(mainName, 2, 440, 2);
    const QString ad = audio(adName, 1, 1000);
    FakeHost host;
    host.rowList = {rowOf(main)};
    host.rowList[0].duration = rowSeconds;
    SpecialMergeOptions o = options(MergeMode::AudioIntoAudio, {ad});
    o.insert = {1, 1, 0, false};
    run(host, o);
    // Both rows write song.mp3, because options() sets mp3 for audio output modes whatever the
    // input.
    const QString out = m_out + "/song.mp3";
    QVERIFY2(host.cells.value(0).startsWith(QStringLiteral("ok；")), qPrintable(host.cells.value(0)));
    QVERIFY(std::abs(test::mediaFacts(out).duration - 3.0) < 0.25);
    QVERIFY(near(toneAt(out, 0.5), 440));
    QVERIFY(near(toneAt(out, 1.5), 1000));
    QVERIFY(near(toneAt(out, 2.5), 440));
}

void TestSpecialMergeJob::audioMixedIntoAudio()
{
    const QString main = audio("voice.mp3", 2, 440);
    const QString ad = audio("music.mp3", 4.5, 1000, 2); // longer by more than 2 s: cut to the main file
    FakeHost host;
    host.rowList = {rowOf(main)};
    SpecialMergeOptions o = options(MergeMode::AudioOverAudio, {ad});
    // Overrides the mp3 from options(), and the output name follows it.
    o.encode.outExt = "wav";
    run(host, o);
    const QString out = m_out + "/voice.wav";
    const test::MediaFacts f = test::mediaFacts(out);
    QVERIFY2(std::abs(f.duration - 2.0) < 0.25, qPrintable(QString::number(f.duration)));
    QCOMPARE(f.audioStreams, 1);
    // A wav result holds sound only.
    QCOMPARE(f.videoStreams, 0);
}

void TestSpecialMergeJob::audioHeadTail()
{
    // An m4a main still gives an mp3 output, from the extension options() sets.
    const QString main = audio("talk.m4a", 1, 440);
    const QString head = audio("head.mp3", 1, 1000);
    const QString tail = audio("tail.mp3", 1, 2000, 2);
    FakeHost host;
    host.rowList = {rowOf(main)};
    host.rowList[0].duration = 1;
    SpecialMergeOptions o = options(MergeMode::AudioHeadTail, {head}, {tail});
    run(host, o);
    const QString out = m_out + "/talk.mp3";
    // Head, main and tail of 1 s each give 3 s; the tolerance is 0.3 here, not 0.25.
    QVERIFY(std::abs(test::mediaFacts(out).duration - 3.0) < 0.3);
    QVERIFY(near(toneAt(out, 0.4), 1000));
    QVERIFY(near(toneAt(out, 1.4), 440));
    QVERIFY(near(toneAt(out, 2.4), 2000));
}

void TestSpecialMergeJob::failingRowsAndMissingClips()
{
    // An unreadable main file fails its row with its reason; the next row is merged.
    const QString broken = m_dir.filePath("broken.mp4");
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a video");
    }
    FakeHost host;
    // The old success text in cell 0 shows that the failure text replaces it.
    host.cells[0] = QStringLiteral("合并Ok！ from an earlier run");
    host.rowList = {rowOf(broken), rowOf(m_main)};
    SpecialMergeOptions o = options(MergeMode::FixedAd, {m_blue});
    o.adBefore = true;
    MergeRunResult r = run(host, o);
    QCOMPARE(r.failed, 1);
    // The failure cell names the broken file by its file name alone.
    QCOMPARE(host.cells[0], QStringLiteral("读取媒体信息失败：无法读取媒体文件：broken.mp4"));
    QVERIFY(host.cells[1].startsWith(QStringLiteral("合并Ok！")));
    QVERIFY(!QFileInfo::exists(m_out + "/broken.mp4"));

    // A missing ad fails every row; nothing is written.
    FakeHost missing;
    missing.outDir = m_dir.filePath("out_missing");
    QVERIFY(QDir().mkpath(missing.outDir));
    missing.rowList = {rowOf(m_main)};
    // This host has its own output folder, so the emptiness check is not disturbed by the first
    // part's outputs.
    r = run(missing, options(MergeMode::FixedAd, {m_dir.filePath("gone.mp4")}));
    QCOMPARE(r.failed, 1);
    QCOMPARE(missing.cells[0], QStringLiteral("读取媒体信息失败：无法读取广告视频：gone.mp4"));
    QVERIFY(test::folderEntries(missing.outDir).isEmpty());

    // A segment the tool cannot make fails the row at that stage, never "合并Ok！".
    FakeHost badAd;
    badAd.outDir = m_dir.filePath("out_badad");
    QVERIFY(QDir().mkpath(badAd.outDir));
    badAd.rowList = {rowOf(m_main)};
    SpecialMergeOptions bad = options(MergeMode::FixedAd, {m_blue});
    bad.adBefore = true;
    // These three settings together make a segment the tool cannot encode, so the row fails at
    // preprocessing.
    bad.headLimit = 0;
    bad.encode.quality = 0;
    bad.encode.outSize = "9998×9998"; // beyond what the encoder can make
    r = run(badAd, bad);
    QCOMPARE(r.failed, 1);
    QCOMPARE(badAd.cells[0], QStringLiteral("合并预处理中...失败：媒体工具运行失败（退出码 1）"));
    // The temp folder is left empty even after a failed segment.
    QCOMPARE(test::folderEntries(m_temp), QStringList());
}

void TestSpecialMergeJob::cutOffFilesAreNotMerged_data()
{
    // A main file or a clip that ends before its headers say (a download
    // broken off half way): the row fails before any tool runs, names the
    // file and leaves an earlier output as it was.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("cutOff"); // the file the cell names
    // main is the row's file, head the ad or head clip, and tail the tail clip if any; an empty
    // name means no file.
    QTest::newRow("main, Matroska") << int(MergeMode::FixedAd) << "half.mkv"
                                    << "blue.mp4"
                                    << ""
                                    << "half.mkv";
    QTest::newRow("main, MP4 without its index") << int(MergeMode::FixedAd) << "half.mp4"
                                                 << "blue.mp4"
                                                 << ""
                                                 << "half.mp4";
    QTest::newRow("ad") << int(MergeMode::FixedAd) << "main.mp4"
                        << "half.mkv"
                        << ""
                        << "half.mkv";
    QTest::newRow("tail") << int(MergeMode::FixedHeadTail) << "main.mp4"
                          << "blue.mp4"
                          << "half.mp4"
                          << "half.mp4";
    QTest::newRow("audio over a video") << int(MergeMode::AudioOverVideo) << "main.mp4"
                                        << "half.wav"
                                        << ""
                                        << "half.wav";
    QTest::newRow("audio into an audio") << int(MergeMode::AudioIntoAudio) << "half.wav"
                                         << "tone.wav"
                                         << ""
                                         << "half.wav";
    // Full size, its second half zeros (a download never finished): a raw
    // AAC stream found by the video's name, an MP3 as the ad of an audio.
    QTest::newRow("same-name audio, AAC with zeros") << int(MergeMode::SameNameAudio) << "main.mp4"
                                                     << ""
                                                     << ""
                                                     << "main.acc";
    QTest::newRow("audio into an audio, MP3 with zeros") << int(MergeMode::AudioIntoAudio) << "tone.wav"
                                                         << "zeros.mp3"
                                                         << ""
                                                         << "zeros.mp3";
}

void TestSpecialMergeJob::cutOffFilesAreNotMerged()
{
    QFETCH(int, mode);
    QFETCH(QString, main);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    QFETCH(QString, cutOff);
    // The folder is built once, by the first data row, and later rows reuse its files.
    const QString folder = m_dir.filePath(QStringLiteral("cut off"));
    if (!QFileInfo::exists(folder)) {
        QVERIFY(QDir().mkpath(folder));
        test::ClipSpec four;
        four.seconds = 4;
        const QString mkv = test::makeClip(folder, QStringLiteral("whole.mkv"), four);
        const QString mp4 = test::makeClip(folder, QStringLiteral("whole.mp4"), four);
        four.video = false;
        const QString wav = test::makeClip(folder, QStringLiteral("tone.wav"), four);
        // halfCopy writes a copy with only the first half of the bytes; an empty result fails the
        // test.
        QVERIFY(!test::halfCopy(mkv, folder + QStringLiteral("/half.mkv")).isEmpty());
        QVERIFY(!test::halfCopy(mp4, folder + QStringLiteral("/half.mp4")).isEmpty());
        QVERIFY(!test::halfCopy(wav, folder + QStringLiteral("/half.wav")).isEmpty());
        const QString aac = test::makeClip(folder, QStringLiteral("tone.aac"), four);
        const QString mp3 = test::makeClip(folder, QStringLiteral("tone.mp3"), four);
        // zeroedCopy keeps the full size but zeroes the second half; the copy is named main.acc.
        QVERIFY(!test::zeroedCopy(aac, folder + QStringLiteral("/main.acc"), test::Zeroed::SecondHalf).isEmpty());
        QVERIFY(!test::zeroedCopy(mp3, folder + QStringLiteral("/zeros.mp3"), test::Zeroed::SecondHalf).isEmpty());
        QVERIFY(QFile::copy(m_main, folder + QStringLiteral("/main.mp4")));
        QVERIFY(QFile::copy(m_blue, folder + QStringLiteral("/blue.mp4")));
    }
    // An empty name stays empty, so no path is made for a missing head, tail or main.
    const auto in = [&folder](const QString &name) { return name.isEmpty() ? QString() : folder + u'/' + name; };
    const MergeMode m = MergeMode(mode);
    SpecialMergeOptions o = options(m, {in(head)}, tail.isEmpty() ? QStringList() : QStringList{in(tail)});
    FakeHost host;
    host.rowList = {rowOf(in(main))};
    // A placeholder is written at the name the merge would use. After the failure its bytes must
    // be unchanged, and it must be the only file in m_out.
    const QString earlier = m_out + u'/' + QFileInfo(main).completeBaseName() + u'.' + o.encode.outExt;
    QVERIFY(test::writeFileBytes(earlier, "an earlier merge"));
    MergeAnswers answers;
    // Set for every row; the SameNameAudio row needs it to look for audio beside the video.
    answers.audioBesideVideo = true;
    const MergeRunResult r = run(host, o, answers);
    QCOMPARE(r.failed, 1);
    QCOMPARE(host.cells[0], QStringLiteral("读取媒体信息失败：源文件不完整（文件被截断）：") + cutOff);
    QCOMPARE(test::fileBytes(earlier), QByteArray("an earlier merge"));
    QCOMPARE(test::folderEntries(m_out), QStringList{QFileInfo(earlier).fileName()});
    QCOMPARE(test::folderEntries(m_temp), QStringList());
    // Removed so the next data row, sharing m_out, starts with only its own placeholder.
    QFile::remove(earlier);
}

void TestSpecialMergeJob::shortOutputsFailTheRow_data()
{
    // A tool that ends well with an output of one second: each merge knows
    // how long its result must be (the main file with its clips) and keeps
    // the earlier output.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("seconds"); // what the output must last, in whole seconds
    // FixedAd needs 2 s main + 1 s ad = 3 s; AudioOverVideo keeps its 3 s main; AudioIntoAudio
    // needs 3 s main + 1 s ad = 4 s.
    QTest::newRow("video ad") << int(MergeMode::FixedAd) << kJoinStage << 3;
    QTest::newRow("audio over a video") << int(MergeMode::AudioOverVideo) << kMixIntoVideoStage << 3;
    QTest::newRow("audio joined into an audio") << int(MergeMode::AudioIntoAudio) << kJoinStage << 4;
}

void TestSpecialMergeJob::shortOutputsFailTheRow()
{
    QFETCH(int, mode);
    QFETCH(QString, stage);
    QFETCH(int, seconds);
    const MergeMode m = MergeMode(mode);
    const QString work = m_dir.filePath(QStringLiteral("short work"));
    // A separate working folder is set up once. Both tool names are overwritten with a tool that
    // writes only one second, so whichever one the runner starts gives a short output.
    if (!QFileInfo::exists(work)) {
        QVERIFY(QDir().mkpath(work));
        refreshToolCopies(test::appDir(), work);
        for (const QString &name : {kToolExe, kToolExe64})
            QVERIFY(test::writeFirstSecondTool(QDir(work).filePath(name)));
    }
    // A main file of 2 s (the video ad: 2 s with the ad of 1 s) or 3 s.
    const bool audioOnly = isAudioOutputMode(m);
    // Audio modes get a 3 s wav. FixedAd uses the 2 s main, since the ad adds the third second.
    // AudioOverVideo gets a 3 s red video.
    const QString main = audioOnly                 ? audio("three.wav", 3, 440)
                         : m == MergeMode::FixedAd ? m_main
                                                   : clip("three.mp4", "red", 3, 440, 2);
    const QString ad = audioOnly || m == MergeMode::AudioOverVideo ? audio("one.wav", 1, 1000) : m_blue;
    QVERIFY(!main.isEmpty() && !ad.isEmpty());
    SpecialMergeOptions o = options(m, {ad});
    // Only the video ad needs a placement; the audio modes run with their defaults.
    o.adBefore = m == MergeMode::FixedAd;
    FakeHost host;
    host.outDir = m_out;
    host.rowList = {rowOf(main)};
    const QString earlier = m_out + u'/' + QFileInfo(main).completeBaseName() + u'.' + o.encode.outExt;
    QVERIFY(test::writeFileBytes(earlier, "an earlier merge"));

    // The job is built here, not through run(), so it uses the short-output tool folder; free
    // space is still pinned high so the disk guard stays quiet.
    JobRunner runner(work, {});
    runner.beginJob();
    SpecialMergeJob job(host, runner, o, {});
    job.setFreeSpaceProbe([](const QString &) { return std::optional<qint64>(1LL << 40); });
    const MergeRunResult r = job.run();
    QCOMPARE(r.failed, 1);
    // The cell must be the stage name, the failure text with the real length of 1 s and the
    // required length, and then the output file name. For FixedAd it reads like
    // "…1.02秒，应为3秒：main.mp4", where the decimals are optional.
    const QRegularExpression cell(
        QRegularExpression::escape(stage)
        + QStringLiteral("失败：输出文件不完整，时长1(\\.\\d+)?秒，应为%1(\\.\\d+)?秒：").arg(seconds)
        + QRegularExpression::escape(QFileInfo(earlier).fileName()));
    QVERIFY2(cell.match(host.cells[0]).hasMatch(), qPrintable(host.cells[0]));
    // The earlier output survives byte for byte, so the short result never replaced it.
    QCOMPARE(test::fileBytes(earlier), QByteArray("an earlier merge"));
    QCOMPARE(test::folderEntries(m_out), QStringList{QFileInfo(earlier).fileName()});
    QFile::remove(earlier);
}

void TestSpecialMergeJob::diskGuard_data()
{
    QTest::addColumn<qint64>("freeMb");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("merged");
    QTest::addColumn<int>("asked");
    // 100 MB gets no warning and 99 MB does. merged and asked are the expected result count and
    // the number of warnings for each answer.
    QTest::newRow("100 MB: no warning") << qint64(100) << int(LowSpaceAnswer::Cancel) << 2 << 0;
    QTest::newRow("99 MB, cancel") << qint64(99) << int(LowSpaceAnswer::Cancel) << 1 << 1;
    QTest::newRow("99 MB, free space") << qint64(99) << int(LowSpaceAnswer::FreeSpace) << 2 << 2;
    QTest::newRow("99 MB, other folder") << qint64(99) << int(LowSpaceAnswer::ChangeFolder) << 2 << 2;
}

void TestSpecialMergeJob::diskGuard()
{
    QFETCH(qint64, freeMb);
    QFETCH(int, answer);
    QFETCH(int, merged);
    QFETCH(int, asked);
    // Rows whose sources are gone fail at once, so the guard is seen without tool runs.
    FakeHost host;
    host.outDir = m_out;
    host.changedOutDir = m_out + "/other";
    host.lowSpaceAnswer = static_cast<LowSpaceAnswer>(answer);
    // Both sources and the ad are missing, so each row fails at once without any tool run.
    host.rowList = {rowOf(m_dir.filePath("gone1.mp3")), rowOf(m_dir.filePath("gone2.mp3"))};
    SpecialMergeOptions o = options(MergeMode::AudioIntoAudio, {m_dir.filePath("ad.mp3")});
    JobRunner runner(m_work, {});
    runner.beginJob();
    SpecialMergeJob job(host, runner, o, {});
    QStringList probed;
    job.setFreeSpaceProbe([&](const QString &path) {
        probed += path;
        // MB are turned into bytes: 99 gives 103,809,024.
        return std::optional<qint64>(freeMb * 1024 * 1024);
    });
    const MergeRunResult r = job.run();
    QCOMPARE(r.merged, merged);
    QCOMPARE(host.lowSpaceMessages.size(), asked);
    // Only the cancel row expects one merge, and only that row must report the job as cancelled.
    QCOMPARE(r.cancelled, merged == 1);
    // The first probe is of the output folder itself.
    QCOMPARE(probed.first(), m_out);
    if (asked > 0)
        QCOMPARE(host.lowSpaceMessages.first(), lowSpaceMessage(volumeRootOf(m_out)));
    if (answer == int(LowSpaceAnswer::FreeSpace) && asked > 0)
        QCOMPARE(host.opened, QStringList({volumeRootOf(m_out), volumeRootOf(m_out)}));
    if (answer == int(LowSpaceAnswer::ChangeFolder) && asked > 0)
        QCOMPARE(probed, QStringList({m_out, m_out + "/other"})); // the next row goes to the new folder
}

void TestSpecialMergeJob::stopBetweenRows()
{
    FakeHost host;
    host.rowList = {rowOf(audio("s1.mp3", 1, 440)), rowOf(audio("s2.mp3", 1, 440))};
    // stopRequested turns true on the first selectRow, yet the first row is still finished and the
    // second never starts.
    host.stopAfterRows = 1; // the stop is pressed while the first row runs
    SpecialMergeOptions o = options(MergeMode::AudioIntoAudio, {audio("ad2.mp3", 0.5, 1000)});
    o.adBefore = true;
    const MergeRunResult r = run(host, o);
    // The result is reported as stopped, with one merge from the first row.
    QVERIFY(r.stopped);
    QCOMPARE(r.merged, 1);
    QVERIFY(QFileInfo::exists(m_out + "/s1.mp3"));
    QVERIFY(!QFileInfo::exists(m_out + "/s2.mp3"));
}

void TestSpecialMergeJob::hostileNames()
{
    // Hostile names as main files and as ads, through the video ad merge and an audio mode.
    QTemporaryDir folder(m_dir.filePath("my -y clips XXXXXX"));
    FakeHost video;
    FakeHost sound;
    test::ClipSpec v;
    v.seconds = 0.6;
    v.color = "red";
    test::ClipSpec s;
    s.video = false;
    s.seconds = 0.6;
    const QString videoClip = test::makeClip(m_dir.path(), "hostile.mp4", v);
    const QString audioClip = test::makeClip(m_dir.path(), "hostile.mp3", s);
    // Every name gets both a 0.6 s video and a 0.6 s audio copy, and each becomes a row in its own
    // host.
    for (const QString &name : test::hostileFileNames()) {
        const QString clipPath = folder.filePath(name + ".mp4");
        const QString audioPath = folder.filePath(name + ".mp3");
        QVERIFY2(QFile::copy(videoClip, clipPath) && QFile::copy(audioClip, audioPath), qPrintable(name));
        video.rowList += rowOf(clipPath);
        sound.rowList += rowOf(audioPath);
    }
    // Hostile names as head and tail too; the fixed size lets later rows reuse them.
    SpecialMergeOptions o =
        options(MergeMode::FixedHeadTail, {video.rowList.first().inputPath()}, {video.rowList.last().inputPath()});
    o.encode.outSize = "128×96";
    video.outDir = m_out + "/video";
    QVERIFY(QDir().mkpath(video.outDir));
    // On failure, every cell text is joined into the message.
    QVERIFY2(run(video, o).failed == 0, qPrintable(QStringList(video.cells.values()).join(u'|')));
    SpecialMergeOptions a =
        options(MergeMode::AudioHeadTail, {sound.rowList.at(1).inputPath()}, {sound.rowList.at(2).inputPath()});
    sound.outDir = m_out + "/sound";
    QVERIFY(QDir().mkpath(sound.outDir));
    QVERIFY2(run(sound, a).failed == 0, qPrintable(QStringList(sound.cells.values()).join(u'|')));
    for (const QString &name : test::hostileFileNames()) {
        // Head, main and tail of 0.6 s each give 1.8 s.
        QVERIFY2(std::abs(test::mediaFacts(video.outDir + "/" + name + ".mp4").duration - 1.8) < 0.25,
                 qPrintable(name));
        QVERIFY2(std::abs(test::mediaFacts(sound.outDir + "/" + name + ".mp3").duration - 1.8) < 0.3, qPrintable(name));
    }
    // The count of entries equals the count of names, so no name produced an extra or split output
    // file.
    QCOMPARE(test::folderEntries(video.outDir).size(), test::hostileFileNames().size());
}

// Runs the tests without a GUI application; the moc include below is needed because the QObject
// class is declared in this file.
QTEST_GUILESS_MAIN(TestSpecialMergeJob)
#include "test_special_merge_job.moc"
