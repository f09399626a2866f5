// Every main-road job type through the execute button, headless, with the
// real media tool on generated clips: conversion and extraction, merge,
// crop, trim, pictures and the middle cut. Real outputs are checked, the
// status cells (a corrupt row reads its stage + "失败" and the tool's line, never "Ok"), the
// final message, hostile file names, a stop during a middle cut and an
// output folder that is the source folder.
#include "ui_page_split.h"
#include "ui_page_merge.h"
#include "ui_page_crop_trim.h"
#include "ui_page_convert.h"
#include "ui_fvantorclip.h"
#include "job_runner/option_args.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "platform/file_times.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "picture_checks.h"
#include "job_fixture.h"
#include "test_support.h"
#include "window_fixture.h"
#include "dialog_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QAbstractButton>
#include <QtTest>

using namespace vtr;
using ui::Answer;

namespace {

using test::kFinished;
using test::kPreciseHint;

// The values are the indexes chooseType puts on the type combo box, so they must follow that box's
// item order; the indexes left out belong to job types these tests do not drive.
enum Type { Split = 0, Merge = 2, CropTrim = 3, Convert = 6 };

// Reads the whole file and returns its SHA-256 digest, or an empty array when the file cannot be
// opened; the tests compare digests taken before and after a run to prove a source or an earlier
// output kept every byte.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// Absolute difference, inclusive at the edge: with the default 0.1, near(2.05, 2.0) and near(2.1,
// 2.0) hold, near(2.11, 2.0) does not.
bool near(double a, double b, double tolerance = 0.1)
{
    return qAbs(a - b) <= tolerance;
}

// A test picture at a frame rate with a tone that may end before the picture.
QString makeRateClip(const QString &dir, const QString &name, int rate, double pictureSeconds, double soundSeconds)
{
    const QString path = QDir(dir).filePath(name);
    // Two generated inputs, a test pattern at 64x48 and a 440 Hz sine at 44.1 kHz, are muxed into
    // one file, each with its own length; for rate 25 and 2.4 s the first source reads
    // "testsrc=size=64x48:rate=25:duration=2.4". "-y" lets a rerun replace an earlier file of the
    // same name.
    const QStringList args = {"-v",
                              "error",
                              "-y",
                              "-f",
                              "lavfi",
                              "-i",
                              QStringLiteral("testsrc=size=64x48:rate=%1:duration=%2").arg(rate).arg(pictureSeconds),
                              "-f",
                              "lavfi",
                              "-i",
                              QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(soundSeconds),
                              "-pix_fmt",
                              "yuv420p",
                              path};
    // A failed run gives an empty path, which every caller checks with QVERIFY before adding the
    // clip as a row.
    return test::runProgram(test::ffmpegPath(), args) == 0 ? path : QString();
}

// Seconds of sound a player hears from the first audio stream: its decoded
// samples, so a gap between parts does not count as sound.
double heardSeconds(const QString &path)
{
    // ffprobe is expected in the same folder as the tool that test::ffmpegPath returns.
    const QString probe = QFileInfo(test::ffmpegPath()).dir().filePath(QStringLiteral("ffprobe"));
    // Runs ffprobe on the first audio stream only, prints the requested entries as bare CSV
    // values, and returns the non-empty output lines; each probe may take up to 60 s.
    const auto entries = [&](const QString &what) {
        QProcess p;
        p.start(probe, {"-v", "error", "-select_streams", "a:0", "-show_entries", what, "-of", "csv=p=0", path});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    // The first line holds the stream's sample rate; a file without sound yields no line, so the
    // value becomes 0.
    const double rate = entries(QStringLiteral("stream=sample_rate")).value(0).toDouble();
    double samples = 0;
    // One line per decoded audio frame, each giving that frame's sample count, so the sum counts
    // only samples actually present.
    for (const QString &line : entries(QStringLiteral("frame=nb_samples")))
        samples += line.toDouble();
    // For example 105840 samples at 44100 Hz give 2.4 s; a rate of 0 returns 0 instead of dividing
    // by zero.
    return rate > 0 ? samples / rate : 0;
}

} // namespace

// Each test builds rows in the media grid, sets the option pages, presses the execute button and
// then checks the files, the grid's status cells and the scripted dialogs; m_window, m_handler,
// m_script, m_work, m_dir and m_killed come from test::WindowTest, not from this class.
class TestExecuteJobs : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests and builds the shared clips the tests copy from.
    void initTestCase();
    // Runs before each test, so every test starts with a new window, an empty output folder and no
    // run logs.
    void init();
    void cleanup();

    void conversion_data();
    void conversion();
    void audioFromClipWithoutSound();
    void mergeByStreamCopy();
    void mergeAfterNormalising();
    void normalisedMergeKeepsPictureAndSoundTogether_data();
    void normalisedMergeKeepsPictureAndSoundTogether();
    void cropModesAndPresets_data();
    void cropModesAndPresets();
    void refusedCropFailsTheRow();
    void headAndTailTrim_data();
    void headAndTailTrim();
    void pictures_data();
    void pictures();
    void pictureFolderHoldingASource();
    void middleCut();
    void middleCutWithoutWorkingAccelerator();
    void hostileNames_data();
    void hostileNames();
    void stopDuringMiddleCutEndsBothTools();
    void closingDuringAJobStopsItFirst();
    void durationsToTheMillisecond_data();
    void durationsToTheMillisecond();
    void sameNameOutputsInOneRun_data();
    void sameNameOutputsInOneRun();
    void outputFolderIsTheSourceFolder_data();
    void outputFolderIsTheSourceFolder();
    void workFolderAsOutputFolderKeepsResults_data();
    void workFolderAsOutputFolderKeepsResults();

private:
    // setChecked only emits toggled when the state changes, so ticking a box that is already
    // ticked changes nothing.
    void tick(QAbstractButton *box, bool on = true) const { box->setChecked(on); }
    void setText(QLineEdit *box, const QString &text) const { box->setText(text); }
    // Takes one of the Type values; the matching option page is then filled by the test.
    void chooseType(int type) const { ui<Ui::FVantorclip>().CmbType->setCurrentIndex(type); }
    // The media grid; column 6 is the status cell that cell and tip read.
    QTableWidget *grid() const { return ui<Ui::FVantorclip>().MSF; }
    // Read after a run, because every output is looked for relative to this folder.
    QString outDir() const { return ui<Ui::FVantorclip>().LOutDir->text(); }
    void setOutDir(const QString &path) const { ui<Ui::FVantorclip>().LOutDir->setText(path); }

    // A grid row for a file; width, height and duration from the probe
    // unless given (a corrupt file gets the values of a good one).
    void addRow(const QString &path, int width = -1, int height = -1, double duration = -1);
    // Text of the status cell of a row, or an empty string when the row has no item in that column
    // yet.
    QString cell(int row) const;
    // Tooltip of the same status cell, where the failing tool's own output lines are expected to
    // appear.
    QString tip(int row) const;
    // Copies a clip under a new name into a folder; the target is removed first because
    // QFile::copy refuses to overwrite, and an empty path means the copy failed.
    QString copyInto(const QString &clip, const QString &folder, const QString &name);
    // Writes a file that is not media, so only the tool's attempt to read it can fail.
    QString corruptFile(const QString &folder, const QString &name);
    // A fresh folder with a copy of m_clip ("clip.mp4") as a row and a
    // corrupt file ("broken.mp4", with a good row's values) after it.
    QString addClipAndBrokenRow(const QString &folderName);
    // The crop page trimming the head (and the tail, when given), in ms.
    void chooseTrim(const QString &head, const QString &tail = {});
    // The crop page cutting out `length` ms from `start` ms.
    void chooseMiddleCut(const QString &start, const QString &length);
    // Two rows of an 8 s 1280x720 clip in a fresh folder and a precise middle
    // cut: parts slow enough to catch both tools at work. The clip's path.
    QString chooseSlowMiddleCut(const QString &folderName);
    // Presses CmdDo; `hint` when the precise-cut question comes first.
    void execute(bool hint = false);
    // The command lines of the tool runs since init, from the run logs.
    QStringList commandLinesRun() const;

