// Subtitle burning with the real tool on generated clips: SRT, ASS and
// lyrics-built ASS files burn into the picture at their cues' times only;
// a chosen audio replaces the sound (also under a 6-channel source); a source
// with a subtitle track burns; a cut-off audio fails before the tool runs; subtitles in GB18030, UTF-16 and UTF-8 give
// the same picture; failures fail the entry and leave nothing of an earlier
// one; hostile names.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/ass_builder.h"
#include "job_runner/jobs/subtitle_burn_job.h"
#include "job_runner/jobs/work_files.h"
#include "job_runner/source_check.h"
#include "job_runner/tool_check.h"
#include "picture_checks.h"
#include "shared/text_file.h"
#include "test_support.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace vtr;

namespace {

// The generated flat clips are 320x240.
constexpr int kW = 320;
constexpr int kH = 240;
// The bottom two fifths of the frame: y from 144, 96 px high, full width.
const QRect kSubtitleArea(0, kH * 3 / 5, kW, kH * 2 / 5);
// One cue from 0.5 s to 1.5 s, with CR LF line ends.
const QString kSrt = QStringLiteral("1\r\n00:00:00,500 --> 00:00:01,500\r\n字幕 HELLO\r\n");
// The cue text for the charset test mixes Chinese and ASCII.
const QString kCueText = QStringLiteral("字幕测试 ABC");
// The subtitle area's mean difference (0..255 per channel) with burnt text,
// and at most without it (the picture is one flat colour, so encoding alone
// changes almost nothing). The SRT style's text is small at 320x240.
constexpr double kWithText = 0.5;
constexpr double kWithoutText = 0.2;

} // namespace

// Burns subtitles with the real tool and checks the picture and sound that come out. Frames of the
// output are compared with the source's frames in the subtitle area; the audio facts are compared
// with the chosen audio.
class TestSubtitleBurnJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void workNames_data();
    void workNames();
    void commandTexts();
    void burnsAtCuesOnly_data();
    void burnsAtCuesOnly();
    void audioReplacesTheSound_data();
    void audioReplacesTheSound();
    void sourceWithSubtitleTrack();
    void screenRecordingBurntAsPlayableH264();
    void numberedSrt_data();
    void numberedSrt();
    void charsets_data();
    void charsets();
    void failuresLeaveNothingOfEarlierEntries();
    void cutOffAudioFailsBeforeTheTool_data();
    void cutOffAudioFailsBeforeTheTool();
    void unreadableSubtitleNamesTheFilter();
    void outputNamedLikeTheSourceInItsFolder();
    void stopLeavesNoOutput();
    void hostileNames_data();
    void hostileNames();

private:
    // Each call makes a new runner on the shared work folder. The output goes to m_out unless a
    // folder is given.
    RowStatus burn(const SubtitleJobEntry &entry, const QString &outputFolder = {});
    // The output keeps the source's file name, placed in the output folder.
    QString outPath(const QString &video) const { return m_out + u'/' + QFileInfo(video).fileName(); }
    // Writes the text as UTF-8; an empty return means the write failed.
    QString srtFile(const QString &name, const QString &text = kSrt);
    // Returns the mean difference, per channel, between the output and source frames inside
    // kSubtitleArea at one time.
    double cueDifference(const QString &out, const QString &source, double at);

    QTemporaryDir m_dir;
    QString m_work;
    QString m_out;
    QString m_clip;  // 2 s, 320x240, stereo
    QString m_clip6; // 2 s, 320x240, 6 channels
    QString m_tone;  // 3 s, mp3
    // Extra protected inputs for burn; init clears them before every test.
    QStringList m_protected;
    // Source frames cached by "path@seconds".
    QHash<QString, QImage> m_sourceFrames;
};

// Makes the stereo and 6-channel clips and the 3 s tone, and confirms the 6-channel clip really
// has 6 channels.
void TestSubtitleBurnJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    m_clip = test::makeFlatClip(m_dir.path(), QStringLiteral("clip.mp4"), 2, kW, kH, 2);
    m_clip6 = test::makeFlatClip(m_dir.path(), QStringLiteral("clip6.mp4"), 2, kW, kH, 6);
    m_tone = test::makeTone(m_dir.path(), QStringLiteral("tone.mp3"), 3);
    QVERIFY(!m_clip.isEmpty() && !m_clip6.isEmpty() && !m_tone.isEmpty());
    QCOMPARE(test::audioFacts(m_clip6).channels, 6);
}

