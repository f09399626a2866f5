// From the control to the command: for every job-type page, each option a
// user can set is set in the real window, the execute button is pressed with
// a recording media tool (it notes its argument list, then runs the real
// tool), and the option must show in the recorded arguments, in the names of
// the files made, or in the work file the job writes for the tool. The run
// locks the tabs as it always does, so every option is read from a disabled
// page.
#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_split.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "main_window/execute_handler.h"
#include "main_window/font_preview.h"
#include "main_window/fvantorclip.h"
#include "main_window/match_lists.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/page_fake_mtv.h"
#include "main_window/page_subtitle.h"
#include "main_window/page_watermark.h"
#include "main_window/side_lists.h"
#include "picture_checks.h"
#include "shared/app_state.h"
#include "shared/text_file.h"
#include "shared/ui/dialogs.h"
#include "job_fixture.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>

using namespace vtr;
using ui::Answer;

namespace {

enum Type { Split = 0, FakeMtv = 1, Merge = 2, CropTrim = 3, Watermark = 4, Subtitle = 5, Convert = 6 };

// One row of the table: the job type, the controls set in order
// ("Name=value", see setControl), where the option must show and what.
//   where "args":       some recorded run's arguments, joined by blanks, hold
//                       `expected` ("!" first: no run holds the rest)
//   where "out":        the output folder's names, joined by "|", hold it
//   where "work:<file>" that work file's text holds it
//   where "date":       that output file has the source's modification time
// {clip}, {out}, {work} and {audio} in `expected` stand for those paths.
struct Case {
    const char *name;
    int type;
    const char *controls;
    const char *where;
    const char *expected;
};

// clang-format off
const Case kCases[] = {
    // The split page and the crop row.
    {"split: piece length", Split, "CmbSegLength=~1", "args", "-ss 1 -t 1 -i {clip}"},
    {"split: piece length, names", Split, "CmbSegLength=~1", "out", "clip_2.mp4"},
    {"split: equal parts", Split, "ChDivNum=1;TDivNum=4", "args", "-ss 1.5 -t 0.5 -i {clip}"},
    {"split: equal parts, names", Split, "ChDivNum=1;TDivNum=4", "out", "clip_4.mp4"},
    {"split: percent parts", Split, "ChDivNum=1;ChPercent=1;TDivNum=25", "args", "-ss 1.5 -t 0.5 -i {clip}"},
    {"split: size from the list", Split, "CmbSize=800x600", "args", " -s 800:600 "},
    {"split: typed size", Split, "CmbSize=~96x72", "args", " -s 96:72 "},
    {"split: source size", Split, "CmbSize=#0", "args", "!-s "},
    {"split: mute", Split, "ChMute=1", "args", " -an "},
    {"split: sound kept", Split, "ChMute=0", "args", "!-an"},
    {"split: stream copy", Split, "ChCutAcc=0", "args", "-y -q:v 0 -q:a 0 -c copy {out}/"},
    {"split: precise cut", Split, "ChCutAcc=1", "args", "!-c copy"},
    {"split: crop in pixels", Split, "ChSizeCut=1;TCutSize0=8;TCutSize1=8;TCutSize2=16;TCutSize3=16", "args",
     "-vf crop=32:32:16:8 "},
    {"split: crop in percent", Split,
     "ChSizeCut=1;ChPercentCut=1;TCutSize0=25;TCutSize1=25;TCutSize2=25;TCutSize3=25", "args",
     "-vf crop=32:24:16:12 "},
    {"split: Intel accelerator", Split, "@accel;ChCutAcc=1;ChSpeed=1;CmbAcc=#0", "args", "-c:v h264_qsv"},
    {"split: NVIDIA accelerator", Split, "@accel;ChCutAcc=1;ChSpeed=1;CmbAcc=#1", "args", "-c:v h264_nvenc"},
    {"split: accelerator found, box unticked", Split, "@accel;ChCutAcc=1;ChSpeed=0;CmbAcc=#1", "args",
     "-c:v h264_cuvid"},
    // The fake-MTV page.
    {"fake MTV: audio fitted", FakeMtv, "ChMatch=1", "args", "-ss 0 -t 2 -i {audio} -y -q:a 0 -acodec copy"},
    {"fake MTV: audio as it is", FakeMtv, "ChMatch=0", "args", "!-t 2 -i {audio}"},
    {"fake MTV: separator", FakeMtv, "CmbSep=~#", "out", "#clip#"},
    {"fake MTV: prefix length", FakeMtv, "CmbSep=~_;TMax=5", "out", "热门金曲排_clip_高清.mp4"},
    {"fake MTV: font", FakeMtv, "CmbFontname=@other", "work:ass.ass", "{font}"},
    {"fake MTV: font size", FakeMtv, "CmbFontsize=72", "work:ass.ass", "{\\fs72}"},
    {"fake MTV: not bold", FakeMtv, "ChB=0", "work:ass.ass", "\\b0"},
    {"fake MTV: bold", FakeMtv, "ChB=1", "work:ass.ass", "\\b1"},
    {"fake MTV: italic", FakeMtv, "ChI=1", "work:ass.ass", "\\i1"},
    {"fake MTV: upright", FakeMtv, "ChI=0", "work:ass.ass", "\\i0"},
    {"fake MTV: lyrics from the list", FakeMtv, "ChAuto=0", "work:ass.ass", "LIST LYRICS"},
    {"fake MTV: lyrics matched to the audio", FakeMtv, "ChAuto=1", "work:ass.ass", "MATCHED LYRICS"},
    // The merge page.
    {"merge: same source", Merge, "ChAllSame=1", "args", "-f concat -i List.txt -y -c copy"},
    {"merge: normalised", Merge, "ChAllSame=0", "args", "-b:v 1830k"},
    {"merge: name", Merge, "ChAllSame=1;TMergeName=合并 结果", "out", "合并 结果.mp4"},
    {"merge: size", Merge, "ChAllSame=0;CmbVSize=~320x240", "args", "320:240"},
    {"merge: accelerator ticked", Merge, "@accel;ChAllSame=0;ChSpeed=1;CmbAcc=#1", "args", "-c:v h264_nvenc"},
    {"merge: accelerator found, box unticked", Merge, "@accel;ChAllSame=0;ChSpeed=0", "args", "!h264_"},
    // The crop and trim page.
    {"crop page: head", CropTrim, "ChReHead=1;TReCut0=500", "args", "-ss 0.5 -t 1.5 -i {clip} -y -c copy"},
    {"crop page: tail", CropTrim, "ChReHead=0;ChReEnd=1;TReCut1=500", "args", "-ss 0 -t 1.5 -i {clip}"},
    {"crop page: head and tail", CropTrim, "ChReHead=1;TReCut0=500;ChReEnd=1;TReCut1=250", "args",
     "-ss 0.5 -t 1.25 -i {clip}"},
    {"crop page: precise trim", CropTrim, "ChReHead=1;TReCut0=500;ChCutAcc2=1", "args",
     "-ss 0.5 -t 1.5 -i {clip} -y -q:v 0"},
    {"crop page: middle cut", CropTrim, "ChReMid=1;TReCut2=500;TReCut3=1000", "args", "-ss 1.5 -i {clip}"},
    {"crop page: middle cut head", CropTrim, "ChReMid=1;TReCut2=500;TReCut3=1000", "args", "-ss 0 -t 0.5 -i {clip}"},
    {"crop page: pictures", CropTrim, "ChFrame=1;ChDrawPer=0;TFrames=3", "args", "-ss 0.667 -vframes 1"},
    {"crop page: pictures per second", CropTrim, "ChFrame=1;ChDrawPer=1;TFrames=2", "args", "-r 2 "},
    {"crop page: crop margins", CropTrim, "TReCut0=500;ChSizeCut=1;TCutSize0=8;TCutSize1=8;TCutSize2=16;TCutSize3=16", "args",
     "-vf crop=32:32:16:8 "},
    {"crop page: centred 9:16", CropTrim, "TReCut0=500;ChSizeCut=1;CmbCut=#1", "args", "-vf crop=28:48:18:0 "},
    {"crop page: forced size", CropTrim, "TReCut0=500;ChSizeCut=1;CmbCut=#1;ChForce=1", "args", "-s 720:1280"},
    {"crop page: Intel accelerator", CropTrim, "@accel;ChReHead=1;TReCut0=500;ChCutAcc2=1;ChSpeed=1;CmbAcc=#0", "args",
     "-c:v h264_qsv"},
    // The watermark page.
    {"watermark: picture", Watermark, "ChAddSY=1;TSY0=50;TSY1=0;TSY2=50;TSY3=50", "args", "overlay=32:0"},
    {"watermark: second picture", Watermark,
     "ChAddSY=1;TSY0=0;TSY1=0;TSY2=25;TSY3=25;ChSY2=1;TSY4=50;TSY5=50;TSY6=25;TSY7=25", "args", "overlay=0:0"},
    {"watermark: text", Watermark, "ChSYTxt=1;TSYTxt=HELLO WORLD", "work:ass.ass", "HELLO WORLD"},
    {"watermark: text font", Watermark, "ChSYTxt=1;CmbFontname2=@other", "work:ass.ass", "{font}"},
    {"watermark: text size", Watermark, "ChSYTxt=1;CmbFontsize2=72", "work:ass.ass", "{\\fs72}"},
    {"watermark: text span", Watermark, "ChSYTxt=1;ChPercent2=0;TSYPos0=1;TSYPos1=2", "work:ass.ass",
     "0:00:01.00,0:00:02.00"},
    {"watermark: text span in percent", Watermark, "ChSYTxt=1;ChPercent2=1;TSYPos0=50;TSYPos1=100", "work:ass.ass",
     "0:00:01.00,0:00:02.00"},
    {"watermark: one text line", Watermark, "ChSYTxt=1;CmbSYFrom=#0;TSYTxt=FIRST\nSECOND", "work:ass.ass", "!SECOND"},
    {"watermark: every text line", Watermark, "ChSYTxt=1;CmbSYFrom=#1;TSYTxt=FIRST\nSECOND", "work:ass.ass",
     "FIRST\\NSECOND"},
    {"watermark: text not bold", Watermark, "ChSYTxt=1;ChB2=0", "work:ass.ass", "\\b0"},
    {"watermark: text italic", Watermark, "ChSYTxt=1;ChI2=1", "work:ass.ass", "\\i1"},
    {"watermark: text angle", Watermark, "ChSYTxt=1;TAngle=30", "work:ass.ass", ",100,100,0,30,"},
    {"watermark: text from the name", Watermark, "ChSYTxt=1;ChTxtFrom=1;CmbTxtFrom=#1", "work:ass.ass", "}clip"},
    {"watermark: text pass", Watermark, "ChSYTxt=1", "args", "-vf ass={work}/ass.ass"},
    {"watermark: logo removal", Watermark, "Option1=1;TSY0=10;TSY1=10;TSY2=50;TSY3=50", "args",
     "delogo=x=6:y=4:w=32:h=24"},
    {"watermark: colour block", Watermark, "Option3=1", "args", "Png.png"},
    {"watermark: colour block, no removal", Watermark, "Option3=1", "args", "!delogo"},
    {"watermark: accelerator ticked", Watermark, "@accel;ChAddSY=1;ChSpeed=1;CmbAcc=#0", "args", "-c:v h264_qsv"},
    // The subtitle page.
    {"subtitle: subtitle only", Subtitle, "@subtitle", "args", "subtitles="},
    {"subtitle: with its audio", Subtitle, "@subtitle+audio", "args", "-map 0:a:0"},
    // The conversion page.
    {"convert: output type", Convert, "CmbOutType=*.mkv", "out", "clip.mkv"},
    {"convert: quality", Convert, "ChComp=1;TQ=5", "args", "-q:v 5 "},
    {"convert: compression", Convert, "ChComp=1;TCRF=30", "args", "-c:v libx264 -profile:v high -preset fast -crf:v 30"},
    {"convert: compress only", Convert, "CmbOutType=*.avi;ChComp=1;ChCompOnly=1", "out", "clip.mkv"},
    {"convert: audio", Convert, "ChAudio=1", "args", "-f mp3 -vn -sn"},
    {"convert: audio, names", Convert, "ChAudio=1", "out", "clip.mp3"},
    {"convert: subtitle", Convert, "ChSubTitle=1;CmbSub=ass", "args", "-scodec ass"},
    {"convert: subtitle, names", Convert, "ChSubTitle=1;CmbSub=ass", "out", "clip.ass"},
    {"convert: pitch", Convert, "ChTone=1;CmbTone=#2", "args", "asetrate="},
    {"convert: name after the date", Convert, "ChDateMod=1", "out", "re:^\\d{14}\\.mp4$"},
    {"convert: source's date kept", Convert, "ChModDate=1", "date", "clip.mp4"},
    {"convert: landscape to portrait", Convert, "ChHToV=1", "args", "-vf pad=64:86:0:19:"},
    {"convert: portrait 720x960", Convert, "ChHToV=1;ChSizeMe=1", "args", "-s 720:960"},
};
// clang-format on

QVariant answer(Answer a)
{
    return QVariant::fromValue(a);
}

} // namespace

