// The subtitle and fake-MTV jobs through the execute button, as a user runs
// them: side lists filled through their dialogs, the input checks with their
// messages and pickers, real outputs (burnt text, replaced sound, names from
// the keyword files), the status of each subtitle entry, and a second run
// over the same subtitle list.
#include "ui_fvantorclip.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "job_runner/jobs/fake_mtv_job.h"
#include "job_runner/jobs/subtitle_burn_job.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/match_lists.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/page_fake_mtv.h"
#include "main_window/page_subtitle.h"
#include "main_window/page_watermark.h"
#include "main_window/side_lists.h"
#include "main_window/status_panel.h"
#include "picture_checks.h"
#include "shared/app_state.h"
#include "shared/text_file.h"
#include "shared/ui/dialogs.h"
#include "test_support.h"
#include "window_fixture.h"
#include "dialog_texts.h"

#include <QListWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

using namespace vtr;
using ui::Answer;

namespace {

using test::kFinished;
// The bottom 96 rows of a 320x240 frame, across its full width (y from 144 to 240); every
// output-to-source frame comparison in this file measures only this band.
const QRect kSubtitleArea(0, 144, 320, 96);

// Wraps an Answer in a QVariant so it can be queued in m_script.answers next to the string lists
// and paths that the scripted pickers consume.
QVariant scriptedAnswer(Answer a)
{
    return QVariant::fromValue(a);
}

} // namespace

class TestExecuteSideJobs : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void inputChecks_data();
    void inputChecks();
    void subtitleJob();
    void subtitleJobWithoutBatchTakesTheFirstEntry();
    void subtitleFilesAsWritten_data();
    void subtitleFilesAsWritten();
    void fakeMtv();

private:
    // Shortcuts to the generated forms of the main window and of the fake-MTV and subtitle pages,
    // all reached through m_window.
    Ui::FVantorclip &main() const { return *m_window->ui(); }
    Ui::PageFakeMtv &mtv() const { return *m_window->pages()->fakeMtv()->ui(); }
    Ui::PageSubtitle &sub() const { return *m_window->pages()->subtitle()->ui(); }
    // Presses CmdDo and answers the final question with No.
    void execute();
    // Adds one row to the subtitle match list through the page's own buttons and pickers; an empty
    // audio leaves the row without audio of its own.
    void addSubtitleEntry(const QString &video, const QString &subtitle, const QString &audio);
    // The texts status panel 4 showed while the job ran a stage, each
    // checked against its pattern, with the row counters they held in order
    // of first appearance.
    QStringList panelCounters(const QSignalSpy &panel, const QString &stage, const QString &pattern) const;

    QString m_out;
    QString m_clip;  // 3 s, 320x240
    QString m_clip2; // 2 s, 320x240
    // A single cue from 0.5 s to 1.5 s, so a frame taken at 1.0 s falls inside it.
    QString m_srt;
};

void TestExecuteSideJobs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    m_clip = test::makeFlatClip(m_dir.path(), QStringLiteral("clip.mp4"), 3);
    // The second clip's name holds CJK characters and a space, and its output is expected under
    // the same name.
    m_clip2 = test::makeFlatClip(m_dir.path(), QStringLiteral("第二 clip.mp4"), 2);
    QVERIFY(!m_clip.isEmpty() && !m_clip2.isEmpty());
    m_srt = m_dir.filePath(QStringLiteral("cue.srt"));
    QVERIFY(WriteTextFile(m_srt, QStringLiteral("1\n00:00:00,500 --> 00:00:01,500\n字幕 HELLO\n"), "UTF-8"));
}

void TestExecuteSideJobs::init()
{
    startWindow(m_dir.filePath(QStringLiteral("work")), true);
    // A new output folder for each test, so folderEntries sees only what this test's run wrote.
    m_out = freshFolder(QStringLiteral("out"));
    main().LOutDir->setText(m_out);
}

void TestExecuteSideJobs::cleanup()
{
    QVERIFY(endWindow());
}

void TestExecuteSideJobs::execute()
{
    // Appended rather than assigned, so answers already queued for earlier questions, such as
    // hints, are taken first and No reaches the last question.
    m_script.answers.append(scriptedAnswer(Answer::No));
    main().CmdDo->click();
}