    QString m_clip;    // 2 s, 64x48, sound at 44.1 kHz, a key frame every 5 frames
    QString m_clip48k; // 2 s, 64x48, sound at 48 kHz
    QString m_subbed;  // m_clip with an SRT subtitle, in Matroska
};

// Makes the work folder the window uses and the three shared clips; any failure here stops every
// test, since all of them copy from these files.
void TestExecuteJobs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The folder must exist before init starts the window with it as the work folder.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    m_clip = test::makeCutClip(m_dir.path(), QStringLiteral("clip.mp4"), 2);
    test::ClipSpec rate48k;
    rate48k.sampleRate = 48000;
    m_clip48k = test::makeClip(m_dir.path(), QStringLiteral("clip48k.mkv"), rate48k);
    QVERIFY(!m_clip.isEmpty() && !m_clip48k.isEmpty());

    // Two cues, "Hello" from 0 to 1 s and "World" from 1 to 2 s, with CRLF line ends; the subtitle
    // conversion later looks for "World" in its extracted text.
    const QString srt = m_dir.filePath(QStringLiteral("cues.srt"));
    QFile f(srt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n\r\n2\r\n00:00:01,000 --> 00:00:02,000\r\nWorld\r\n");
    f.close();
    m_subbed = m_dir.filePath(QStringLiteral("subbed.mkv"));
    // "-c copy" keeps the clip's picture and sound as they are, and "-c:s srt" stores the second
    // input as an SRT subtitle track in the Matroska output.
    QCOMPARE(test::runProgram(test::ffmpegPath(),
                              {"-v", "error", "-y", "-i", m_clip, "-i", srt, "-c", "copy", "-c:s", "srt", m_subbed}),
             0);
}

void TestExecuteJobs::init()
{
    // The window runs with the shared work folder; the output folder set next replaces whatever
    // the window had.
    startWindow(m_dir.filePath(QStringLiteral("work")), true);
    tick(ui<Ui::FVantorclip>().ChBat);
    setOutDir(freshFolder(QStringLiteral("out")));
    // The run logs are removed so commandLinesRun only sees the tool runs of the current test.
    QDir(m_work + QStringLiteral("/logs")).removeRecursively();
}

void TestExecuteJobs::cleanup()
{
    // A window that cannot be closed fails the test that left it in that state.
    QVERIFY(endWindow());
}

// A negative width, height or duration means that value is taken from the probe; the file is
// probed even when all three are given, and for a corrupt file the probe's values are simply not
// used.
void TestExecuteJobs::addRow(const QString &path, int width, int height, double duration)
{
    const test::MediaFacts facts = test::mediaFacts(path);
    // mediaRow takes the duration before the width and height, unlike the order of this method's
    // parameters.
    m_window->mediaList()->appendRow(test::mediaRow(path, duration < 0 ? facts.duration : duration,
                                                    width < 0 ? facts.width : width,
                                                    height < 0 ? facts.height : height));
}

QString TestExecuteJobs::cell(int row) const
{
    // Column 6 is the status column; a row that was never given a status has no item there.
    const QTableWidgetItem *item = grid()->item(row, 6);
    return item ? item->text() : QString();
}

QString TestExecuteJobs::tip(int row) const
{
    const QTableWidgetItem *item = grid()->item(row, 6);
    return item ? item->toolTip() : QString();
}

QString TestExecuteJobs::copyInto(const QString &clip, const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    QFile::remove(path);
    return QFile::copy(clip, path) ? path : QString();
}

QString TestExecuteJobs::corruptFile(const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The QFile closes when the function returns, before the caller adds the path as a row, so the
    // bytes are on disk by then.
    f.write(QByteArray(20000, '\x17'));
    return path;
}

QString TestExecuteJobs::addClipAndBrokenRow(const QString &folderName)
{
    // The corrupt row gets 64x48 and 2 s, the shape of m_clip, so it looks like a good row until
    // the tool tries to read it.
    const QString src = freshFolder(folderName);
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);
    return src;
}

void TestExecuteJobs::chooseTrim(const QString &head, const QString &tail)
{
    // The head box is always ticked; the tail box is touched only when a tail is given, so a
    // head-only trim leaves it as the window had it. chooseTrim("400", "600") on the 2 s clip
    // leaves 1.0 s, as headAndTailTrim expects.
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChReHead);
    setText(ui<Ui::PageCropTrim>().TReCut0, head);
    if (!tail.isEmpty()) {
        tick(ui<Ui::PageCropTrim>().ChReEnd);
        setText(ui<Ui::PageCropTrim>().TReCut1, tail);
    }
}

void TestExecuteJobs::chooseMiddleCut(const QString &start, const QString &length)
{
    chooseType(CropTrim);
    // TReCut2 holds the start and TReCut3 the length, both in ms: "600" and "800" on the 2 s clip
    // leave 2.0 - 0.8 = 1.2 s.
    tick(ui<Ui::PageCropTrim>().ChReMid);
    setText(ui<Ui::PageCropTrim>().TReCut2, start);
    setText(ui<Ui::PageCropTrim>().TReCut3, length);
}