class TestControlsToCommand : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void optionReachesTheCommand_data();
    void optionReachesTheCommand();

private:
    void preparePage(int type);
    // "Name=1"/"Name=0" ticks a box or selects a button; "Name=#n" selects a
    // list entry by position, "Name=~text" types into an editable list,
    // "Name=text" selects that entry of a list or writes a text box.
    // "@accel": an accelerator was found (both entries in CmbAcc);
    // "@subtitle" / "@subtitle+audio": one subtitle-list entry.
    void setControl(const QString &setting);
    void addSubtitleEntry(bool withAudio);
    // The argument lists of the recorded tool runs, each joined by blanks.
    QStringList recordedRuns() const;

    QString m_install;
    QString m_record;
    QString m_out;
    QString m_clip;   // 2 s, 64x48, with sound
    QString m_subbed; // the clip with an SRT subtitle, in Matroska
    QString m_audio;  // 5 s tone
    QString m_picture;
    QString m_srt;
    QString m_lyricsDir;
    QString m_lyrics;
    QString m_lyrics2;
    QString m_prefix;
    QString m_suffix;
    QString m_font; // a font entry other than the one selected at start
};

void TestControlsToCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    m_clip = test::makeCutClip(m_dir.path(), QStringLiteral("clip.mp4"), 2);
    QVERIFY(!m_clip.isEmpty());
    m_srt = m_dir.filePath(QStringLiteral("cues.srt"));
    QVERIFY(WriteTextFile(m_srt, QStringLiteral("1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n"), "UTF-8"));
    m_subbed = m_dir.filePath(QStringLiteral("subbed/clip.mkv"));
    QVERIFY(QDir().mkpath(QFileInfo(m_subbed).path()));
    QCOMPARE(test::runProgram(test::ffmpegPath(),
                              {"-v", "error", "-y", "-i", m_clip, "-i", m_srt, "-c", "copy", "-c:s", "srt", m_subbed}),
             0);
    {
        // An old source: an output that keeps its date is told from a new one.
        QFile subbed(m_subbed);
        QVERIFY(subbed.open(QIODevice::ReadWrite));
        QVERIFY(subbed.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), QFileDevice::FileModificationTime));
    }
    m_audio = test::makeTone(m_dir.path(), QStringLiteral("tone.mp3"), 5);
    QVERIFY(!m_audio.isEmpty());
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    m_picture = m_dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(red.save(m_picture));

    // Lyrics: one in the list, one named like the audio in the lyrics folder.
    m_lyricsDir = m_dir.filePath(QStringLiteral("lyrics"));
    QVERIFY(QDir().mkpath(m_lyricsDir));
    m_lyrics = m_dir.filePath(QStringLiteral("list.lrc"));
    QVERIFY(WriteTextFile(m_lyrics, QStringLiteral("[00:00.40]LIST LYRICS\r\n[00:01.60]\r\n"), "UTF-8"));
    m_lyrics2 = m_dir.filePath(QStringLiteral("list2.lrc"));
    QVERIFY(QFile::copy(m_lyrics, m_lyrics2));
    QVERIFY(WriteTextFile(m_lyricsDir + QStringLiteral("/tone.lrc"),
                          QStringLiteral("[00:00.40]MATCHED LYRICS\r\n[00:01.60]\r\n"), "UTF-8"));
    m_prefix = m_dir.filePath(QStringLiteral("prefix.txt"));
    m_suffix = m_dir.filePath(QStringLiteral("suffix.txt"));
    // Two entries each and no empty line: every draw gives a keyword.
    QVERIFY(WriteTextFile(m_prefix, QStringLiteral("热门金曲排行榜\r\n热门金曲排行榜"), "UTF-8"));
    QVERIFY(WriteTextFile(m_suffix, QStringLiteral("高清\r\n高清"), "UTF-8"));

    // The recording tool: an install folder whose media tool notes its
    // arguments (separated by 0x1F, one run a line) and runs the real tool.
    m_install = m_dir.filePath(QStringLiteral("install"));
    QVERIFY(QDir().mkpath(m_install));
    m_record = m_dir.filePath(QStringLiteral("record.txt"));
    const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\037' \"$@\" >> '%1'\nprintf '\\n' >> '%1'\n"
                                          "exec '%2' \"$@\"\n")
                               .arg(m_record, test::ffmpegPath());
    for (const QString &name : {QStringLiteral("VtrMediaTool.dll"), QStringLiteral("VtrMediaTool64.dll")})
        QVERIFY(test::writeFileBytes(m_install + u'/' + name, script.toUtf8(), true));
    for (const QString &name : QDir(test::appDir()).entryList({QStringLiteral("*.dll")}, QDir::Files)) {
        if (!name.startsWith(QLatin1String("VtrMediaTool")))
            QVERIFY(QFile::copy(test::appDir() + u'/' + name, m_install + u'/' + name));
    }
}