void TestExecuteSideJobs::addSubtitleEntry(const QString &video, const QString &subtitle, const QString &audio)
{
    // The queue is replaced before each click, so an answer left over from one picker can never
    // feed the next one.
    m_script.answers = {QStringList{subtitle}};
    sub().CmdSubAdd->click();
    // The newest file is last in the combo; selecting it pairs the file just added rather than an
    // earlier one.
    sub().CmbSubFile->setCurrentIndex(sub().CmbSubFile->count() - 1);
    if (!audio.isEmpty()) {
        m_script.answers = {QStringList{audio}};
        sub().CmdSubAu->click();
        sub().CmbSubAu->setCurrentIndex(sub().CmbSubAu->count() - 1);
    } else {
        // With the combo empty the entry has no audio; subtitleJob expects such an output to keep
        // its source's aac sound.
        sub().CmbSubAu->clear();
    }
    m_script.answers = {video};
    // The double click opens the video picker, which receives the queued video path; CmdMatch then
    // pairs the chosen video, subtitle and audio into one entry.
    QTest::mouseClick(sub().LSubVFile, Qt::LeftButton);
    QTest::mouseDClick(sub().LSubVFile, Qt::LeftButton);
    sub().CmdMatch->click();
}

QStringList TestExecuteSideJobs::panelCounters(const QSignalSpy &panel, const QString &stage,
                                               const QString &pattern) const
{
    // Matches "状态：", then the stage, the caller's pattern, a counter "n/m" and a time "h:mm:ss".
    // For example, with the subtitle pattern, a text of the form stage + "1.2Mb；0/1；0:00:03"
    // yields the counter "0/1".
    const QRegularExpression shape(QStringLiteral("^状态：") + QRegularExpression::escape(stage) + pattern
                                   + QStringLiteral("(?<counter>\\d+/\\d+)；\\d+:\\d\\d:\\d\\d$"));
    QStringList counters;
    for (const QList<QVariant> &change : panel) {
        const QString text = change.first().toString();
        // Texts from other stages, such as the final "处理完毕", are skipped.
        if (!text.startsWith(QStringLiteral("状态：") + stage))
            continue;
        const QRegularExpressionMatch m = shape.match(text);
        // A text of this stage in the wrong shape is returned on its own, so the failing QCOMPARE
        // prints it.
        if (!m.hasMatch())
            return {text};
        // The panel updates one row many times; each counter is kept once, in the order it first
        // appears.
        if (!counters.contains(m.captured(QStringLiteral("counter"))))
            counters += m.captured(QStringLiteral("counter"));
    }
    return counters;
}

void TestExecuteSideJobs::inputChecks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("dialogs");
    const QString audioTitle =
        QStringLiteral("添加音频文件(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)");
    // The column int is the CmbType index; the rows use 5 for subtitles, 1 for fake MTV and 4 for
    // the watermark.
    QTest::newRow("subtitle, empty list") << 5 << QStringList{"视频、字幕，或再音频配对列表未生成！"} << QStringList{};
    // Four checks fail in turn; each message is followed by the picker whose title stands at the
    // same position in the dialogs list.
    QTest::newRow("fake MTV, nothing given")
        << 1 << QStringList{test::kNoAudioList, test::kNoPrefixFile, test::kNoLyricsFolder, "LRC歌词列表未添加或太少！"}
        << QStringList{audioTitle, "指定输出文件名前缀来源文本文件", "指定LRC歌词来源目录：",
                       "添加音频字幕文件列表(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)"};
    QTest::newRow("watermark without picture")
        << 4 << QStringList{"水印1图片文件未指定！"} << QStringList{"指定水印1图片文件"};
}