QString TestExecuteJobs::chooseSlowMiddleCut(const QString &folderName)
{
    // An 8 s 1280x720 clip made with the fastest encoder preset; a precise cut re-encodes both
    // parts, which takes long enough for the stop and close tests to catch two tool processes
    // running.
    test::ClipSpec shape;
    shape.seconds = 8;
    shape.width = 1280;
    shape.height = 720;
    shape.extra = {QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    const QString slow = test::makeClip(freshFolder(folderName), QStringLiteral("slow.mp4"), shape);
    // An empty path tells the caller the clip could not be made; no rows are added then.
    if (slow.isEmpty())
        return {};
    addRow(slow);
    addRow(slow);
    // Cuts 1 s starting at 4 s, so each row would give 7 s; the precise box means the hint
    // question is not asked.
    chooseMiddleCut(QStringLiteral("4000"), QStringLiteral("1000"));
    tick(ui<Ui::PageCropTrim>().ChCutAcc2);
    return slow;
}

void TestExecuteJobs::execute(bool hint)
{
    // The scripted answers are used in the order the questions appear, so the hint's Yes must come
    // before the final No.
    m_script.answers.clear();
    m_script.shownMessages.clear();
    if (hint)
        m_script.answers << QVariant::fromValue(Answer::Yes);
    m_script.answers << QVariant::fromValue(Answer::No); // do not open the output folder
    // The checks below rely on the run having ended when click returns, which the last check
    // confirms.
    ui<Ui::FVantorclip>().CmdDo->click();
    // The last question says how the run went: the plain text only when
    // every row went well.
    const bool stopped = m_window->statusPanel(4).startsWith(QStringLiteral("状态：操作已终止"));
    QString finished = stopped ? QStringLiteral("处理已终止") : QStringLiteral("处理完毕");
    // For a run that was not stopped with one failed row the question becomes "处理完毕，1个文件处理失败！
    // 要打开输出目录吗？".
    if (m_handler->failedRows() > 0)
        finished += QStringLiteral("，%1个文件处理失败").arg(m_handler->failedRows());
    finished += QStringLiteral("！  要打开输出目录吗？");
    // Guards the text built here against test::kFinished: the plain message may only come out when
    // nothing was stopped and no row failed.
    QVERIFY(finished != kFinished || (!stopped && m_handler->failedRows() == 0));
    QStringList expected;
    if (hint)
        expected << kPreciseHint;
    expected << finished;
    // The whole list is compared, so any extra dialog shown during the run fails the test.
    QCOMPARE(m_script.shownMessages, expected);
    QVERIFY(!m_handler->running());
}

// One line per log file, in file name order: the first line of each, trimmed; a log that cannot be
// opened is skipped.
QStringList TestExecuteJobs::commandLinesRun() const
{
    QStringList lines;
    const QDir logs(m_work + QStringLiteral("/logs"));
    for (const QString &name : logs.entryList(QDir::Files, QDir::Name)) {
        QFile f(logs.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(f.readLine()).trimmed();
    }
    return lines;
}

// ---------------------------------------------------------------- conversion

void TestExecuteJobs::conversion_data()
{
    // Each data row drives one conversion option on a good source plus, except for the date modes,
    // a corrupt row after it.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("output"); // the good row's output name
    QTest::addColumn<QString>("format"); // general format of the output ("" for text)
    QTest::addColumn<int>("width");      // 0: no video
    QTest::addColumn<int>("height");
    QTest::newRow("to another type") << "mkv"
                                     << "clip.mkv"
                                     << "Matroska" << 64 << 48;
    QTest::newRow("compression") << "compress"
                                 << "clip.mp4"
                                 << "MPEG-4" << 64 << 48;
    QTest::newRow("audio extraction") << "audio"
                                      << "clip.mp3"
                                      << "MPEG Audio" << 0 << 0;
    QTest::newRow("subtitle extraction") << "subtitle"
                                         << "subbed.srt"
                                         << "" << 0 << 0;
    QTest::newRow("landscape to portrait") << "portrait"
                                           << "clip.mp4"
                                           << "MPEG-4" << 720 << 960;
    QTest::newRow("pitch at the source's rate") << "pitch"
                                                << "clip48k.mkv"
                                                << "Matroska" << 64 << 48;
    // The source's file time is set to 2021-07-26 14:30:05 in conversion, so the output named
    // after that date is 20210726143005.mp4.
    QTest::newRow("named after the source's date") << "datename"
                                                   << "20210726143005.mp4"
                                                   << "MPEG-4" << 64 << 48;
    QTest::newRow("source's date kept") << "datekeep"
                                        << "clip.mp4"
                                        << "MPEG-4" << 64 << 48;
}

void TestExecuteJobs::conversion()
{
    QFETCH(QString, mode);
    QFETCH(QString, output);
    QFETCH(QString, format);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString src = freshFolder(QStringLiteral("conv_src"));
    // The subtitle mode needs the Matroska clip with a subtitle track and the pitch mode the 48
    // kHz clip; every other mode converts m_clip.
    const QString good = mode == u"subtitle" ? copyInto(m_subbed, src, QStringLiteral("subbed.mkv"))
                         : mode == u"pitch"  ? copyInto(m_clip48k, src, QStringLiteral("clip48k.mkv"))
                                             : copyInto(m_clip, src, QStringLiteral("clip.mp4"));
    // Every mode sets this time, but only the date modes check it.
    const QDateTime sourceDate(QDate(2021, 7, 26), QTime(14, 30, 5));
    QVERIFY(platform::setFileTimes(good, sourceDate));
    addRow(good);
    if (!mode.startsWith(QLatin1String("date"))) // a corrupt row would take the same date name
        addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);

    chooseType(Convert);
    auto *outType = ui<Ui::PageConvert>().CmbOutType;
    if (mode == u"mkv" || mode == u"pitch")
        outType->setCurrentIndex(outType->findText(QStringLiteral("*.mkv")));
    if (mode == u"compress") {
        // CRF 40 with compression only; the last check wants an output smaller than its source.
        tick(ui<Ui::PageConvert>().ChComp);
        setText(ui<Ui::PageConvert>().TCRF, QStringLiteral("40"));
        tick(ui<Ui::PageConvert>().ChCompOnly);
    } else if (mode == u"audio") {
        tick(ui<Ui::PageConvert>().ChAudio);
    } else if (mode == u"subtitle") {
        tick(ui<Ui::PageConvert>().ChSubTitle);
        auto *sub = ui<Ui::PageConvert>().CmbSub;
        sub->setCurrentIndex(sub->findText(QStringLiteral("srt")));
        // A third row without a subtitle: it must end as OK with its own "no subtitle" text, not
        // as a failure, so the failure count stays 1.
        addRow(copyInto(m_clip, src, QStringLiteral("nosub.mp4"))); // nothing to extract
    } else if (mode == u"portrait") {
        tick(ui<Ui::PageConvert>().ChHToV);
        tick(ui<Ui::PageConvert>().ChSizeMe);
    } else if (mode == u"pitch") {
        tick(ui<Ui::PageConvert>().ChTone);
        ui<Ui::PageConvert>().CmbTone->setCurrentIndex(1);
    } else if (mode == u"datename") {
        tick(ui<Ui::PageConvert>().ChDateMod);
    } else if (mode == u"datekeep") {
        tick(ui<Ui::PageConvert>().ChModDate);
    }

    execute();

    const QString out = outDir() + u'/' + output;
    // The good row reads the stage's OK text, the output size in Mb or kb, then a time as h:mm:ss.
    QVERIFY2(QRegularExpression(QStringLiteral("^转换/压缩/提取OK！[0-9.]+(Mb|kb)；\\d+:\\d\\d:\\d\\d$"))
                 .match(cell(0))
                 .hasMatch(),
             qPrintable(cell(0) + u' ' + tip(0)));
    // Only one row runs in the date modes: the output must be the only file, and its modified time
    // equals the source's only when the date is to be kept.
    if (mode.startsWith(QLatin1String("date"))) {
        QCOMPARE(test::folderEntries(outDir()), QStringList{output});
        QCOMPARE(QFileInfo(out).lastModified() == sourceDate, mode == u"datekeep");
        QVERIFY(near(test::mediaFacts(out).duration, 2.0));
        return;
    }
    // The corrupt row's cell is the stage text, "失败", the file name and the tool's own line, word
    // for word.
    QCOMPARE(cell(1), QStringLiteral("转换/压缩/提取中...失败：broken.mp4: Invalid data found when processing input"));
    QVERIFY(!tip(1).isEmpty());
    if (mode == u"subtitle") {
        QVERIFY2(cell(2).startsWith(QStringLiteral("转换/压缩/提取OK！无字幕；")), qPrintable(cell(2)));
        QFile text(out);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(text.readAll().contains("World"));
        QCOMPARE(m_handler->failedRows(), 1);
        QCOMPARE(test::folderEntries(outDir()), QStringList{output});
        return;
    }
    QCOMPARE(m_handler->failedRows(), 1);
    // The status panel ends with the failure count as well as the final question.
    QVERIFY(m_window->statusPanel(4).endsWith(QStringLiteral("；1个文件处理失败")));
    QCOMPARE(test::folderEntries(outDir()), QStringList{output});
    const test::MediaFacts facts = test::mediaFacts(out);
    QCOMPARE(facts.format, format);
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    // Width 0 marks an output without picture, the audio extraction here, so that row expects no
    // video stream.
    QCOMPARE(facts.videoStreams, width > 0 ? 1 : 0);
    QCOMPARE(facts.audioStreams, 1);
    // A pitch filter built for another rate would stretch the sound.
    QVERIFY2(near(facts.duration, 2.0), qPrintable(QString::number(facts.duration)));
    if (mode == u"pitch")
        QCOMPARE(facts.sampleRate, 48000);
    if (mode == u"compress")
        QVERIFY(QFileInfo(out).size() < QFileInfo(good).size());
}

void TestExecuteJobs::audioFromClipWithoutSound()
{
    // A clip without sound first, then a normal one: the first row fails, and the second must
    // still run to the end.
    const QString src = freshFolder(QStringLiteral("mute_src"));
    test::ClipSpec mute;
    mute.audio = false;
    addRow(test::makeClip(src, QStringLiteral("mute.mp4"), mute));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    chooseType(Convert);
    tick(ui<Ui::PageConvert>().ChAudio);

    execute();

    // The row says why in the user's words; the tool's own lines stay in the tip.
    QCOMPARE(cell(0), QStringLiteral("转换/压缩/提取中...失败：源文件没有音频"));
    QVERIFY2(tip(0).contains(QStringLiteral("does not contain any stream")), qPrintable(tip(0)));
    QVERIFY2(cell(1).startsWith(QStringLiteral("转换/压缩/提取OK！")), qPrintable(cell(1)));
    // Only the second row's MP3 exists; the failed row leaves no file behind.
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("clip.mp3")});
    QCOMPARE(m_handler->failedRows(), 1);
}