void TestControlsToCommand::init()
{
    startWindow(m_dir.filePath(QStringLiteral("work")), true);
    appState().installDir = m_install;
    m_out = freshFolder(QStringLiteral("out"));
    m_window->ui()->LOutDir->setText(m_out);
    QFile::remove(m_record);
}

void TestControlsToCommand::cleanup()
{
    QVERIFY(endWindow());
}

void TestControlsToCommand::addSubtitleEntry(bool withAudio)
{
    Ui::PageSubtitle &sub = *m_window->pages()->subtitle()->ui();
    m_script.answers = {QStringList{m_srt}};
    sub.CmdSubAdd->click();
    sub.CmbSubFile->setCurrentIndex(sub.CmbSubFile->count() - 1);
    if (withAudio) {
        m_script.answers = {QStringList{m_audio}};
        sub.CmdSubAu->click();
        sub.CmbSubAu->setCurrentIndex(sub.CmbSubAu->count() - 1);
    }
    m_script.answers = {m_clip};
    QTest::mouseClick(sub.LSubVFile, Qt::LeftButton);
    QTest::mouseDClick(sub.LSubVFile, Qt::LeftButton);
    sub.CmdMatch->click();
    m_script.answers.clear();
}

void TestControlsToCommand::preparePage(int type)
{
    const QString clip = type == Convert ? m_subbed : m_clip;
    m_window->mediaList()->appendRow(test::mediaRow(clip, 2, 64, 48));
    m_window->ui()->CmbType->setCurrentIndex(type);
    SideLists &sides = *m_window->sideLists();
    if (type == FakeMtv) {
        m_script.answers = {QStringList{m_audio}, answer(Answer::Ok)};
        sides.addAudios();
        m_script.answers = {QStringList{m_lyrics, m_lyrics2}, answer(Answer::Ok)};
        sides.addLyrics();
        m_script.answers = {m_prefix};
        sides.pick(SideLists::Pick::Prefix);
        m_script.answers = {m_suffix};
        sides.pick(SideLists::Pick::Suffix);
        m_script.answers = {m_lyricsDir};
        sides.pick(SideLists::Pick::LyricsFolder);
        m_script.answers.clear();
    }
    if (type == FakeMtv || type == Watermark) {
        fillFontLists(*m_window->pages()->fakeMtv()->ui(), *m_window->pages()->watermark()->ui(),
                      {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    }
    if (type == Watermark) {
        sides.setPath(SideLists::Pick::Watermark1, m_picture);
        sides.setPath(SideLists::Pick::Watermark2, m_picture);
    }
}

void TestControlsToCommand::setControl(const QString &setting)
{
    if (setting == QLatin1String("@accel")) {
        m_window->ui()->ChSpeed->setEnabled(true);
        m_window->ui()->CmbAcc->clear();
        m_window->ui()->CmbAcc->addItems({QStringLiteral("Intel显卡硬件加速"), QStringLiteral("NVIDIA显卡硬件加速")});
        return;
    }
    if (setting.startsWith(QLatin1String("@subtitle"))) {
        addSubtitleEntry(setting.endsWith(QLatin1String("+audio")));
        return;
    }
    const qsizetype eq = setting.indexOf(u'=');
    QVERIFY2(eq > 0, qPrintable(setting));
    const QString name = setting.left(eq);
    QString value = setting.mid(eq + 1);
    QWidget *control = m_window->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setChecked(value == QLatin1String("1"));
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (value == QLatin1String("@other")) {
            QVERIFY(combo->count() > 1);
            combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
            m_font = combo->currentText();
        } else if (value.startsWith(u'#')) {
            combo->setCurrentIndex(value.mid(1).toInt());
        } else if (value.startsWith(u'~')) {
            QVERIFY(combo->isEditable());
            combo->setEditText(value.mid(1));
        } else {
            const int index = combo->findText(value);
            QVERIFY2(index >= 0, qPrintable(setting));
            combo->setCurrentIndex(index);
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(value);
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
        text->setPlainText(value);
    } else {
        QFAIL(qPrintable(QStringLiteral("no settable control: ") + name));
    }
}

QStringList TestControlsToCommand::recordedRuns() const
{
    QStringList runs;
    QFile f(m_record);
    if (!f.open(QIODevice::ReadOnly))
        return runs;
    for (const QByteArray &line : f.readAll().split('\n')) {
        QStringList args = QString::fromUtf8(line).split(QChar(0x1F));
        if (!args.isEmpty() && args.last().isEmpty())
            args.removeLast();
        // The runs that check the tool copies are no job's.
        if (!args.isEmpty() && !args.contains(QStringLiteral("-version")))
            runs += args.join(u' ');
    }
    return runs;
}

void TestControlsToCommand::optionReachesTheCommand_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kCases)); ++i)
        QTest::newRow(kCases[i].name) << i;
}

