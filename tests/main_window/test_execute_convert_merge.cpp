// Conversion, extraction and the merges through the execute button,
// headless, with the real media tool on generated clips: real outputs are
// checked, the status cells (a corrupt row reads its stage + "失败" and the
// tool's line, never "Ok") and the final message.
#include "ui_fvantorclip.h"
#include "ui_page_convert.h"
#include "ui_page_merge.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "platform/file_times.h"
#include "execute_fixture.h"
#include "picture_checks.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace vtr;

namespace {

// A test picture at a frame rate with a tone that may end before the picture.
QString makeRateClip(const QString &dir, const QString &name, int rate, double pictureSeconds, double soundSeconds)
{
    // The clip is written straight into dir under the given name, so a later part with the same
    // name replaces it.
    const QString path = QDir(dir).filePath(name);
    // The tone is a separate lavfi input whose duration may be shorter than the picture's. In that
    // case the output's audio stream ends early, and the "sound ends early" row relies on this.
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
    // An empty string means the media tool failed, and the caller checks for it before adding the
    // row.
    return test::runProgram(test::ffmpegPath(), args) == 0 ? path : QString();
}

// Seconds of sound a player hears from the first audio stream: its decoded
// samples, so a gap between parts does not count as sound.
double heardSeconds(const QString &path)
{
    // ffprobe is looked for in the same folder as the media tool the tests already use.
    const QString probe = QFileInfo(test::ffmpegPath()).dir().filePath(QStringLiteral("ffprobe"));
    // Each query prints bare values, one per line, for the first audio stream only, because
    // csv=p=0 drops the section names. Empty lines are dropped.
    const auto entries = [&](const QString &what) {
        QProcess p;
        p.start(probe, {"-v", "error", "-select_streams", "a:0", "-show_entries", what, "-of", "csv=p=0", path});
        // Waits up to 60 s. A probe that hangs simply yields whatever output it has produced so
        // far.
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    // With no audio stream the list is empty, value(0) gives an empty string, the rate reads 0 and
    // the function returns 0.
    const double rate = entries(QStringLiteral("stream=sample_rate")).value(0).toDouble();
    double samples = 0;
    // Sums decoded samples per frame. For example, 66150 samples at 44100 Hz gives 1.5 s, however
    // long the stream's declared duration is.
    for (const QString &line : entries(QStringLiteral("frame=nb_samples")))
        samples += line.toDouble();
    return rate > 0 ? samples / rate : 0;
}

} // namespace

// Each function drives the real window headlessly through ExecuteJobsTest: add rows, set controls,
// press execute, then read the status cells, tips, output folder and messages.
class TestExecuteConvertMerge : public test::ExecuteJobsTest {
    Q_OBJECT
private Q_SLOTS:
    // Source clips are generated once and shared, and each test copies what it needs into a fresh
    // folder.
    void initTestCase() { makeClips(); }
    void init() { openWindow(); }
    // endWindow is checked after every function, so a failure there fails the function that just
    // ran.
    void cleanup() { QVERIFY(endWindow()); }

    void conversion_data();
    void conversion();
    void audioFromClipWithoutSound();
    void mergeByStreamCopy();
    void mergeAfterNormalising();
    void normalisedMergeKeepsPictureAndSoundTogether_data();
    void normalisedMergeKeepsPictureAndSoundTogether();
};

// Each row chooses a conversion mode and the facts that the good row's single output must show. A
// width of 0 also means no video stream is expected.
void TestExecuteConvertMerge::conversion_data()
{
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
    QTest::newRow("named after the source's date") << "datename"
                                                   << "20210726143005.mp4"
                                                   << "MPEG-4" << 64 << 48;
    QTest::newRow("source's date kept") << "datekeep"
                                        << "clip.mp4"
                                        << "MPEG-4" << 64 << 48;
}

void TestExecuteConvertMerge::conversion()
{
    QFETCH(QString, mode);
    QFETCH(QString, output);
    QFETCH(QString, format);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString src = freshFolder(QStringLiteral("conv_src"));
    // The subtitle mode needs a source that carries a subtitle, and the pitch mode needs the 48
    // kHz clip. Every other mode converts the plain 2-second clip.
    const QString good = mode == u"subtitle" ? copyInto(m_subbed, src, QStringLiteral("subbed.mkv"))
                         : mode == u"pitch"  ? copyInto(m_clip48k, src, QStringLiteral("clip48k.mkv"))
                                             : copyInto(m_clip, src, QStringLiteral("clip.mp4"));
    const QDateTime sourceDate(QDate(2021, 7, 26), QTime(14, 30, 5));
    // The time stamp is set on every mode, but it is only asserted on in the two date modes.
    QVERIFY(platform::setFileTimes(good, sourceDate));
    addRow(good);
    if (!mode.startsWith(QLatin1String("date"))) // a corrupt row would take the same date name
        addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);