// --------------------------------------------------------------------- merge

void TestExecuteJobs::mergeByStreamCopy()
{
    const QString src = freshFolder(QStringLiteral("merge_src"));
    // Three copies of the same 2 s clip join without re-encoding, since every part has one shape.
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"})
        addRow(copyInto(m_clip, src, QString::fromLatin1(name)));
    chooseType(Merge);
    tick(ui<Ui::FVantorclip>().ChBat, false); // the merge takes every row all the same
    // The typed name "合并 -1" is expected to come out as "合并 1.mp4", checked below.
    setText(ui<Ui::PageMerge>().TMergeName, QStringLiteral("合并 -1"));

    execute();

    const QString out = outDir() + QStringLiteral("/合并 1.mp4");
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("合并 1.mp4")});
    const test::MediaFacts facts = test::mediaFacts(out);
    // Three 2 s parts give 6 s, within 0.2 s.
    QVERIFY2(near(facts.duration, 6.0, 0.2), qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.width, 64);
    QCOMPARE(facts.audioStreams, 1);
    // The merge's status is written only in the last row's cell; the first row's cell stays empty.
    QVERIFY2(cell(2).startsWith(QStringLiteral("Ok！")), qPrintable(cell(2)));
    QCOMPARE(cell(0), QString());

    // A row the join cannot read: the join fails and says so.
    addRow(corruptFile(src, QStringLiteral("d.mp4")), 64, 48, 2);
    setOutDir(freshFolder(QStringLiteral("merge_out2")));
    m_script.answers = {QVariant::fromValue(Answer::No)};
    m_script.shownMessages.clear();
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("未生成合并后的视频：没有媒体流，不能合并：d.mp4\r\n"
                                                                "处理完毕，1个文件处理失败！  要打开输出目录吗？")});
    QCOMPARE(cell(3), QStringLiteral("合并中...失败：没有媒体流，不能合并：d.mp4"));
    QVERIFY(!tip(3).isEmpty());
    QCOMPARE(m_handler->failedRows(), 1);
    QVERIFY(test::folderEntries(outDir()).isEmpty());
}

void TestExecuteJobs::mergeAfterNormalising()
{
    // Parts of different sizes, frame rates and sample rates, with ChAllSame unticked, so each
    // part is preprocessed before the join.
    const QString src = freshFolder(QStringLiteral("norm_src"));
    test::ClipSpec wide;
    wide.seconds = 1;
    wide.width = 96;
    wide.height = 48;
    wide.rate = 30;
    wide.sampleRate = 48000;
    test::ClipSpec square;
    square.seconds = 1.5;
    square.width = 80;
    square.height = 60;
    addRow(copyInto(m_clip, src, QStringLiteral("a.mp4")));
    addRow(test::makeClip(src, QStringLiteral("b.mp4"), wide));
    addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);
    addRow(test::makeClip(src, QStringLiteral("c.avi"), square));
    chooseType(Merge);
    tick(ui<Ui::PageMerge>().ChAllSame, false);
    // An odd size: the finished merge must be 160x120.
    ui<Ui::PageMerge>().CmbVSize->setEditText(QStringLiteral("159x119"));
    setText(ui<Ui::PageMerge>().TMergeName, QStringLiteral("joined"));

    m_script.answers = {QVariant::fromValue(Answer::No)};
    m_script.shownMessages.clear();
    ui<Ui::FVantorclip>().CmdDo->click();

    // A part that cannot be read: no merge is made; each row keeps its own state.
    for (int row : {0, 1, 3})
        QVERIFY2(cell(row).startsWith(QStringLiteral("合并预处理中Ok！")), qPrintable(cell(row)));
    QCOMPARE(cell(2), QStringLiteral("合并预处理中...失败：broken.mp4: Invalid data found when processing input"));
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("未生成合并后的视频：有视频预处理失败\r\n"
                                                                "处理完毕，1个文件处理失败！  要打开输出目录吗？")});
    QCOMPARE(m_handler->failedRows(), 1);
    QVERIFY(test::folderEntries(outDir()).isEmpty());

    // The part mended, the merge runs again: the name takes the last row's
    // extension and the size is raised to even numbers.
    QFile::remove(src + QStringLiteral("/broken.mp4"));
    QVERIFY(QFile::copy(m_clip, src + QStringLiteral("/broken.mp4")));
    execute();
    for (int row : {0, 1, 2, 3})
        QVERIFY2(cell(row).startsWith(QStringLiteral("合并预处理中Ok！")), qPrintable(cell(row) + u' ' + tip(row)));
    // The last row is c.avi, so the output takes ".avi".
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("joined.avi")});
    const test::MediaFacts facts = test::mediaFacts(outDir() + QStringLiteral("/joined.avi"));
    QCOMPARE(facts.width, 160);
    QCOMPARE(facts.height, 120);
    QCOMPARE(facts.audioStreams, 1);
    QVERIFY2(near(facts.duration, 6.5, 0.35), qPrintable(QString::number(facts.duration)));
    QCOMPARE(m_handler->failedRows(), 0);
}

void TestExecuteJobs::normalisedMergeKeepsPictureAndSoundTogether_data()
{
    // Parts as "<frame rate>:<picture seconds>:<sound seconds>".
    QTest::addColumn<QStringList>("parts");
    // A part written "25:2.4:1.5" is 2.4 s of picture at 25 fps with sound that stops at 1.5 s.
    QTest::newRow("25 then 30 fps") << QStringList{"25:2.4:2.4", "30:3.2:3.2"};
    QTest::newRow("30 then 25 fps") << QStringList{"30:3.2:3.2", "25:2.4:2.4"};
    QTest::newRow("25, 30, 60 fps") << QStringList{"25:1.2:1.2", "30:1.6:1.6", "60:1.0:1.0"};
    QTest::newRow("a part's sound ends early") << QStringList{"25:2.4:1.5", "30:3.2:3.2"};
}