void TestExecuteSideJobs::inputChecks()
{
    QFETCH(int, type);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, dialogs);
    m_window->mediaList()->addFile(m_clip);
    main().CmbType->setCurrentIndex(type);
    // The watermark check for picture 1 applies only when ChAddSY is checked.
    if (type == 4)
        m_window->pages()->watermark()->ui()->ChAddSY->setChecked(true);
    // Cleared so that only the messages from this click are compared.
    m_script.shownMessages.clear();
    main().CmdDo->click();
    // The checks' messages, each followed by its picker; the run never starts.
    QCOMPARE(m_script.shownMessages, messages);
    QCOMPARE(m_script.shownTitles, dialogs);
    QVERIFY(!m_script.shownMessages.contains(kFinished));
    // The window is still idle: CmdDo is visible and the type combo is enabled.
    QVERIFY(main().CmdDo->isVisibleTo(m_window.get()) && main().CmbType->isEnabled());
    QVERIFY(test::folderEntries(m_out).isEmpty());
}

void TestExecuteSideJobs::subtitleJob()
{
    m_window->mediaList()->addFile(m_clip);
    main().CmbType->setCurrentIndex(5);
    // With batch on, every entry in the match list runs; subtitleJobWithoutBatchTakesTheFirstEntry
    // covers batch off.
    main().ChBat->setChecked(true);
    const QString audio = test::makeTone(m_dir.path(), QStringLiteral("under.mp3"), 5);
    addSubtitleEntry(m_clip, m_srt, audio);
    addSubtitleEntry(m_clip2, m_srt, {});
    QCOMPARE(m_window->matchLists()->subtitleJobCount(), 2);

    // The second pass runs over the same list, which already holds the statuses from the first
    // pass, and must give the same outputs.
    for (int run = 1; run <= 2; ++run) {
        m_script.shownMessages.clear();
        // A new spy on each pass, so the counters of one pass don't mix with the other's.
        QSignalSpy panel(m_window->findChild<StatusPanel *>(QStringLiteral("StbPanel4")), &StatusPanel::textChanged);
        execute();
        QCOMPARE(m_script.shownMessages, QStringList{kFinished});
        // While an entry burns: its size, the entry's index (from 0) and the
        // last index of the run, the run's time.
        QCOMPARE(panelCounters(panel, kSubtitleStage, QStringLiteral("(\\d+(\\.\\d+)?Mb)?；")),
                 (QStringList{"0/1", "1/1"}));
        const QList<SubtitleJobEntry> entries = m_window->matchLists()->subtitleJobs();
        for (const SubtitleJobEntry &e : entries)
            QVERIFY2(e.status.startsWith(QStringLiteral("Ok！")), qPrintable(e.status));
        // The chosen audio is the sound in every run; the other keeps its own.
        QCOMPARE(entries.at(0).audio, audio);
        // The output takes the 5 s tone as its sound, yet it lasts about as long as the 3 s video,
        // within 0.15 s.
        const test::AudioFacts facts = test::audioFacts(m_out + QStringLiteral("/clip.mp4"));
        QCOMPARE(facts.codec, QStringLiteral("mp3"));
        QVERIFY(qAbs(facts.duration - 3.0) < 0.15);
        QCOMPARE(test::audioFacts(m_out + QStringLiteral("/第二 clip.mp4")).codec, QStringLiteral("aac"));
        for (const QString &name : {QStringLiteral("clip.mp4"), QStringLiteral("第二 clip.mp4")}) {
            const QString out = m_out + u'/' + name;
            const QString source = m_dir.filePath(name);
            // At 1.0 s the cue is showing, so the subtitle band must differ from the source frame.
            QVERIFY(test::meanDifference(test::frameAt(out, 1.0), test::frameAt(source, 1.0), kSubtitleArea) > 0.5);
        }
    }
    QVERIFY(m_window->statusPanel(4).startsWith(QStringLiteral("状态：处理完毕")));
}

void TestExecuteSideJobs::subtitleJobWithoutBatchTakesTheFirstEntry()
{
    m_window->mediaList()->addFile(m_clip);
    main().CmbType->setCurrentIndex(5);
    main().ChBat->setChecked(false);
    addSubtitleEntry(m_clip2, m_srt, {});
    addSubtitleEntry(m_clip, m_srt, {});
    // With no row selected and batch off, the run falls back to the first entry, which pairs
    // m_clip2; only its output appears, and the second entry's status stays empty.
    sub().List1->clearSelection();
    sub().List1->setCurrentRow(-1);
    execute();
    QCOMPARE(test::folderEntries(m_out), QStringList{QStringLiteral("第二 clip.mp4")});
    QVERIFY(m_window->matchLists()->subtitleJobs().at(1).status.isEmpty());
}