    // The page is chosen before its controls are touched, and the conversion options are read from
    // the page at execute time.
    chooseType(Convert);
    auto *outType = ui<Ui::PageConvert>().CmbOutType;
    // The pitch mode also writes Matroska, so its expected output is clip48k.mkv.
    if (mode == u"mkv" || mode == u"pitch")
        outType->setCurrentIndex(outType->findText(QStringLiteral("*.mkv")));
    if (mode == u"compress") {
        tick(ui<Ui::PageConvert>().ChComp);
        setText(ui<Ui::PageConvert>().TCRF, QStringLiteral("40"));
        tick(ui<Ui::PageConvert>().ChCompOnly);
    } else if (mode == u"audio") {
        tick(ui<Ui::PageConvert>().ChAudio);
    } else if (mode == u"subtitle") {
        tick(ui<Ui::PageConvert>().ChSubTitle);
        auto *sub = ui<Ui::PageConvert>().CmbSub;
        sub->setCurrentIndex(sub->findText(QStringLiteral("srt")));
        addRow(copyInto(m_clip, src, QStringLiteral("nosub.mp4"))); // nothing to extract
    } else if (mode == u"portrait") {
        tick(ui<Ui::PageConvert>().ChHToV);
        tick(ui<Ui::PageConvert>().ChSizeMe);
    } else if (mode == u"pitch") {
        tick(ui<Ui::PageConvert>().ChTone);
        // Index 1 is set directly on the combo, because no tick helper applies to a level list.
        ui<Ui::PageConvert>().CmbTone->setCurrentIndex(1);
    } else if (mode == u"datename") {
        tick(ui<Ui::PageConvert>().ChDateMod);
    } else if (mode == u"datekeep") {
        tick(ui<Ui::PageConvert>().ChModDate);
    }

    execute();

    const QString out = outDir() + u'/' + output;
    // The good row's cell must end with a size in Mb or kb and an h:mm:ss time. The cell and tip
    // are printed on failure to show what the tool said.
    QVERIFY2(QRegularExpression(QStringLiteral("^转换/压缩/提取OK！[0-9.]+(Mb|kb)；\\d+:\\d\\d:\\d\\d$"))
                 .match(cell(0))
                 .hasMatch(),
             qPrintable(cell(0) + u' ' + tip(0)));
    if (mode.startsWith(QLatin1String("date"))) {
        QCOMPARE(test::folderEntries(outDir()), QStringList{output});
        // Only the keep-date mode may carry the source's time stamp over to the output.
        QCOMPARE(QFileInfo(out).lastModified() == sourceDate, mode == u"datekeep");
        QVERIFY(near(test::mediaFacts(out).duration, 2.0));
        return;
    }
    // The corrupt row's cell joins the stage text, a failure word, the file name and the tool's
    // own error line, and its tip must not be empty.
    QCOMPARE(cell(1), QStringLiteral("转换/压缩/提取中...失败：broken.mp4: Invalid data found when processing input"));
    QVERIFY(!tip(1).isEmpty());
    if (mode == u"subtitle") {
        // The row without subtitles reports success with a note instead of failing, so failedRows
        // stays at 1 (the corrupt row only) and it leaves no output file.
        QVERIFY2(cell(2).startsWith(QStringLiteral("转换/压缩/提取OK！无字幕；")), qPrintable(cell(2)));
        QFile text(out);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(text.readAll().contains("World"));
        QCOMPARE(m_handler->failedRows(), 1);
        QCOMPARE(test::folderEntries(outDir()), QStringList{output});
        return;
    }
    QCOMPARE(m_handler->failedRows(), 1);
    // Status panel 4 ends with the count of failed files.
    QVERIFY(m_window->statusPanel(4).endsWith(QStringLiteral("；1个文件处理失败")));
    QCOMPARE(test::folderEntries(outDir()), QStringList{output});
    const test::MediaFacts facts = test::mediaFacts(out);
    QCOMPARE(facts.format, format);
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    // Audio extraction must drop the picture, and every other mode keeps one video stream.
    QCOMPARE(facts.videoStreams, width > 0 ? 1 : 0);
    // Every mode, audio extraction included, keeps exactly one audio stream.
    QCOMPARE(facts.audioStreams, 1);
    // A pitch filter built for another rate would stretch the sound.
    QVERIFY2(near(facts.duration, 2.0), qPrintable(QString::number(facts.duration)));
    if (mode == u"pitch")
        QCOMPARE(facts.sampleRate, 48000);
    if (mode == u"compress")
        QVERIFY(QFileInfo(out).size() < QFileInfo(good).size());
}