void TestExecuteJobs::normalisedMergeKeepsPictureAndSoundTogether()
{
    // Also sums the picture seconds and keeps the first part's frame rate, which sets the
    // tolerances: for "25, 30, 60" the sum is 3.8 s and one frame 0.04 s.
    QFETCH(QStringList, parts);
    const QString src = freshFolder(QStringLiteral("rates_src"));
    double pictureSeconds = 0;
    int firstRate = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList f = parts.at(i).split(u':');
        const QString clip = makeRateClip(src, QStringLiteral("part%1.mp4").arg(i), f.at(0).toInt(), f.at(1).toDouble(),
                                          f.at(2).toDouble());
        QVERIFY(!clip.isEmpty());
        addRow(clip);
        pictureSeconds += f.at(1).toDouble();
        if (firstRate == 0)
            firstRate = f.at(0).toInt();
    }
    chooseType(Merge);
    tick(ui<Ui::PageMerge>().ChAllSame, false);
    ui<Ui::PageMerge>().CmbVSize->setEditText(QStringLiteral("160x120"));
    setText(ui<Ui::PageMerge>().TMergeName, QStringLiteral("joined"));

    execute();

    // The last row's cell shows whether preprocessing reached the final part; its tip is printed
    // when it did not.
    QVERIFY2(cell(parts.size() - 1).startsWith(QStringLiteral("合并预处理中Ok！")), qPrintable(tip(parts.size() - 1)));
    const QString output = outDir() + QStringLiteral("/joined.mp4");
    const test::AudioFacts streams = test::audioFacts(output);
    const double frame = 1.0 / firstRate;
    const QString facts = QStringLiteral("picture %1, sound %2, heard %3")
                              .arg(streams.videoDuration)
                              .arg(streams.duration)
                              .arg(heardSeconds(output));
    // The picture is as long as the parts together, within two frames, and
    // the sound runs beside it to the end, within a frame.
    QVERIFY2(near(streams.videoDuration, pictureSeconds, 2 * frame + 0.001), qPrintable(facts));
    QVERIFY2(near(streams.duration, streams.videoDuration, frame + 0.001), qPrintable(facts));
    // heardSeconds counts decoded samples, so in the early-ending case the missing 0.9 s must be
    // there as real samples, not as a gap in time stamps.
    QVERIFY2(near(heardSeconds(output), streams.videoDuration, frame + 0.001), qPrintable(facts));
}

// ---------------------------------------------------------------- crop page

void TestExecuteJobs::cropModesAndPresets_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("percent");
    // Margins are given in the order top, bottom, left, right, the order of the four boxes filled
    // in cropModesAndPresets.
    QTest::addColumn<QStringList>("margins"); // top, bottom, left, right
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    const QStringList none{"0", "0", "0", "0"};
    // In pixels: 64 - 10 - 6 = 48 wide and 48 - 4 - 8 = 36 high; at 25 % on each side, half of
    // 64x48 remains, 32x24.
    QTest::newRow("margins in pixels") << 0 << false << QStringList{"4", "8", "10", "6"} << false << 48 << 36;
    QTest::newRow("margins in percent") << 0 << true << QStringList{"25", "25", "25", "25"} << false << 32 << 24;
    QTest::newRow("no margins: no crop") << 0 << false << none << false << 64 << 48;
    // The presets keep one side of the 64x48 picture: 16:9 keeps the width (64x36), 9:16 and 3:4
    // keep the height (28x48 and 36x48).
    QTest::newRow("9:16") << 1 << false << none << false << 28 << 48;
    QTest::newRow("16:9") << 2 << false << none << false << 64 << 36;
    QTest::newRow("3:4") << 3 << false << none << false << 36 << 48;
    // With ChForce ticked the 3:4 output is scaled to 720x960 instead.
    QTest::newRow("3:4 at 720x960") << 3 << false << none << true << 720 << 960;
}

void TestExecuteJobs::cropModesAndPresets()
{
    QFETCH(int, preset);
    QFETCH(bool, percent);
    QFETCH(QStringList, margins);
    QFETCH(bool, force);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString src = freshFolder(QStringLiteral("crop_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    // Only the two preset-0 rows in pixels get a corrupt row.
    const bool withCorrupt = preset == 0 && !percent; // one corrupt row is enough for the page
    if (withCorrupt)
        addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChReHead);
    // A head trim of 0 ms makes the crop page run with cropping only.
    setText(ui<Ui::PageCropTrim>().TReCut0, QStringLiteral("0")); // a crop without trimming
    tick(ui<Ui::FVantorclip>().ChSizeCut);
    ui<Ui::PageCropTrim>().CmbCut->setCurrentIndex(preset);
    tick(ui<Ui::PageCropTrim>().ChForce, force);
    tick(ui<Ui::FVantorclip>().ChPercentCut, percent);
    const Ui::FVantorclip &main = ui<Ui::FVantorclip>();
    const QList<QLineEdit *> boxes = {main.TCutSize0, main.TCutSize1, main.TCutSize2, main.TCutSize3};
    for (int i = 0; i < 4; ++i)
        setText(boxes.at(i), margins.at(i));

    // The precise box is left alone here, and the hint question comes before the run.
    execute(true);

    // The good row reads the crop's OK text, the size in Mb and a time h:mm:ss.
    QVERIFY2(QRegularExpression(QStringLiteral("^裁剪Ok[0-9.]+Mb；\\d+:\\d\\d:\\d\\d$")).match(cell(0)).hasMatch(),
             qPrintable(cell(0) + u' ' + tip(0)));
    if (withCorrupt)
        QCOMPARE(cell(1), QStringLiteral("裁剪中...失败：broken.mp4: Invalid data found when processing input"));
    const test::MediaFacts facts = test::mediaFacts(outDir() + QStringLiteral("/clip.mp4"));
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    QCOMPARE(facts.audioStreams, 1);
    QVERIFY(near(facts.duration, 2.0));
    // The corrupt row leaves no file, and the source name is kept for the crop output.
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("clip.mp4")});
}