void TestExecuteSideJobs::subtitleFilesAsWritten_data()
{
    // The subtitle file's bytes and the entry's status after the run ("Ok！"
    // for a burnt subtitle).
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("status");
    const QString cues = QStringLiteral("00:00:00,200 --> 00:00:02,800\n字幕 HELLO\n");
    QTest::newRow("SRT without cue numbers") << cues.toUtf8() << "Ok！";
    QTest::newRow("SRT without numbers or blank lines, CR LF")
        << QStringLiteral("00:00:00,200 --> 00:00:01,000\r\n字幕 HELLO\r\n00:00:01.000 --> 00:00:02.800\r\n"
                          "WORLD 世界\r\n")
               .toUtf8()
        << "Ok！";
    // Encodes a numbered cue as UTF-32, with or without a byte order mark, so that each of the
    // four variants reaches the same refusal.
    const auto utf32 = [&](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder(QStringLiteral("1\n") + cues));
    };
    const QString refused =
        QStringLiteral("字幕中...失败：字幕文件是UTF-32编码，无法读取，请另存为UTF-8或Unicode编码：sub.srt");
    QTest::newRow("SRT without a cue") << QByteArray("garbage, not a subtitle {{{\n")
                                       << QStringLiteral("字幕中...失败：字幕文件中没有找到时间段：sub.srt");
    QTest::newRow("UTF-32 LE with its mark") << utf32(QStringConverter::Utf32LE, true) << refused;
    QTest::newRow("UTF-32 BE with its mark") << utf32(QStringConverter::Utf32BE, true) << refused;
    QTest::newRow("UTF-32 LE without a mark") << utf32(QStringConverter::Utf32LE, false) << refused;
    QTest::newRow("UTF-32 BE without a mark") << utf32(QStringConverter::Utf32BE, false) << refused;
    // A file holding only the UTF-32 mark, with no text after it, is refused the same way.
    QTest::newRow("UTF-32 LE mark alone") << QByteArray("\xFF\xFE\x00\x00", 4) << refused;
    QTest::newRow("UTF-32 BE mark alone") << QByteArray("\x00\x00\xFE\xFF", 4) << refused;
}

void TestExecuteSideJobs::subtitleFilesAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, status);
    // The fresh folder keeps the name sub.srt, which the expected failure statuses contain.
    const QString subtitle = freshFolder(QStringLiteral("subtitle")) + QStringLiteral("/sub.srt");
    QVERIFY(test::writeFileBytes(subtitle, bytes));
    m_window->mediaList()->addFile(m_clip);
    main().CmbType->setCurrentIndex(5);
    addSubtitleEntry(m_clip, subtitle, {});
    execute();
    const QString got = m_window->matchLists()->subtitleJobs().at(0).status;
    const QString out = m_out + QStringLiteral("/clip.mp4");
    if (status == QStringLiteral("Ok！")) {
        QVERIFY2(got.startsWith(status), qPrintable(got));
        // Both 0.5 s and 2.0 s lie inside the cues' span from 0.2 s to 2.8 s, so text must be
        // burnt at each.
        for (const double at : {0.5, 2.0})
            QVERIFY(test::meanDifference(test::frameAt(out, at), test::frameAt(m_clip, at), kSubtitleArea) > 0.5);
    } else {
        QCOMPARE(got, status);
        // A refused subtitle writes no output at all.
        QVERIFY(test::folderEntries(m_out).isEmpty());
    }
    // The run reads the subtitle file but never rewrites it, whatever its encoding.
    QCOMPARE(test::fileBytes(subtitle), bytes);
}