// Runs before each test function: the output folder starts empty, so folderEntries checks see only
// that test's files.
void TestSubtitleBurnJob::init()
{
    m_out = m_dir.filePath(QStringLiteral("out"));
    QDir(m_out).removeRecursively();
    QVERIFY(QDir().mkpath(m_out));
    m_protected.clear();
}

RowStatus TestSubtitleBurnJob::burn(const SubtitleJobEntry &entry, const QString &outputFolder)
{
    JobRunner runner(m_work, {});
    // The entry's video, subtitle and audio are protected, along with any listed in m_protected.
    runner.setProtectedInputs(m_protected + QStringList{entry.video, entry.subtitle, entry.audio});
    runner.beginJob();
    runner.beginRow();
    // The second value is the work folder where the subtitle work copy and cut audio are written.
    return runSubtitleBurnEntry(runner, entry, {outputFolder.isEmpty() ? m_out : outputFolder, m_work});
}

QString TestSubtitleBurnJob::srtFile(const QString &name, const QString &text)
{
    const QString path = m_dir.filePath(name);
    return WriteTextFile(path, text, QStringLiteral("UTF-8")) ? path : QString();
}

// How much the subtitle area of the output differs from the source's at a time.
double TestSubtitleBurnJob::cueDifference(const QString &out, const QString &source, double at)
{
    // The sources do not change: each of their frames is grabbed once.
    const QString key = source + u'@' + QString::number(at);
    // A source frame at a given time never changes, so each is grabbed only once.
    if (!m_sourceFrames.contains(key))
        m_sourceFrames.insert(key, test::frameAt(source, at));
    return test::meanDifference(test::frameAt(out, at), m_sourceFrames.value(key), kSubtitleArea);
}

void TestSubtitleBurnJob::workNames_data()
{
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("work");
    QTest::addColumn<int>("kind");
    QTest::newRow("srt") << "/a/b.srt"
                         << "srt.srt" << int(SubtitleKind::Srt);
    QTest::newRow("SRT upper case") << "/a/B.SRT"
                                    << "srt.srt" << int(SubtitleKind::Srt);
    QTest::newRow("ssa") << "/a/b.Ssa"
                         << "ass.ssa" << int(SubtitleKind::Ass);
    // .ssa and .ass both count as ASS, and each keeps its own extension in the work name.
    QTest::newRow("ass") << "/a/b.ass"
                         << "ass.ass" << int(SubtitleKind::Ass);
    // Any other extension, or none, counts as ASS and gets "ass.ass". A dot in the folder name
    // ("/a.d/b") is not taken as an extension.
    QTest::newRow("odd extension") << "/a/b.ass,x=1;[v]"
                                   << "ass.ass" << int(SubtitleKind::Ass);
    QTest::newRow("no extension") << "/a.d/b"
                                  << "ass.ass" << int(SubtitleKind::Ass);
}

void TestSubtitleBurnJob::workNames()
{
    QFETCH(QString, subtitle);
    QFETCH(QString, work);
    QFETCH(int, kind);
    QCOMPARE(subtitleWorkName(subtitle), work);
    QCOMPARE(int(subtitleKind(subtitle)), kind);
}