void TestExecuteConvertMerge::audioFromClipWithoutSound()
{
    const QString src = freshFolder(QStringLiteral("mute_src"));
    test::ClipSpec mute;
    mute.audio = false;
    addRow(test::makeClip(src, QStringLiteral("mute.mp4"), mute));
    // A good second row shows that one failed row does not stop the rest of the batch.
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    chooseType(Convert);
    tick(ui<Ui::PageConvert>().ChAudio);

    execute();

    // The row says why in the user's words; the tool's own lines stay in the tip.
    QCOMPARE(cell(0), QStringLiteral("转换/压缩/提取中...失败：源文件没有音频"));
    QVERIFY2(tip(0).contains(QStringLiteral("does not contain any stream")), qPrintable(tip(0)));
    QVERIFY2(cell(1).startsWith(QStringLiteral("转换/压缩/提取OK！")), qPrintable(cell(1)));
    // Only the clip with sound produces an mp3, and the silent clip leaves nothing behind.
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("clip.mp3")});
    QCOMPARE(m_handler->failedRows(), 1);
}

// --------------------------------------------------------------------- merge

void TestExecuteConvertMerge::mergeByStreamCopy()
{
    const QString src = freshFolder(QStringLiteral("merge_src"));
    // Three copies of the 2-second clip, so the joined file should last about 6 s.
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"})
        addRow(copyInto(m_clip, src, QString::fromLatin1(name)));
    chooseType(Merge);
    tick(ui<Ui::FVantorclip>().ChBat, false); // the merge takes every row all the same
    // The typed name ends in "-1" while the expected file is "合并 1.mp4", so the test pins down how
    // the typed name is turned into the file name.
    setText(ui<Ui::PageMerge>().TMergeName, QStringLiteral("合并 -1"));

    execute();

    const QString out = outDir() + QStringLiteral("/合并 1.mp4");
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("合并 1.mp4")});
    const test::MediaFacts facts = test::mediaFacts(out);
    QVERIFY2(near(facts.duration, 6.0, 0.2), qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.width, 64);
    QCOMPARE(facts.audioStreams, 1);
    // The merge's status is written on the last row only, and the first row's cell stays empty.
    QVERIFY2(cell(2).startsWith(QStringLiteral("Ok！")), qPrintable(cell(2)));
    QCOMPARE(cell(0), QString());

    // A row the join cannot read: the join fails and says so.
    addRow(corruptFile(src, QStringLiteral("d.mp4")), 64, 48, 2);
    // A fresh output folder ensures the earlier merged file cannot satisfy the empty-folder check.
    setOutDir(freshFolder(QStringLiteral("merge_out2")));
    // The scripted answer declines the final message's offer to open the output folder, and
    // shownMessages starts empty so only this run's message is compared.
    m_script.answers = {QVariant::fromValue(ui::Answer::No)};
    m_script.shownMessages.clear();
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("未生成合并后的视频：没有媒体流，不能合并：d.mp4\r\n"
                                                                "处理完毕，1个文件处理失败！  要打开输出目录吗？")});
    // The failure is written on the unreadable row (row 3), not on the last good row.
    QCOMPARE(cell(3), QStringLiteral("合并中...失败：没有媒体流，不能合并：d.mp4"));
    QVERIFY(!tip(3).isEmpty());
    QCOMPARE(m_handler->failedRows(), 1);
    QVERIFY(test::folderEntries(outDir()).isEmpty());
}