void TestControlsToCommand::optionReachesTheCommand()
{
    QFETCH(int, index);
    const Case &c = kCases[index];
    preparePage(c.type);
    for (const QString &setting : QString::fromUtf8(c.controls).split(u';', Qt::SkipEmptyParts)) {
        setControl(setting);
        if (QTest::currentTestFailed())
            return;
    }

    // The precise-cut hint (when asked) is answered Yes, the final question No.
    m_script.shownMessages.clear();
    const bool precise = (c.type == Split && ui<Ui::PageSplit>().ChCutAcc->isChecked())
                         || (c.type == CropTrim && ui<Ui::PageCropTrim>().ChCutAcc2->isChecked());
    if ((c.type == Split || c.type == CropTrim) && !precise)
        m_script.answers << answer(Answer::Yes);
    m_script.answers << answer(Answer::No);
    m_window->ui()->CmdDo->click();
    QVERIFY(!m_handler->running());
    QVERIFY2(!m_script.shownMessages.isEmpty()
                 && m_script.shownMessages.last().contains(QStringLiteral("要打开输出目录吗")),
             qPrintable(m_script.shownMessages.join(u'|')));

    QString expected = QString::fromUtf8(c.expected);
    const bool absent = expected.startsWith(u'!');
    if (absent)
        expected.remove(0, 1);
    expected.replace(QStringLiteral("{clip}"), c.type == Convert ? m_subbed : m_clip)
        .replace(QStringLiteral("{out}"), m_out)
        .replace(QStringLiteral("{work}"), m_work)
        .replace(QStringLiteral("{audio}"), m_audio)
        .replace(QStringLiteral("{font}"), m_font);

    const QString where = QString::fromUtf8(c.where);
    QStringList seen;
    if (where == QLatin1String("args"))
        seen = recordedRuns();
    else if (where == QLatin1String("out"))
        seen = test::folderEntries(m_out);
    else if (where == QLatin1String("date"))
        seen = {QFileInfo(m_out + u'/' + expected).lastModified() == QFileInfo(m_subbed).lastModified() ? expected
                                                                                                        : QString()};
    else if (where.startsWith(QLatin1String("work:")))
        seen = {ReadTextFile(m_work + u'/' + where.mid(5), QStringLiteral("UTF-8"))};
    const auto holds = [&expected](const QString &text) {
        if (expected.startsWith(QLatin1String("re:")))
            return QRegularExpression(expected.mid(3)).match(text).hasMatch();
        return text.contains(expected);
    };
    const bool found = std::any_of(seen.cbegin(), seen.cend(), holds);
    const QString report = QStringLiteral("%1 \"%2\" in:\n%3\nrow status: %4")
                               .arg(absent ? QStringLiteral("unwanted") : QStringLiteral("wanted"), expected,
                                    seen.join(u'\n'), m_window->mediaList()->status(0));
    QVERIFY2(found != absent, qPrintable(report));
    // A run at all: an option that stops every run would pass an absence.
    if (absent && where == QLatin1String("args"))
        QVERIFY2(!seen.isEmpty(), qPrintable(report));
}

QTEST_MAIN(TestControlsToCommand)
#include "test_controls_to_command.moc"