void TestExecuteJobs::refusedCropFailsTheRow()
{
    const QString src = freshFolder(QStringLiteral("refused_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChReHead);
    tick(ui<Ui::FVantorclip>().ChSizeCut);
    // Left and right margins of 40 px each add up to 80, more than the clip's 64 px width.
    setText(ui<Ui::FVantorclip>().TCutSize2, QStringLiteral("40"));
    setText(ui<Ui::FVantorclip>().TCutSize3, QStringLiteral("40"));

    execute(true);

    // Never an uncropped file in place of the crop.
    QCOMPARE(cell(0), QStringLiteral("裁剪中...失败：画面裁剪的边距过大，裁剪后没有剩余画面！"));
    QVERIFY2(tip(0).contains(QStringLiteral("边距过大")), qPrintable(tip(0)));
    // The refused crop writes nothing, not even an uncropped copy.
    QVERIFY(test::folderEntries(outDir()).isEmpty());
}

void TestExecuteJobs::headAndTailTrim_data()
{
    QTest::addColumn<bool>("precise");
    QTest::addColumn<bool>("accelerator"); // an accelerator offered that cannot run here
    QTest::newRow("stream copy") << false << false;
    QTest::newRow("precise, second tool") << true << false;
    QTest::newRow("precise, accelerator fails: again without") << true << true;
}

void TestExecuteJobs::headAndTailTrim()
{
    QFETCH(bool, precise);
    QFETCH(bool, accelerator);
    // An enabled box counts as acceleration in use for the crop page.
    ui<Ui::FVantorclip>().ChSpeed->setEnabled(accelerator);
    addClipAndBrokenRow(QStringLiteral("trim_src"));
    // 400 ms off the head and 600 ms off the tail of a 2 s clip leave 1.0 s, checked within 0.08
    // s.
    chooseTrim(QStringLiteral("400"), QStringLiteral("600"));
    tick(ui<Ui::PageCropTrim>().ChCutAcc2, precise);

    // The hint question appears only when the precise box is not ticked.
    execute(!precise);

    QVERIFY2(cell(0).startsWith(QStringLiteral("裁剪Ok")), qPrintable(cell(0) + u' ' + tip(0)));
    QCOMPARE(cell(1), QStringLiteral("裁剪中...失败：broken.mp4: Invalid data found when processing input"));
    const test::MediaFacts facts = test::mediaFacts(outDir() + QStringLiteral("/clip.mp4"));
    QVERIFY2(near(facts.duration, 1.0, 0.08), qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.width, 64);
    QCOMPARE(facts.audioStreams, 1);
    // Tried once with the accelerator; the retry and the next row go without.
    const QStringList accelerated = commandLinesRun().filter(QStringLiteral("-noautorotate"));
    QCOMPARE(accelerated.size(), accelerator ? 1 : 0);
}

void TestExecuteJobs::middleCutWithoutWorkingAccelerator()
{
    // Precise middle cut with an accelerator offered that cannot run here:
    // the first row's parts are made again without it, the second row goes
    // without it at once.
    const QString src = freshFolder(QStringLiteral("mid_accel_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("a.mp4")));
    addRow(copyInto(m_clip, src, QStringLiteral("b.mp4")));
    ui<Ui::FVantorclip>().ChSpeed->setEnabled(true);
    // Cuts 500 ms from 500 ms on each 2 s copy, leaving 1.5 s.
    chooseMiddleCut(QStringLiteral("500"), QStringLiteral("500"));
    tick(ui<Ui::PageCropTrim>().ChCutAcc2);

    execute();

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

void TestExecuteJobs::pictures_data()
{
    QTest::addColumn<bool>("perSecond");
    QTest::newRow("per second") << true;
    QTest::newRow("per video") << false;
}

void TestExecuteJobs::pictures()
{
    // Per second the box asks for 2 pictures a second; per video it asks for 3 in all.
    QFETCH(bool, perSecond);
    const QString src = freshFolder(QStringLiteral("pic_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChFrame);
    tick(ui<Ui::PageCropTrim>().ChDrawPer, perSecond);
    setText(ui<Ui::PageCropTrim>().TFrames, perSecond ? QStringLiteral("2") : QStringLiteral("3"));

    execute(true);

    // The pictures go to a subfolder named after the source's base name, here "clip".
    const QStringList shots = test::folderEntries(outDir() + QStringLiteral("/clip"));
    if (perSecond) {
        QVERIFY2(QRegularExpression(QStringLiteral("^Ok！\\d+/\\d+；")).match(cell(0)).hasMatch(), qPrintable(cell(0)));
        // 2 pictures a second over 2 s make about 4; up to 6 are accepted, numbered from
        // 000001.jpg.
        QVERIFY2(shots.size() >= 4 && shots.size() <= 6, qPrintable(shots.join(u' ')));
        QCOMPARE(shots.first(), QStringLiteral("000001.jpg"));
        QCOMPARE(cell(1), QStringLiteral("截图中...失败：broken.mp4: Invalid data found when processing input"));
    } else {
        QVERIFY2(cell(0).startsWith(QStringLiteral("Ok！3/3；")), qPrintable(cell(0)));
        QCOMPARE(shots, QStringList({"001.jpg", "002.jpg", "003.jpg"}));
        // The failing stage's text differs by mode, so each mode checks its own wording for the
        // corrupt row.
        QCOMPARE(cell(1), QStringLiteral("转换中...失败：broken.mp4: Invalid data found when processing input"));
    }
    QCOMPARE(m_handler->failedRows(), 1);
}

void TestExecuteJobs::pictureFolderHoldingASource()
{
    // The pictures of "clip" go to <out>/clip, where the row's own source
    // lies: the numbered pictures could meet a source there, so the row is
    // refused and the folder left as it is.
    const QString out = freshFolder(QStringLiteral("pic_out"));
    // The picture folder the run would use already holds the row's own source.
    const QString folder = out + QStringLiteral("/clip");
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
    // The folder still holds only the source: no picture was written next to it.
    QCOMPARE(test::folderEntries(folder), QStringList{QStringLiteral("clip.mp4")});
}

void TestExecuteJobs::middleCut()
{
    addClipAndBrokenRow(QStringLiteral("mid_src"));
    // 800 ms cut from 600 ms on the 2 s clip leaves 1.2 s, checked within 0.08 s.
    chooseMiddleCut(QStringLiteral("600"), QStringLiteral("800"));

    execute(true);

    QVERIFY2(cell(0).startsWith(QStringLiteral("裁剪Ok")), qPrintable(cell(0) + u' ' + tip(0)));
    QCOMPARE(cell(1), QStringLiteral("裁剪中...失败：broken.mp4: Invalid data found when processing input"));
    const test::MediaFacts facts = test::mediaFacts(outDir() + QStringLiteral("/clip.mp4"));
    QVERIFY2(near(facts.duration, 1.2, 0.08), qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.audioStreams, 1);
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("clip.mp4")});
}

// ------------------------------------------------------------ hostile names

void TestExecuteJobs::hostileNames_data()
{
    // One run per job type; the crop page's other modes meet the same names
    // in their builders' tests.
    QTest::addColumn<QString>("job");
    // Each job type runs over all the hostile names at once, in a source folder and an output
    // folder whose own names hold quotes, $, brackets, % and ;.
    QTest::newRow("conversion") << "convert";
    QTest::newRow("merge") << "merge";
    QTest::newRow("crop page: trim with crop") << "trim";
}

void TestExecuteJobs::hostileNames()
{
    QFETCH(QString, job);
    // Every hostile name in the source folder and in a hostile output folder.
    const QString src = freshFolder(QStringLiteral("hostile src 'a' $b [c]"));
    setOutDir(freshFolder(QStringLiteral("hostile out \"d\" 50% ;e")));
    const QStringList names = test::hostileFileNames();
    for (const QString &name : names)
        addRow(copyInto(m_clip, src, name + QStringLiteral(".mp4")));

    QStringList expected;
    bool hint = true;
    if (job == u"convert") {
        chooseType(Convert);
        auto *outType = ui<Ui::PageConvert>().CmbOutType;
        outType->setCurrentIndex(outType->findText(QStringLiteral("*.mkv")));
        hint = false;
        for (const QString &name : names)
            expected += name + QStringLiteral(".mkv");
    } else if (job == u"merge") {
        chooseType(Merge);
        // The merge name is every hostile name joined by spaces; the expected output name comes
        // from mergeOutputName below.
        setText(ui<Ui::PageMerge>().TMergeName, names.join(u' '));
        hint = false;
    } else {
        // A 500 ms head trim plus the 9:16 preset without force: each output is 1.5 s and 28 px
        // wide.
        chooseTrim(QStringLiteral("500"));
        tick(ui<Ui::FVantorclip>().ChSizeCut);
        ui<Ui::PageCropTrim>().CmbCut->setCurrentIndex(1);
        tick(ui<Ui::PageCropTrim>().ChForce, false);
        for (const QString &name : names)
            expected += name + QStringLiteral(".mp4");
    }

    execute(hint);

    QCOMPARE(m_handler->failedRows(), 0);
    if (job == u"merge") {
        // The merge of n 2 s parts must last about 2n s, within 0.5 s.
        const QString made = mergeOutputName(names.join(u' ')) + QStringLiteral(".mp4");
        QCOMPARE(test::folderEntries(outDir()), QStringList{made});
        QVERIFY(near(test::mediaFacts(outDir() + u'/' + made).duration, 2.0 * names.size(), 0.5));
    } else {
        // Sorted before it is compared with the folder listing.
        expected.sort();
        QCOMPARE(test::folderEntries(outDir()), expected);
        // Row i belongs to names[i], since the rows were added in that order.
        for (int row = 0; row < names.size(); ++row) {
            const QString &name = names.at(row);
            QVERIFY2(!cell(row).contains(QStringLiteral("失败")), qPrintable(name + u' ' + tip(row)));
            const QString out =
                outDir() + u'/' + (job == u"convert" ? name + QStringLiteral(".mkv") : name + QStringLiteral(".mp4"));
            const test::MediaFacts facts = test::mediaFacts(out);
            const double wanted = job == u"convert" ? 2.0 : 1.5;
            QVERIFY2(near(facts.duration, wanted), qPrintable(name));
            QCOMPARE(facts.width, job == u"trim" ? 28 : 64);
        }
    }
    // The sources are untouched and nothing else appeared beside them.
    QStringList sources;
    for (const QString &name : names)
        sources += name + QStringLiteral(".mp4");
    // The source folder must hold the sources and nothing the run wrote.
    sources.sort();
    QCOMPARE(test::folderEntries(src), sources);
}

// ------------------------------------------------------ stop, same folder

void TestExecuteJobs::stopDuringMiddleCutEndsBothTools()
{
    // Parts slow enough to catch both at work: a precise cut re-encodes them.
    QVERIFY(!chooseSlowMiddleCut(QStringLiteral("slow_src")).isEmpty());
    // Cells as an earlier run over the same rows left them.
    for (int row : {0, 1})
        m_window->mediaList()->setStatus(row, QStringLiteral("Ok！1/1；00:00:01"));

    int seen = 0;
    QTimer timer;
    // Every 10 ms counts the tool processes whose path is in the work folder and sets the stop
    // flag once two are running; seen keeps the highest count.
    connect(&timer, &QTimer::timeout, this, [&] {
        const int running = int(test::toolProcessesIn(m_work).size());
        seen = std::max(seen, running);
        if (running >= 2)
            appState().stopFlag = true;
    });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    execute();
    timer.stop();

    // Exactly two means both part tools ran at once and the stop came then.
    QCOMPARE(seen, 2);
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QVERIFY2(cell(0).startsWith(QStringLiteral("已终止！")), qPrintable(cell(0)));
    QCOMPARE(cell(1), QString()); // the next row never started: not the earlier run's "Ok"
    // Exactly one process name was killed during the stop.
    QCOMPARE(m_killed, QStringList{QStringLiteral("VtrMediaTool.exe")});
    QVERIFY(m_window->statusPanel(4).startsWith(QStringLiteral("状态：操作已终止")));
    // Neither half-made part is left, and no output.
    QVERIFY(!QFileInfo::exists(m_work + QStringLiteral("/Head.mp4")));
    QVERIFY(!QFileInfo::exists(m_work + QStringLiteral("/End.mp4")));
    QVERIFY(test::folderEntries(outDir()).isEmpty());
    // Stopping, not finishing the 8 s clips, must end the run within 20 s.
    QVERIFY(clock.elapsed() < 20000);
}

void TestExecuteJobs::closingDuringAJobStopsItFirst()
{
    QVERIFY(!chooseSlowMiddleCut(QStringLiteral("close_src")).isEmpty());
    // The output of an earlier run, with the name this run writes.
    const QString earlier = outDir() + QStringLiteral("/slow.mp4");
    QFile f(earlier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("an earlier result");
    f.close();
    const QByteArray earlierHash = fileHash(earlier);

    // The window's own reaction (closing again, which quits) is left out: a
    // test program has no event loop to quit.
    QVERIFY(disconnect(m_handler, &ExecuteHandler::quitAfterRun, m_window.get(), nullptr));
    int quits = 0;
    connect(m_handler, &ExecuteHandler::quitAfterRun, this, [&] { ++quits; });
    bool closed = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        // Closes once, as soon as the first tool process is seen, and queues Ok for the question
        // that close asks.
        if (!closed && !test::toolProcessesIn(m_work).isEmpty()) {
            closed = true;
            m_script.answers << QVariant::fromValue(Answer::Ok); // "关闭程序？"
            m_window->close();
        }
    });
    timer.start(10);
    m_script.shownMessages.clear();
    QElapsedTimer clock;
    clock.start();
    // Pressed directly: the run ends through the close, which shows no final question, so
    // execute's checks do not apply.
    ui<Ui::FVantorclip>().CmdDo->click();
    timer.stop();

    QVERIFY(closed);
    QCOMPARE(quits, 1);
    // The question to close, and no question at the end of the run.
    QCOMPARE(m_script.shownMessages, QStringList{test::kQuitQuestion});
    QVERIFY(!m_handler->running());
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QVERIFY2(cell(0).startsWith(QStringLiteral("已终止！")), qPrintable(cell(0)));
    QCOMPARE(cell(1), QString());
    // No partial file anywhere, and the earlier output as it was.
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("slow.mp4")});
    QCOMPARE(fileHash(earlier), earlierHash);
    // None of the work files Head, End or List may remain.
    QCOMPARE(test::folderEntries(m_work).filter(QRegularExpression(QStringLiteral("^(Head|End|List)\\."))),
             QStringList());
    QVERIFY(clock.elapsed() < 20000);
}

void TestExecuteJobs::durationsToTheMillisecond_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<double>("each"); // expected duration of each output
    // Split into 2 equal parts: 4.6 s gives 2.3 s each, 0.52 s gives 0.26 s each.
    QTest::newRow("4.6 s in 2 equal parts") << 4.6 << "split" << QStringList{"clip_1.mp4", "clip_2.mp4"} << 2.3;
    QTest::newRow("0.52 s in 2 equal parts") << 0.52 << "split" << QStringList{"clip_1.mp4", "clip_2.mp4"} << 0.26;
    QTest::newRow("4.6 s, 0.5 s off each end") << 4.6 << "trim" << QStringList{"clip.mp4"} << 3.6;
    // 100 ms off both ends of 0.52 s leaves 0.32 s, and cutting 200 ms from 100 ms also leaves
    // 0.32 s.
    QTest::newRow("0.52 s, 0.1 s off each end") << 0.52 << "trim" << QStringList{"clip.mp4"} << 0.32;
    QTest::newRow("0.52 s, 0.2 s cut from 0.1 s") << 0.52 << "middle" << QStringList{"clip.mp4"} << 0.32;
}

void TestExecuteJobs::durationsToTheMillisecond()
{
    QFETCH(double, seconds);
    QFETCH(QString, job);
    QFETCH(QStringList, outputs);
    QFETCH(double, each);
    const QString src = freshFolder(QStringLiteral("ms_src"));
    test::ClipSpec shape;
    shape.seconds = seconds;
    const QString clip = test::makeClip(src, QStringLiteral("clip.mp4"), shape);
    QVERIFY(!clip.isEmpty());
    // The row as the media list makes it from the probe.
    m_window->mediaList()->addFile(clip);
    if (job == u"split") {
        chooseType(Split);
        tick(ui<Ui::PageSplit>().ChDivNum);
        setText(ui<Ui::PageSplit>().TDivNum, QStringLiteral("2"));
        // The split page has its own precise box, ChCutAcc; the crop page uses ChCutAcc2. Both
        // rule out the hint question.
        tick(ui<Ui::PageSplit>().ChCutAcc);
    } else {
        if (job == u"middle") {
            chooseMiddleCut(QStringLiteral("100"), QStringLiteral("200"));
        } else {
            // Clips under 1 s lose 100 ms from each end, longer ones 500 ms.
            const QString cut = seconds < 1 ? QStringLiteral("100") : QStringLiteral("500");
            chooseTrim(cut, cut);
        }
        tick(ui<Ui::PageCropTrim>().ChCutAcc2);
    }

    execute();

    QVERIFY2(!cell(0).contains(QStringLiteral("失败")), qPrintable(cell(0) + u' ' + tip(0)));
    QCOMPARE(test::folderEntries(outDir()), outputs);
    for (const QString &name : outputs) {
        const test::MediaFacts facts = test::mediaFacts(outDir() + u'/' + name);
        // Every output must match within 0.09 s and keep one picture and one sound stream.
        QVERIFY2(near(facts.duration, each, 0.09), qPrintable(name + u' ' + QString::number(facts.duration)));
        QCOMPARE(facts.videoStreams, 1);
        QCOMPARE(facts.audioStreams, 1);
    }
}

void TestExecuteJobs::sameNameOutputsInOneRun_data()
{
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("one name in two folders") << false << QStringList{"b12.mp4", "b12_1.mp4"};
    QTest::newRow("named after one date") << true << QStringList{"20210726143005.mp4", "20210726143005_1.mp4"};
}

void TestExecuteJobs::sameNameOutputsInOneRun()
{
    QFETCH(bool, byDate);
    QFETCH(QStringList, outputs);
    // Two sources whose outputs get one name: neither result is lost.
    test::ClipSpec longer;
    longer.seconds = 2;
    test::ClipSpec shorter;
    shorter.seconds = 1;
    // Sources of different lengths, 2 s and 1 s, show which output came from which row.
    const QString a = test::makeClip(freshFolder(QStringLiteral("same_a")), QStringLiteral("b12.mp4"), longer);
    const QString b = test::makeClip(freshFolder(QStringLiteral("same_b")),
                                     byDate ? QStringLiteral("other.mp4") : QStringLiteral("b12.mp4"), shorter);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    const QDateTime date(QDate(2021, 7, 26), QTime(14, 30, 5));
    // Both sources get the same time, so naming by date gives both the same name.
    QVERIFY(platform::setFileTimes(a, date) && platform::setFileTimes(b, date));
    addRow(a);
    addRow(b);
    chooseType(Convert);
    if (byDate)
        tick(ui<Ui::PageConvert>().ChDateMod);

    execute();

    QCOMPARE(m_handler->failedRows(), 0);
    QCOMPARE(test::folderEntries(outDir()), outputs);
    // The first row keeps the plain name and the second gets "_1": 2 s then 1 s.
    QVERIFY(near(test::mediaFacts(outDir() + u'/' + outputs[0]).duration, 2));
    QVERIFY(near(test::mediaFacts(outDir() + u'/' + outputs[1]).duration, 1));
}

void TestExecuteJobs::outputFolderIsTheSourceFolder_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("spelling"); // how the output folder names the source folder
    QTest::newRow("conversion, same spelling") << "convert"
                                               << "same";
    QTest::newRow("trim, with /./") << "trim"
                                    << "dot";
    QTest::newRow("trim, through a linked folder") << "trim"
                                                   << "link";
    QTest::newRow("middle cut, through a linked folder") << "middle"
                                                         << "link";
}