void TestExecuteSideJobs::fakeMtv()
{
    m_window->mediaList()->addFile(m_clip);
    m_window->mediaList()->addFile(m_clip2);
    main().CmbType->setCurrentIndex(1);
    main().ChBat->setChecked(true);

    const QStringList audios = {test::makeTone(m_dir.path(), QStringLiteral("a1.mp3"), 1.0),
                                test::makeTone(m_dir.path(), QStringLiteral("a 2.mp3"), 2.5),
                                test::makeTone(m_dir.path(), QStringLiteral("a3.mp3"), 5.0)};
    // The picker returns the three tones, and Ok then answers the question that follows.
    m_script.answers = {audios, scriptedAnswer(Answer::Ok)};
    mtv().CmdAudios->click();
    const QString lyricsDir = freshFolder(QStringLiteral("lyrics"));
    QStringList lyrics;
    for (const QString &name : {QStringLiteral("one.lrc"), QStringLiteral("two.lrc")}) {
        lyrics += lyricsDir + u'/' + name;
        // GB2312 with CR LF line ends and an empty closing cue at 1.60 s.
        QVERIFY(WriteTextFile(lyrics.last(), QStringLiteral("[ti:song]\r\n[00:00.40]你好 LYRICS\r\n[00:01.60]\r\n"),
                              "GB2312"));
    }
    m_script.answers = {lyrics, scriptedAnswer(Answer::Ok)};
    mtv().CmdLrc->click();
    const QString prefix = m_dir.filePath(QStringLiteral("prefix.txt"));
    const QString suffix = m_dir.filePath(QStringLiteral("suffix.txt"));
    // The prefix file uses CR LF and the suffix file uses LF, so both line ends are read.
    QVERIFY(WriteTextFile(prefix, QStringLiteral("热门\r\n经典\r\n"), "UTF-8"));
    QVERIFY(WriteTextFile(suffix, QStringLiteral("高清\n完整版\n"), "UTF-8"));
    m_script.answers = {prefix};
    mtv().CmdHead->click();
    m_script.answers = {suffix};
    mtv().CmdEnd->click();
    m_script.answers = {lyricsDir};
    // The double click on the label opens the folder picker, which receives the lyrics folder.
    QTest::mouseDClick(mtv().LLRCFrom, Qt::LeftButton);
    mtv().CmbSep->setEditText(QStringLiteral("_"));

    m_script.shownMessages.clear();
    QSignalSpy panel(m_window->findChild<StatusPanel *>(QStringLiteral("StbPanel4")), &StatusPanel::textChanged);
    execute();
    QCOMPARE(m_script.shownMessages, QStringList{kFinished});
    // While a row burns: its row and the run's last row as the grid counts
    // them (from 1), the run's time.
    QCOMPARE(panelCounters(panel, kFakeMtvStage, {}), (QStringList{"1/2", "2/2"}));

    const QStringList made = test::folderEntries(m_out);
    QCOMPARE(made.size(), 2);
    // Prefix (or nothing), "_", base name, "_", suffix (or nothing); for example "经典_第二
    // clip_高清.mp4" or "_clip_.mp4".
    const QRegularExpression named(QStringLiteral("^(热门|经典|)_(clip|第二 clip)_(高清|完整版|)\\.mp4$"));
    for (const QString &name : made) {
        const QRegularExpressionMatch m = named.match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        const QString out = m_out + u'/' + name;
        const QString source = m_dir.filePath(m.captured(2) + QStringLiteral(".mp4"));
        // The tones last 1, 2.5 and 5 s, but each output's mp3 sound must last as long as its own
        // video.
        const double videoSeconds = m.captured(2) == QLatin1String("clip") ? 3.0 : 2.0;
        const test::AudioFacts facts = test::audioFacts(out);
        QCOMPARE(facts.codec, QStringLiteral("mp3"));
        QVERIFY2(qAbs(facts.duration - videoSeconds) < 0.15, qPrintable(name + u' ' + QString::number(facts.duration)));
        // The lyrics must change the band by more than 4, a stricter bound than the 0.5 used for
        // subtitles.
        QVERIFY(test::meanDifference(test::frameAt(out, 1.0), test::frameAt(source, 1.0), kSubtitleArea) > 4);
    }
    for (int row = 0; row < 2; ++row)
        QVERIFY(m_window->mediaList()->status(row).startsWith(QStringLiteral("Ok！")));
}

QTEST_MAIN(TestExecuteSideJobs)
#include "test_execute_side_jobs.moc"