void TestExecuteConvertMerge::mergeAfterNormalising()
{
    const QString src = freshFolder(QStringLiteral("norm_src"));
    // The parts differ in size, frame rate and sample rate, so they cannot be joined by stream
    // copy and must be normalised first.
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
    // The corrupt part sits between good rows, which shows that a failure in the middle still
    // blocks the merge.
    addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);
    // The last row is an .avi, and the mended run's output takes that extension.
    addRow(test::makeClip(src, QStringLiteral("c.avi"), square));
    chooseType(Merge);
    tick(ui<Ui::PageMerge>().ChAllSame, false);
    // An odd size is typed on purpose, and the run is expected to produce 160x120.
    ui<Ui::PageMerge>().CmbVSize->setEditText(QStringLiteral("159x119"));
    setText(ui<Ui::PageMerge>().TMergeName, QStringLiteral("joined"));

    m_script.answers = {QVariant::fromValue(ui::Answer::No)};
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
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("joined.avi")});
    const test::MediaFacts facts = test::mediaFacts(outDir() + QStringLiteral("/joined.avi"));
    QCOMPARE(facts.width, 160);
    QCOMPARE(facts.height, 120);
    QCOMPARE(facts.audioStreams, 1);
    // Expected length: 2 + 1 + 2 (the mended part) + 1.5 = 6.5 s, with 0.35 s allowed for the
    // joins.
    QVERIFY2(near(facts.duration, 6.5, 0.35), qPrintable(QString::number(facts.duration)));
    QCOMPARE(m_handler->failedRows(), 0);
}

void TestExecuteConvertMerge::normalisedMergeKeepsPictureAndSoundTogether_data()
{
    // Parts as "<frame rate>:<picture seconds>:<sound seconds>".
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("25 then 30 fps") << QStringList{"25:2.4:2.4", "30:3.2:3.2"};
    QTest::newRow("30 then 25 fps") << QStringList{"30:3.2:3.2", "25:2.4:2.4"};
    QTest::newRow("25, 30, 60 fps") << QStringList{"25:1.2:1.2", "30:1.6:1.6", "60:1.0:1.0"};
    // The first part's tone stops 0.9 s before its picture. Because heardSeconds counts only
    // decoded samples, this row passes only if that gap is filled with real samples.
    QTest::newRow("a part's sound ends early") << QStringList{"25:2.4:1.5", "30:3.2:3.2"};
}

void TestExecuteConvertMerge::normalisedMergeKeepsPictureAndSoundTogether()
{
    QFETCH(QStringList, parts);
    const QString src = freshFolder(QStringLiteral("rates_src"));
    double pictureSeconds = 0;
    int firstRate = 0;
    // Each part's file is built to its own rate and lengths, and the picture lengths are summed to
    // give the expected total.
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList f = parts.at(i).split(u':');
        const QString clip = makeRateClip(src, QStringLiteral("part%1.mp4").arg(i), f.at(0).toInt(), f.at(1).toDouble(),
                                          f.at(2).toDouble());
        QVERIFY(!clip.isEmpty());
        addRow(clip);
        pictureSeconds += f.at(1).toDouble();
        // The tolerances below are in frames of the first part's rate. For example, 25 fps gives
        // 0.04 s per frame.
        if (firstRate == 0)
            firstRate = f.at(0).toInt();
    }
    chooseType(Merge);
    tick(ui<Ui::PageMerge>().ChAllSame, false);
    ui<Ui::PageMerge>().CmbVSize->setEditText(QStringLiteral("160x120"));
    setText(ui<Ui::PageMerge>().TMergeName, QStringLiteral("joined"));

    execute();

    // Only the last row is checked here, and its tip is printed if it did not finish
    // preprocessing.
    QVERIFY2(cell(parts.size() - 1).startsWith(QStringLiteral("合并预处理中Ok！")), qPrintable(tip(parts.size() - 1)));
    const QString output = outDir() + QStringLiteral("/joined.mp4");
    const test::AudioFacts streams = test::audioFacts(output);
    // For "25 then 30 fps": the picture must be 5.6 s within 0.081 s, and the sound and heard
    // length within 0.041 s of the picture.
    const double frame = 1.0 / firstRate;
    const QString facts = QStringLiteral("picture %1, sound %2, heard %3")
                              .arg(streams.videoDuration)
                              .arg(streams.duration)
                              .arg(heardSeconds(output));
    // The picture is as long as the parts together, within two frames, and
    // the sound runs beside it to the end, within a frame.
    QVERIFY2(near(streams.videoDuration, pictureSeconds, 2 * frame + 0.001), qPrintable(facts));
    QVERIFY2(near(streams.duration, streams.videoDuration, frame + 0.001), qPrintable(facts));
    // Heard seconds are compared with the picture as well as with the declared sound length, so a
    // silent gap inside the audio stream still fails.
    QVERIFY2(near(heardSeconds(output), streams.videoDuration, frame + 0.001), qPrintable(facts));
}

// ---------------------------------------------------------------- crop page

QTEST_MAIN(TestExecuteConvertMerge)
#include "test_execute_convert_merge.moc"