void TestExecuteJobs::outputFolderIsTheSourceFolder()
{
    QFETCH(QString, job);
    QFETCH(QString, spelling);
    // a.mp4 would be written as a.mp4 over itself; a_1.mp4, the first way
    // out, is the next row's source.
    const QString src = freshFolder(QStringLiteral("same"));
    // a.mp4 would be written over itself, its first free name a_1.mp4 is already a source, so it
    // becomes a_2.mp4; a_1.mp4 becomes a_1_1.mp4.
    const QString a = copyInto(m_clip, src, QStringLiteral("a.mp4"));
    const QString a1 = copyInto(m_clip, src, QStringLiteral("a_1.mp4"));
    addRow(a);
    addRow(a1);
    const QByteArray hashA = fileHash(a);
    const QByteArray hashA1 = fileHash(a1);
    const QString link = m_dir.filePath(QStringLiteral("same_link"));
    // QFile::link does not replace an existing entry, so the link left by an earlier data row is
    // removed first.
    QFile::remove(link);
    QVERIFY(QFile::link(src, link));
    // The same folder written as itself, with "/./" added, or through the link with a trailing
    // slash.
    setOutDir(spelling == u"same" ? src : spelling == u"dot" ? src + QStringLiteral("/./") : link + u'/');

    bool hint = true;
    if (job == u"convert") {
        chooseType(Convert);
        tick(ui<Ui::PageConvert>().ChComp);
        tick(ui<Ui::PageConvert>().ChCompOnly);
        // The conversion shows no hint question; the trim and the middle cut do.
        hint = false;
    } else if (job == u"trim") {
        chooseTrim(QStringLiteral("500"));
    } else {
        chooseMiddleCut(QStringLiteral("500"), QStringLiteral("500"));
    }

    execute(hint);

    QCOMPARE(m_handler->failedRows(), 0);
    // Both sources must be unchanged byte for byte.
    QCOMPARE(fileHash(a), hashA);
    QCOMPARE(fileHash(a1), hashA1);
    QCOMPARE(test::folderEntries(src), QStringList({"a.mp4", "a_1.mp4", "a_1_1.mp4", "a_2.mp4"}));
    // Compression keeps 2 s; the 500 ms head trim and the 500 ms middle cut leave 1.5 s.
    const double wanted = job == u"convert" ? 2.0 : 1.5;
    QVERIFY(near(test::mediaFacts(src + QStringLiteral("/a_2.mp4")).duration, wanted));
    QVERIFY(near(test::mediaFacts(src + QStringLiteral("/a_1_1.mp4")).duration, wanted));
}