void TestSubtitleBurnJob::commandTexts()
{
    // The apostrophe and the space test escaping inside the filter value.
    const QString sub = QStringLiteral("/w it's/srt.srt");
    QCOMPARE(
        burnCommand("/v/a.mp4", "/o/a.mp4", sub, SubtitleKind::Srt, {}).text(),
        QStringLiteral(
            R"(-i "/v/a.mp4" -vf "subtitles=/w it's/srt.srt,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p" -y -acodec copy -sn "/o/a.mp4")"));
    const ToolCommand withAudio = burnCommand("/v/a.mp4", "/o/a.mp4", sub, SubtitleKind::Ass, "/w/Tmp.wav");
    QCOMPARE(
        withAudio.text(),
        QStringLiteral(
            R"(-i "/w/Tmp.wav"  -i "/v/a.mp4" -map 1:v:0 -map 0:a:0 -vf "ass=/w it's/srt.srt,setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p" -y  -sn "/o/a.mp4")"));
    // The path is escaped inside the filter, and stays one argument.
    QVERIFY(
        withAudio.arguments().contains(QStringLiteral("ass=") + escapeFilterValue(sub) + u',' + h264PictureFilter()));
    // In an .mkv output the chosen audio is copied; the .mp4 command above has no copy for
    // Tmp.wav.
    QVERIFY(burnCommand("/v/a.mkv", "/o/a.mkv", sub, SubtitleKind::Ass, "/w/Tmp.wav").arguments().contains("copy"));
    // The audio cut always starts at 0 and copies the stream, writing to the work folder.
    QCOMPARE(audioCutCommand("/a b.mp3", 2.5, "/w/Tmp.mp3").text(),
             QStringLiteral(R"(-ss 0 -t 2.5 -i "/a b.mp3" -y -q:a 0 -c copy "/w/Tmp.mp3")"));
}

void TestSubtitleBurnJob::burnsAtCuesOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("during"); // a time inside the cue
    // Each time lies inside its cue: SRT and lyrics both show 0.5–1.5 s, and the ASS text shows
    // from second 0 to second 1.
    QTest::newRow("srt") << "srt" << 1.0;
    QTest::newRow("ass") << "ass" << 0.6;
    QTest::newRow("lyrics built into ass") << "lrc" << 1.0;
}

void TestSubtitleBurnJob::burnsAtCuesOnly()
{
    QFETCH(QString, kind);
    QFETCH(double, during);
    QString subtitle;
    if (kind == QLatin1String("srt")) {
        subtitle = srtFile(QStringLiteral("cue.srt"));
    } else {
        const QString templ =
            ReadTextFile(test::appDir() + QStringLiteral("/VtrAssTemplate.dll"), QStringLiteral("UTF-8"));
        AssRequest request;
        request.assTemplate = templ;
        request.style = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("40"), true, false, 0xFFFFFF};
        request.width = kW;
        request.height = kH;
        if (kind == QLatin1String("lrc")) {
            request.text = m_dir.filePath(QStringLiteral("song.lrc"));
            QVERIFY(WriteTextFile(request.text, QStringLiteral("[ti:t]\n[00:00.50]你好 lyric\n[00:01.50]\n"),
                                  QStringLiteral("UTF-8")));
            // Mode 1 is paired with a lyrics file path in text; mode 2 below with literal text and
            // start and end positions.
            request.mode = 1;
        } else {
            request.text = QStringLiteral("你好 ASS");
            request.mode = 2;
            request.duration = 2;
            request.startPos = 0; // whole seconds
            // With inPercent false, the start and end are seconds of the 2 s duration.
            request.endPos = 1;
            request.inPercent = false;
        }
        subtitle = m_dir.filePath(kind + QStringLiteral("_cue.ass"));
        QString error;
        QVERIFY2(BuildAssFile(request, subtitle, &error), qPrintable(error));
    }
    const RowStatus status = burn({m_clip, subtitle, {}, {}});
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    QVERIFY(statusCellText(status).startsWith(QStringLiteral("Ok！")));
    const QString out = outPath(m_clip);
    // Text in the subtitle area while the cue lasts, none after it.
    const double inside = cueDifference(out, m_clip, during);
    const double after = cueDifference(out, m_clip, 1.8);
    QVERIFY2(inside > kWithText && after < kWithoutText, qPrintable(QStringLiteral("%1 %2").arg(inside).arg(after)));
    // The work copy is the one name the burn read.
    QVERIFY(QFile::exists(m_work + u'/' + subtitleWorkName(subtitle)));
}

void TestSubtitleBurnJob::audioReplacesTheSound_data()
{
    QTest::addColumn<bool>("sixChannels");
    QTest::addColumn<double>("videoSeconds");
    QTest::addColumn<QString>("audioName");
    QTest::addColumn<double>("audioSeconds");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<double>("expectedSeconds");
    // The expected length is the shorter of the video and the audio: 3 s audio on a 2 s video
    // gives 2 s, 1 s audio stays 1 s.
    QTest::newRow("longer mp3 is cut") << false << 2.0 << "long.mp3" << 3.0 << "mp3" << 2.0;
    QTest::newRow("shorter m4a stays short") << false << 2.0 << "short.m4a" << 1.0 << "aac" << 1.0;
    QTest::newRow("mp3 under a 6-channel source") << true << 2.0 << "long.mp3" << 3.0 << "mp3" << 2.0;
    // WAV cannot go into the .mp4 as is, so it comes out AAC.
    QTest::newRow("wav is encoded for mp4") << true << 2.0 << "tone.wav" << 3.0 << "aac" << 2.0;
    // The cut keeps the video's fraction of a second.
    QTest::newRow("cut to 2.4 s, not 2 s") << false << 2.4 << "long.mp3" << 3.0 << "mp3" << 2.4;
    QTest::newRow("cut to 1.6 s, not 1 s") << false << 1.6 << "tone.wav" << 3.0 << "aac" << 1.6;
}

void TestSubtitleBurnJob::audioReplacesTheSound()
{
    QFETCH(bool, sixChannels);
    QFETCH(double, videoSeconds);
    QFETCH(QString, audioName);
    QFETCH(double, audioSeconds);
    QFETCH(QString, codec);
    QFETCH(double, expectedSeconds);
    const QString audio = test::makeTone(m_dir.path(), audioName, audioSeconds);
    QVERIFY(!audio.isEmpty());
    QString video = sixChannels ? m_clip6 : m_clip;
    // Other lengths get their own stereo clip, named by the seconds.
    if (videoSeconds != 2.0)
        video =
            test::makeFlatClip(m_dir.path(), QStringLiteral("clip%1.mp4").arg(videoSeconds), videoSeconds, kW, kH, 2);
    QVERIFY(!video.isEmpty());
    const RowStatus status = burn({video, srtFile(QStringLiteral("cue.srt")), audio, {}});
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    const test::AudioFacts facts = test::audioFacts(outPath(video));
    QCOMPARE(facts.audioStreams, 1);
    QCOMPARE(facts.codec, codec);
    // Two channels even under the 6-channel source: the output's sound is the chosen audio, not
    // the source's.
    QCOMPARE(facts.channels, 2);
    // Lengths may be off by up to 0.15 s.
    QVERIFY2(qAbs(facts.duration - expectedSeconds) < 0.15, qPrintable(QString::number(facts.duration)));
}

void TestSubtitleBurnJob::sourceWithSubtitleTrack()
{
    const QString srt = srtFile(QStringLiteral("track.srt"));
    const QString subbed = m_dir.filePath(QStringLiteral("subbed.mkv"));
    // Muxes the SRT into an .mkv as a subtitle stream, so the source carries a track of its own.
    QCOMPARE(test::runProgram(test::ffmpegPath(),
                              {"-v", "error", "-y", "-i", m_clip, "-i", srt, "-c", "copy", "-c:s", "srt", subbed}),
             0);
    QCOMPARE(test::audioFacts(subbed).subtitleStreams, 1);
    const RowStatus status = burn({subbed, srtFile(QStringLiteral("cue.srt")), {}, {}});
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    const QString out = outPath(subbed);
    // -sn leaves the output with no subtitle stream, while the cue is still burnt into the
    // picture.
    QCOMPARE(test::audioFacts(out).subtitleStreams, 0);
    QVERIFY(cueDifference(out, subbed, 1.0) > kWithText);
}

void TestSubtitleBurnJob::screenRecordingBurntAsPlayableH264()
{
    // A screen recorder's 4:4:4 H.264 of an odd size: the result is H.264
    // that every player plays, shown at the source's aspect.
    const QString screen = test::makeScreenRecording(m_dir.path());
    QVERIFY(!screen.isEmpty());
    const RowStatus status = burn({screen, srtFile(QStringLiteral("cue.srt")), {}, {}});
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    const QString problem = test::playableH264Problem(outPath(screen), screen);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSubtitleBurnJob::numberedSrt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("numbered");
    const QString a = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n\n");
    const QString b = QStringLiteral("2\n00:00:03,000 --> 00:00:04,000\nB\n\n");
    // Cues without numbers are numbered from 1, and each cue ends with a blank line.
    QTest::newRow("without numbers") << "00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n"
                                     << a + b;
    QTest::newRow("without numbers or blank lines")
        << "00:00:01,000 --> 00:00:02,000\nA\n00:00:03,000 --> 00:00:04,000\nB" << a + b;
    QTest::newRow("numbered anew, CR LF, points, a text of digits")
        << "7\r\n00:00:01.000 --> 00:00:02.000\r\nA\r\n2 lines\r\n\r\n\r\n9\r\n00:00:03,000-->00:00:04,000\r\n42\r\n"
        << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n2 lines\n\n2\n00:00:03,000 --> 00:00:04,000\n42\n\n");
    // Lines before the first times line are dropped.
    QTest::newRow("lines before the first cue") << "WEBVTT\n\nNOTE x\n00:00:01,000 --> 00:00:02,000\nA\n" << a;
    // Text with no cue gives an empty string.
    QTest::newRow("no cue") << "no times here\n" << QString();
}

void TestSubtitleBurnJob::numberedSrt()
{
    QFETCH(QString, text);
    QFETCH(QString, numbered);
    QCOMPARE(vtr::numberedSrt(text), numbered);
}

void TestSubtitleBurnJob::charsets_data()
{
    QTest::addColumn<QString>("charset");
    QTest::newRow("GB18030 without a mark") << "GB18030";
    QTest::newRow("UTF-16 with its mark") << "UTF-16LE";
    QTest::newRow("UTF-8 without a mark") << "UTF-8";
}

void TestSubtitleBurnJob::charsets()
{
    QFETCH(QString, charset);
    const QString text = QStringLiteral("1\r\n00:00:00,500 --> 00:00:01,500\r\n") + kCueText + QStringLiteral("\r\n");
    // The reference: the same cue burnt from UTF-8 with a mark.
    const QString reference = m_dir.filePath(QStringLiteral("reference.srt"));
    // The reference is UTF-8 with its byte order mark (EF BB BF) and burns into its own folder.
    QVERIFY(test::writeFileBytes(reference, QByteArray("\xEF\xBB\xBF") + text.toUtf8()));
    const QString refOut = m_dir.filePath(QStringLiteral("ref"));
    QDir().mkpath(refOut);
    QVERIFY(burn({m_clip, reference, {}, {}}, refOut).state == RowState::Ok);

    // The charset name from the table is passed to QStringEncoder, which must know it.
    QStringEncoder encoder(charset.toLatin1().constData());
    QVERIFY(encoder.isValid());
    QByteArray bytes = encoder(text);
    // The encoder is not asked for a mark, so the UTF-16LE mark is prepended by hand. The GB18030
    // and UTF-8 files get none.
    if (charset == QLatin1String("UTF-16LE"))
        bytes.prepend("\xFF\xFE");
    const QString subtitle = m_dir.filePath(QStringLiteral("cs.srt"));
    QVERIFY(test::writeFileBytes(subtitle, bytes));
    QVERIFY(burn({m_clip, subtitle, {}, {}}).state == RowState::Ok);

    const QImage got = test::frameAt(outPath(m_clip), 1.0);
    const QImage want = test::frameAt(refOut + QStringLiteral("/clip.mp4"), 1.0);
    // Legible: the same glyphs as the reference (mis-read text would differ
    // from it about as much as from the bare picture).
    const double fromSource = test::meanDifference(want, test::frameAt(m_clip, 1.0), kSubtitleArea);
    const double fromReference = test::meanDifference(got, want, kSubtitleArea);
    QVERIFY(fromSource > kWithText);
    // The decoded file must look like the reference to within a tenth of how far the reference is
    // from the bare picture.
    QVERIFY2(fromReference < fromSource / 10, qPrintable(QStringLiteral("%1 %2").arg(fromReference).arg(fromSource)));
}

void TestSubtitleBurnJob::failuresLeaveNothingOfEarlierEntries()
{
    // An earlier entry's work files are still there.
    for (const QString &stale : {kSrtWorkName, kAssWorkName, QStringLiteral("Tmp.mp3"), kConcatListName})
        QVERIFY(test::writeFileBytes(m_work + u'/' + stale, "1\r\n00:00:00,000 --> 00:00:02,000\r\nSTALE\r\n"));

    struct Case {
        SubtitleJobEntry entry;
        QString reason;
    };
    const QString corrupt = m_dir.filePath(QStringLiteral("corrupt.mp4"));
    // 20000 bytes of one repeated byte: a file that is not media.
    QVERIFY(test::writeFileBytes(corrupt, QByteArray(20000, '\x17')));
    const QList<Case> cases = {
        {{m_clip, m_dir.filePath(QStringLiteral("missing.srt")), {}, {}}, QStringLiteral("字幕文件无法读取")},
        {{m_clip, srtFile(QStringLiteral("cue.srt")), m_dir.filePath(QStringLiteral("gone.mp3")), {}},
         QStringLiteral("音频文件不存在")},
        {{m_dir.filePath(QStringLiteral("gone.mp4")), srtFile(QStringLiteral("cue.srt")), {}, {}},
         QStringLiteral("视频文件不存在")},
        {{corrupt, srtFile(QStringLiteral("cue.srt")), {}, {}}, QString()},
    };
    for (const Case &c : cases) {
        const RowStatus status = burn(c.entry);
        QCOMPARE(status.state, RowState::Failed);
        QVERIFY(!statusCellText(status).contains(QStringLiteral("Ok")));
        QVERIFY2(status.detail.contains(c.reason), qPrintable(status.detail));
        // After every failure, the ASS work file, the cut audio, the concat list and the output
        // are all gone.
        QVERIFY(!QFile::exists(m_work + u'/' + kAssWorkName));
        QVERIFY(!QFile::exists(m_work + QStringLiteral("/Tmp.mp3")));
        QVERIFY(!QFile::exists(m_work + u'/' + kConcatListName));
        QVERIFY(!QFile::exists(outPath(c.entry.video)));
    }
}

void TestSubtitleBurnJob::cutOffAudioFailsBeforeTheTool_data()
{
    QTest::addColumn<QString>("audioName");
    QTest::newRow("WAV") << QStringLiteral("w.wav");
    QTest::newRow("Matroska") << QStringLiteral("w.mka");
}

void TestSubtitleBurnJob::cutOffAudioFailsBeforeTheTool()
{
    // The paired audio file broken off half way (a partial download): its
    // headers promise the whole length. The entry fails naming it before any
    // tool runs, and the earlier output with its full sound stays.
    QFETCH(QString, audioName);
    const QString whole = test::makeTone(m_dir.path(), QStringLiteral("whole_") + audioName, 3);
    QVERIFY(!whole.isEmpty());
    const QString subtitle = srtFile(QStringLiteral("cue.srt"));
    // A good burn first, so there is an earlier output to protect.
    QCOMPARE(burn({m_clip, subtitle, whole, {}}).state, RowState::Ok);
    const QByteArray earlier = test::fileBytes(outPath(m_clip));
    const QString half = test::halfCopy(whole, m_dir.filePath(audioName));
    QVERIFY(!half.isEmpty());
    const RowStatus status = burn({m_clip, subtitle, half, {}});
    QCOMPARE(status.state, RowState::Failed);
    // The detail is the program's own cut-off text for that file.
    QCOMPARE(status.detail, cutOffSourceText(half));
    QVERIFY(statusCellText(status).contains(QStringLiteral("源文件不完整（文件被截断）")));
    // The earlier output with its full sound is left byte for byte.
    QVERIFY(test::fileBytes(outPath(m_clip)) == earlier);
    // No cut audio was written, since the failure comes before any tool runs.
    QVERIFY(!QFile::exists(m_work + QStringLiteral("/Tmp.") + QFileInfo(audioName).suffix()));
}

void TestSubtitleBurnJob::unreadableSubtitleNamesTheFilter()
{
    // A subtitle file the filter cannot read: the cell names the filter that
    // could not start, read from the run's log as the program keeps it, not
    // the tool's generic "Error while processing the decoded data…" nor its
    // closing statistics.
    const QString subtitle = srtFile(QStringLiteral("unreadable.ass"), QStringLiteral("garbage, not a subtitle {{{\n"));
    QVERIFY(!subtitle.isEmpty());
    // This runner keeps a log folder, and endJob is called: the cell text is taken from the log.
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.setProtectedInputs({m_clip, subtitle});
    runner.beginJob();
    runner.beginRow();
    const RowStatus status = runSubtitleBurnEntry(runner, {m_clip, subtitle, {}, {}}, {m_out, m_work});
    runner.endJob();
    QCOMPARE(status.state, RowState::Failed);
    const QString cell = statusCellText(status);
    QVERIFY2(cell.startsWith(kSubtitleStage + QStringLiteral("失败：Error initializing filter 'ass'")),
             qPrintable(cell + u'\n' + status.detail));
    // The failed burn leaves no output file.
    QVERIFY(test::folderEntries(m_out).isEmpty());
}

void TestSubtitleBurnJob::outputNamedLikeTheSourceInItsFolder()
{
    const QString folder = m_dir.filePath(QStringLiteral("same"));
    QDir().mkpath(folder);
    const QString video = folder + QStringLiteral("/v.mp4");
    QFile::remove(video);
    QVERIFY(QFile::copy(m_clip, video));
    const qint64 size = QFileInfo(video).size();
    // The output folder is the source's own folder.
    QVERIFY(burn({video, srtFile(QStringLiteral("cue.srt")), {}, {}}, folder).state == RowState::Ok);
    // The source keeps its size: the burn writes "v_1.mp4" beside it rather than over it.
    QCOMPARE(QFileInfo(video).size(), size);
    QVERIFY(QFileInfo(folder + QStringLiteral("/v_1.mp4")).size() > 0);
}

void TestSubtitleBurnJob::stopLeavesNoOutput()
{
    // The stop button is pressed while the burn runs (at its first poll).
    JobRunner runner(m_work, {});
    const QString srt = srtFile(QStringLiteral("cue.srt"));
    runner.setProtectedInputs({m_clip, srt});
    bool burning = false;
    // The flag turns true at the first progress cell of the subtitle stage; the stop check reads
    // it.
    runner.setProgressHandler(
        [&burning](const QString &cell, const QString &) { burning = burning || cell.startsWith(kSubtitleStage); });
    runner.setStopRequested([&burning] { return burning; });
    runner.beginJob();
    runner.beginRow();
    // The entry has an audio file, so the run has work before the subtitle stage.
    const RowStatus status = runSubtitleBurnEntry(runner, {m_clip, srt, m_tone, {}}, {m_out, m_work});
    QCOMPARE(status.state, RowState::Stopped);
    QVERIFY(statusCellText(status).startsWith(QStringLiteral("已终止！")));
    QVERIFY(test::folderEntries(m_out).isEmpty());
    // No tool process may still run from the work folder after the stop.
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
}

void TestSubtitleBurnJob::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : test::hostileFileNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestSubtitleBurnJob::hostileNames()
{
    QFETCH(QString, name);
    // The names go into the video, the subtitle, the audio and the work folder.
    const QString folder = m_dir.filePath(QStringLiteral("in ") + QString(name).replace(u'/', u'_'));
    QDir().mkpath(folder);
    const QString video = folder + u'/' + name + QStringLiteral(".mp4");
    QFile::remove(video);
    QVERIFY(QFile::copy(m_clip, video));
    const QString subtitle = folder + u'/' + name + QStringLiteral(".srt");
    QVERIFY(WriteTextFile(subtitle, kSrt, QStringLiteral("UTF-8")));
    const QString audio = folder + u'/' + name + QStringLiteral(".mp3");
    QFile::remove(audio);
    QVERIFY(QFile::copy(m_tone, audio));
    // A separate work folder with the hostile name gets its own tool copies.
    const QString work = folder + QStringLiteral("/work ") + QString(name).replace(u'/', u'_');
    QDir().mkpath(work);
    refreshToolCopies(test::appDir(), work);

    JobRunner runner(work, {});
    runner.setProtectedInputs({video, subtitle, audio});
    runner.beginJob();
    runner.beginRow();
    const RowStatus status = runSubtitleBurnEntry(runner, {video, subtitle, audio, {}}, {m_out, work});
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    const QString out = outPath(video);
    QVERIFY(cueDifference(out, m_clip, 1.0) > kWithText);
    // The MP3 tone ends up as the output's sound.
    QCOMPARE(test::audioFacts(out).codec, QStringLiteral("mp3"));
    // The output folder holds only the one output, named as the video.
    QCOMPARE(test::folderEntries(m_out), QStringList{QFileInfo(video).fileName()});
}

QTEST_MAIN(TestSubtitleBurnJob)
#include "test_subtitle_burn_job.moc"