void TestExecuteJobs::workFolderAsOutputFolderKeepsResults_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QStringList>("results");
    QTest::newRow("middle cut (Head, End, List.txt)") << "middle" << QStringList{"clip.mp4"};
    QTest::newRow("normalised merge (1.mp4, 2.mp4, List.txt)") << "merge" << QStringList{"joined.mp4"};
}

void TestExecuteJobs::workFolderAsOutputFolderKeepsResults()
{
    // The output folder starts out as the work folder: the results stay
    // there when the job ends, and only the job's own work files go.
    QFETCH(QString, job);
    QFETCH(QStringList, results);
    const QString src = freshFolder(QStringLiteral("work_out_src"));
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    // The output folder is the work folder itself, where the job also writes its own work files.
    setOutDir(m_work);
    bool hint = false;
    if (job == u"middle") {
        chooseType(CropTrim);
        tick(ui<Ui::PageCropTrim>().ChReMid);
        setText(ui<Ui::PageCropTrim>().TReCut2, QStringLiteral("600"));
        setText(ui<Ui::PageCropTrim>().TReCut3, QStringLiteral("800"));
        hint = true;
    } else {
        // A second row whose sound is 48 kHz, with ChAllSame unticked, so both parts are
        // preprocessed before the join.
        addRow(copyInto(m_clip48k, src, QStringLiteral("b.mp4")));
        chooseType(Merge);
        tick(ui<Ui::PageMerge>().ChAllSame, false);
        setText(ui<Ui::PageMerge>().TMergeName, QStringLiteral("joined"));
    }

    execute(hint);

    QCOMPARE(m_handler->failedRows(), 0);
    QStringList left = test::folderEntries(m_work);
    // The tool programs and the logs folder belong to the work folder; everything else must be the
    // results alone.
    for (const QString &own : {kToolExe, kToolExe64, QStringLiteral("logs")})
        left.removeAll(own);
    QCOMPARE(left, results);
    QVERIFY(test::mediaFacts(m_work + u'/' + results.first()).duration > 1);
    // The results are removed so later tests start with a work folder that does not hold them.
    for (const QString &result : results)
        QFile::remove(m_work + u'/' + result);
}

// Creates the application object and runs every slot of the test class; the moc include below
// supplies the code Q_OBJECT needs for a class declared in this .cpp file.
QTEST_MAIN(TestExecuteJobs)
#include "test_execute_jobs.moc"
