// The side lists of the job pages (audio, lyrics, subtitle and subtitle-audio
// loaders, their clear gestures, the keyword, lyrics-folder and watermark
// pickers) and the two match lists (the subtitle-job list List1 with "配对"
// and the paired list List2 with "配对入列表"), driven through real clicks
// with scripted dialogs.
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"
#include "ui_page_split.h"
#include "ui_page_fake_mtv.h"
#include "ui_fvantorclip.h"
#include "main_window/fvantorclip.h"
#include "main_window/match_lists.h"
#include "main_window/side_lists.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "test_support.h"
#include "window_fixture.h"
#include "dialog_texts.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTest>

using namespace vtr;
using ui::Answer;

using Pick = SideLists::Pick;

// Each test gets a freshly started, shown window from init() and ends it in cleanup(). Dialogs
// take their answers from m_script, one answer per dialog in order, and it records the titles,
// filters and messages that were shown.
class TestSideLists : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void loaders_data();
    void loaders();
    void stopEndsAMultiFileAdd();
    void subtitleListTakesWhatCanBeBurnt();
    void clearGestures_data();
    void clearGestures();
    void singlePickers_data();
    void singlePickers();
    void matchRefusesIncompleteRows_data();
    void matchRefusesIncompleteRows();
    void matchKeepsPathsApartFromStatus();
    void subtitleJobListRemoveAndClear();
    void pairModeWithoutPairingWindow();
    void pairModeWithPairingWindow();
    void windowGoesAfterEveryPage();

private:
    QString touch(const QString &name);
    void doubleClick(QWidget *widget, QPoint at = QPoint(4, 4));
    QStringList rowTexts(const QListWidget *list) const;
    // The controls locked while the pairing window is open.
    QList<QWidget *> pairLocked() const
    {
        const Ui::PageSplit &split = ui<Ui::PageSplit>();
        return {ui<Ui::FVantorclip>().CmbType, split.ChDivFrom, split.CmdPair, split.CmdSrc,
                ui<Ui::FVantorclip>().SSTab1};
    }
};

void TestSideLists::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestSideLists::init()
{
    startWindow(m_dir.path(), false);
    m_window->show();
    // Waiting for exposure lets real QTest mouse events reach the widgets.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSideLists::cleanup()
{
    QVERIFY(endWindow());
}

// Creates or truncates the file with a single byte, so code that checks for the file finds it.
// Returns the full path.
QString TestSideLists::touch(const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
}

// As a user's double click arrives: a click, then the double click.
void TestSideLists::doubleClick(QWidget *widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Returns each row's shown text in order. For List1 this includes the status column, not just the
// stored paths.
QStringList TestSideLists::rowTexts(const QListWidget *l) const
{
    QStringList texts;
    for (int i = 0; i < l->count(); ++i)
        texts += l->item(i)->text();
    return texts;
}

void TestSideLists::loaders_data()
{
    QTest::addColumn<test::ControlOf>("button");
    QTest::addColumn<test::ControlOf>("list");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("done");
    QTest::addColumn<test::ControlOf>("lockButton");
    QTest::addColumn<QString>("ext");    // of the files added
    QTest::addColumn<QString>("filter"); // the dialog's, in Qt's form
    // A ControlOf is called with the test to fetch the widget. This lets the data rows name
    // controls before the window that init() builds for each row exists.
    const test::ControlOf audios = &control<&Ui::PageFakeMtv::CmdAudios>;
    const QString audioFilter = QStringLiteral(
        "常用音频 (*.mp3 *.MP3 *.mp2 *.MP2 *.wav *.WAV *.wma *.WMA *.m4a *.M4A *.aac *.AAC *.mid *.MID)");
    const QString audioTitle =
        QStringLiteral("添加音频文件(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)");
    QTest::newRow("audio") << audios << &control<&Ui::PageFakeMtv::CmbAudios> << audioTitle
                           << "状态：添加音频文件列表中..."
                           << "音频添加完毕！" << audios << ".x" << audioFilter;
    // The lockButton of this row is the audio button: loading lyrics must grey out the audio
    // loader as well.
    QTest::newRow("lyrics greys the audio button") << &control<
        &Ui::PageFakeMtv::
            CmdLrc> << &control<&Ui::PageFakeMtv::CmbLRC> << "添加音频字幕文件列表(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)"
                                                   << "状态：添加音频字幕文件列表中..."
                                                   << "音频字幕文件列表添加完毕！" << audios << ".x"
                                                   << "常用字幕(LRC) (*.lrc *.LRC)";
    QTest::newRow("subtitles") << &control<
        &Ui::PageSubtitle::
            CmdSubAdd> << &control<&Ui::PageSubtitle::CmbSubFile> << "添加字幕文件列表(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)"
                               << "状态：添加字幕文件列表中..."
                               << "字幕文件列表添加完毕！" << &control<&Ui::PageSubtitle::CmdSubAdd> << ".srt"
                               << "常用字幕(srt,ass,ssa) (*.srt *.SRT *.ass *.ASS *.ssa *.SSA)";
    QTest::newRow("subtitle audio")
        << &control<&Ui::PageSubtitle::CmdSubAu> << &control<&Ui::PageSubtitle::CmbSubAu> << audioTitle
        << "状态：添加音频文件列表中..."
        << "音频添加完毕！" << &control<&Ui::PageSubtitle::CmdSubAu> << ".x" << audioFilter;
}

void TestSideLists::loaders()
{
    QFETCH(test::ControlOf, button);
    QFETCH(test::ControlOf, list);
    QFETCH(QString, title);
    QFETCH(QString, status);
    QFETCH(QString, done);
    QFETCH(test::ControlOf, lockButton);
    QFETCH(QString, ext);
    QFETCH(QString, filter);
    auto *combo = qobject_cast<QComboBox *>(list(*this));
    auto *loader = qobject_cast<QPushButton *>(button(*this));
    QVERIFY(combo && loader);

    // Cancel: nothing changes, not even the stop flag.
    appState().stopFlag = true;
    loader->click();
    QCOMPARE(combo->count(), 0);
    QVERIFY(appState().stopFlag);
    QCOMPARE(m_script.shownTitles, QStringList{title});
    QCOMPARE(m_script.shownFilters, QStringList{filter});

    // One file: appended quietly, no lock, no done message.
    const QString one = m_dir.filePath(QStringLiteral("a b\t'c'") + ext);
    m_script.answers = {QStringList{one}};
    loader->click();
    QVERIFY(!appState().stopFlag);
    QVERIFY(m_script.shownMessages.isEmpty());
    QCOMPARE(combo->count(), 1);
    // Even a single quiet add writes the loader's status text into status panel 4.
    QCOMPARE(m_window->statusPanel(4), status);

    // Three files (one already listed): locked while adding, appended in the
    // dialog's order, the done message, unlocked, the first entry selected.
    const QStringList three = {m_dir.filePath("3" + ext), one, m_dir.filePath("视频" + ext)};
    bool lockedDuringAdd = false;
    // A zero-delay timer can only fire while click() is still inside the add, for example while
    // the done message is waiting. So it samples the locked state in the middle of the add.
    QTimer::singleShot(0, this, [&] {
        lockedDuringAdd = !ui<Ui::FVantorclip>().CmbType->isEnabled() && !ui<Ui::FVantorclip>().SSTab1->isEnabled()
                          && !lockButton(*this)->isEnabled() && !ui<Ui::FVantorclip>().CmdAdd->isEnabled()
                          && ui<Ui::FVantorclip>().CmdStop->isVisible();
    });
    m_script.answers = {three, QVariant::fromValue(Answer::Ok)};
    loader->click();
    QVERIFY(lockedDuringAdd);
    QCOMPARE(m_script.shownMessages, QStringList{done});
    QStringList expected = QStringList{one} + three;
    QStringList got;
    for (int i = 0; i < combo->count(); ++i)
        got += combo->itemData(i).toString();
    QCOMPARE(got, expected);
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(ui<Ui::FVantorclip>().CmbType->isEnabled() && ui<Ui::FVantorclip>().SSTab1->isEnabled()
            && lockButton(*this)->isEnabled() && ui<Ui::FVantorclip>().CmdAdd->isEnabled());
    QVERIFY(!ui<Ui::FVantorclip>().CmdStop->isVisible());
}

void TestSideLists::subtitleListTakesWhatCanBeBurnt()
{
    // Names typed into the dialog pass its filter: lyrics and other files
    // are refused with a message as they are added, and never reach a row.
    const QString refused = QStringLiteral("不支持的字幕类型（只能添加srt、ass、ssa字幕文件），未添加：");
    const QString lyrics = touch(QStringLiteral("song.lrc"));
    m_script.answers = {QStringList{lyrics}};
    ui<Ui::PageSubtitle>().CmdSubAdd->click();
    // Refused names follow the message prefix; with several, they are joined with 、 into one
    // message shown before the done message.
    QCOMPARE(m_script.shownMessages, QStringList{refused + QStringLiteral("song.lrc")});
    QCOMPARE(ui<Ui::PageSubtitle>().CmbSubFile->count(), 0);

    const QStringList chosen = {touch(QStringLiteral("a.srt")), lyrics, touch(QStringLiteral("b.ASS")),
                                touch(QStringLiteral("notes.txt"))};
    m_script.shownMessages.clear();
    m_script.answers = {chosen, QVariant::fromValue(Answer::Ok)};
    ui<Ui::PageSubtitle>().CmdSubAdd->click();
    QCOMPARE(m_script.shownMessages,
             (QStringList{refused + QStringLiteral("song.lrc、notes.txt"), QStringLiteral("字幕文件列表添加完毕！")}));
    // Only the burnable files remain, in the chosen order. The upper-case .ASS is accepted.
    QCOMPARE(m_window->sideLists()->subtitleFiles(), (QStringList{chosen.at(0), chosen.at(2)}));

    // The rows "配对" makes hold only those.
    m_window->matchLists()->setSubtitleVideo(touch(QStringLiteral("v.mp4")));
    // With a video set, one CmdMatch press per selected subtitle builds one job row each.
    for (int i = 0; i < ui<Ui::PageSubtitle>().CmbSubFile->count(); ++i) {
        ui<Ui::PageSubtitle>().CmbSubFile->setCurrentIndex(i);
        ui<Ui::PageSubtitle>().CmdMatch->click();
    }
    const QList<SubtitleJobEntry> jobs = m_window->matchLists()->subtitleJobs();
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs.at(0).subtitle, chosen.at(0));
    QCOMPARE(jobs.at(1).subtitle, chosen.at(2));
}

void TestSideLists::stopEndsAMultiFileAdd()
{
    const QStringList files = {m_dir.filePath("1.mp3"), m_dir.filePath("2.mp3"), m_dir.filePath("3.mp3")};
    // The stop button is pressed while the first file is being appended.
    QTimer::singleShot(0, this, [this] { ui<Ui::FVantorclip>().CmdStop->click(); });
    // The answers cover, in turn, the file dialog, Yes to the stop question, and OK to the done
    // message that still appears after stopping.
    m_script.answers = {files, QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::Ok)};
    ui<Ui::PageFakeMtv>().CmdAudios->click();
    // Only the first file was appended before the stop took effect.
    QCOMPARE(m_window->sideLists()->audioFiles(), QStringList{files.first()});
    QCOMPARE(m_script.shownMessages, (QStringList{test::kStopQuestion, "音频添加完毕！"}));
    QVERIFY(ui<Ui::FVantorclip>().CmbType->isEnabled());
    QVERIFY(!ui<Ui::FVantorclip>().CmdStop->isVisible());
}

// Each of the two loaders gets five rows. A right click with Ctrl, Shift or Alt asks before
// clearing, and only Yes clears. A plain right click asks nothing. An empty list asks nothing even
// with Ctrl.
void TestSideLists::clearGestures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mouse");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("cleared");
    const int right = Qt::RightButton;
    const int ctrl = Qt::ControlModifier;
    // Answers are stored as int in the data and cast back to Answer in clearGestures().
    const int yes = static_cast<int>(Answer::Yes);
    const int no = static_cast<int>(Answer::No);
    for (const QString &button : {QStringLiteral("CmdAudios"), QStringLiteral("CmdLrc")}) {
        // The name's bytes live until the end of each newRow statement.
        const auto row = [&](const char *what) { return (button + u' ' + QLatin1String(what)).toUtf8(); };
        QTest::newRow(row("ctrl right, yes").constData()) << button << right << ctrl << true << yes << true << true;
        QTest::newRow(row("shift right, no").constData())
            << button << right << int(Qt::ShiftModifier) << true << no << true << false;
        QTest::newRow(row("alt right, yes").constData())
            << button << right << int(Qt::AltModifier) << true << yes << true << true;
        QTest::newRow(row("right without a key").constData()) << button << right << 0 << true << yes << false << false;
        QTest::newRow(row("ctrl right, empty list").constData())
            << button << right << ctrl << false << yes << false << false;
    }
}

void TestSideLists::clearGestures()
{
    QFETCH(QString, button);
    QFETCH(int, mouse);
    QFETCH(int, modifiers);
    QFETCH(bool, filled);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, cleared);
    const bool audio = button == QLatin1String("CmdAudios");
    const Ui::PageFakeMtv &mtv = ui<Ui::PageFakeMtv>();
    QComboBox *combo = audio ? mtv.CmbAudios : mtv.CmbLRC;
    QPushButton *loader = audio ? mtv.CmdAudios : mtv.CmdLrc;
    // Filling the list goes through a left click on the loader, which shows one file dialog; that
    // is why shownTitles has one entry only when filled.
    if (filled) {
        m_script.answers = {QStringList{m_dir.filePath("x.mp3")}};
        loader->click();
    }
    const int before = combo->count();
    // Index 1 is the same tab singlePickers() uses for the fake-MTV page, so the loader receives
    // the real mouse click.
    ui<Ui::FVantorclip>().SSTab1->setCurrentIndex(1);
    m_script.answers = {QVariant::fromValue(static_cast<Answer>(answer))};
    QTest::mouseClick(loader, static_cast<Qt::MouseButton>(mouse), static_cast<Qt::KeyboardModifiers>(modifiers));
    const QString question =
        audio ? QStringLiteral("清空已加载音频文件列表？") : QStringLiteral("清空已加载音频歌词文件列表？");
    QCOMPARE(m_script.shownMessages, asked ? QStringList{question} : QStringList{});
    QCOMPARE(combo->count(), cleared ? 0 : before);
    // A right click opens no dialog.
    QCOMPARE(m_script.shownTitles.size(), filled ? 1 : 0);
}

void TestSideLists::singlePickers_data()
{
    QTest::addColumn<int>("pick");
    QTest::addColumn<test::ControlOf>("control");
    QTest::addColumn<QString>("title");
    QTest::addColumn<test::ControlOf>("label");
    // For prefix and suffix the control is a button. For the watermarks and the lyrics folder the
    // control is the label itself, which press() double-clicks.
    QTest::newRow("prefix") << int(Pick::Prefix)
                            << &control<&Ui::PageFakeMtv::CmdHead> << "指定输出文件名前缀来源文本文件"
                            << &control<&Ui::PageFakeMtv::LHead>;
    QTest::newRow("suffix") << int(Pick::Suffix)
                            << &control<&Ui::PageFakeMtv::CmdEnd> << "指定输出文件名后缀来源文本文件"
                            << &control<&Ui::PageFakeMtv::LEnd>;
    QTest::newRow("watermark 1") << int(Pick::Watermark1) << &control<&Ui::PageWatermark::LSY1> << "指定水印1图片文件"
                                 << &control<&Ui::PageWatermark::LSY1>;
    QTest::newRow("watermark 2") << int(Pick::Watermark2) << &control<&Ui::PageWatermark::LSy2> << "指定水印2图片文件"
                                 << &control<&Ui::PageWatermark::LSy2>;
    QTest::newRow("lyrics folder") << int(Pick::LyricsFolder)
                                   << &control<&Ui::PageFakeMtv::LLRCFrom> << "指定LRC歌词来源目录："
                                   << &control<&Ui::PageFakeMtv::LLRCFrom>;
}

void TestSideLists::singlePickers()
{
    QFETCH(int, pick);
    QFETCH(test::ControlOf, control);
    QFETCH(QString, title);
    QFETCH(test::ControlOf, label);
    const auto which = static_cast<Pick>(pick);
    const bool folder = which == Pick::LyricsFolder;
    SideLists *sides = m_window->sideLists();
    auto *shown = qobject_cast<QLabel *>(label(*this));
    QVERIFY(shown);
    // The label's starting caption is saved; both a cancel and clearing the path must bring it
    // back.
    const QString caption = shown->text();
    // Tab 4 holds the watermark labels and tab 1 the fake-MTV ones, so the control that gets
    // pressed is on the current page.
    ui<Ui::FVantorclip>().SSTab1->setCurrentIndex(which == Pick::Watermark1 || which == Pick::Watermark2 ? 4 : 1);
    const auto press = [&] {
        if (auto *button = qobject_cast<QPushButton *>(control(*this)))
            button->click();
        else
            doubleClick(shown);
    };

    // Cancel keeps the caption and chooses nothing.
    press();
    QCOMPARE(m_script.shownTitles, QStringList{title});
    QCOMPARE(shown->text(), caption);
    QVERIFY(sides->path(which).isEmpty());

    const QString chosen = folder ? m_dir.path() : touch(QStringLiteral("kw 1.txt"));
    // A folder is stored and shown with a trailing slash, so the test folder path gains one '/'. A
    // file is kept exactly as chosen.
    const QString expected = folder ? m_dir.path() + u'/' : chosen;
    m_script.answers = {chosen};
    press();
    QCOMPARE(sides->path(which), expected);
    QCOMPARE(shown->text(), expected);

    // A later cancel keeps the earlier choice.
    press();
    QCOMPARE(sides->path(which), expected);

    // Clearing the path through SideLists alone restores the caption, without any click.
    sides->setPath(which, {});
    QCOMPARE(shown->text(), caption);
}

void TestSideLists::matchRefusesIncompleteRows_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("subtitles");
    QTest::addColumn<QString>("message");
    // A missing subtitle list is reported first, even when the video is missing too. The video
    // message appears only when subtitles are loaded and the video is not.
    QTest::newRow("neither") << false << false << "请先加载字幕文件列表！";
    QTest::newRow("no subtitles") << true << false << "请先加载字幕文件列表！";
    QTest::newRow("no video") << false << true << "请先指定视频文件！";
}

void TestSideLists::matchRefusesIncompleteRows()
{
    QFETCH(bool, video);
    QFETCH(bool, subtitles);
    QFETCH(QString, message);
    if (video)
        m_window->matchLists()->setSubtitleVideo(touch(QStringLiteral("v.mp4")));
    else
        m_window->matchLists()->setSubtitleVideo(m_dir.filePath(QStringLiteral("gone.mp4")));
    if (subtitles) {
        m_script.answers = {QStringList{touch(QStringLiteral("s.srt"))}};
        ui<Ui::PageSubtitle>().CmdSubAdd->click();
    }
    m_script.shownMessages.clear();
    ui<Ui::PageSubtitle>().CmdMatch->click();
    QCOMPARE(m_script.shownMessages, QStringList{message});
    QCOMPARE(ui<Ui::PageSubtitle>().List1->count(), 0);
    QCOMPARE(ui<Ui::PageSubtitle>().LMatch->text(), QStringLiteral("视频、字幕、音频配对列表：0"));
}

void TestSideLists::matchKeepsPathsApartFromStatus()
{
    MatchLists *lists = m_window->matchLists();
    // The tab in the file name collides with the tab that separates the columns of a List1 row.
    // subtitleJobs() must still return the path whole.
    const QString video = touch(QStringLiteral("tab\there.mp4"));
    const QString subtitle = touch(QStringLiteral("s.srt"));
    const QString audio = touch(QStringLiteral("a.mp3"));
    m_script.answers = {QStringList{subtitle}};
    ui<Ui::PageSubtitle>().CmdSubAdd->click();
    lists->setSubtitleVideo(video);

    // Without an audio the row ends with a TAB; pressed twice, listed twice.
    ui<Ui::PageSubtitle>().CmdMatch->click();
    QCOMPARE(rowTexts(ui<Ui::PageSubtitle>().List1), QStringList{video + u'\t' + subtitle + u'\t'});
    QCOMPARE(ui<Ui::PageSubtitle>().LMatch->text(), QStringLiteral("视频、字幕、音频配对列表：1"));
    m_script.answers = {QStringList{audio}};
    ui<Ui::PageSubtitle>().CmdSubAu->click();
    ui<Ui::PageSubtitle>().CmdMatch->click();
    QCOMPARE(ui<Ui::PageSubtitle>().LMatch->text(), QStringLiteral("视频、字幕、音频配对列表：2"));

    // The status replaces the shown audio, never the row's audio path.
    lists->setSubtitleJobStatus(1, QStringLiteral("Ok！0.1Mb；0:00:01"), {});
    QCOMPARE(rowTexts(ui<Ui::PageSubtitle>().List1).at(1),
             video + u'\t' + subtitle + QStringLiteral("\tOk！0.1Mb；0:00:01"));
    const QList<SubtitleJobEntry> jobs = lists->subtitleJobs();
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs.at(1).video, video);
    QCOMPARE(jobs.at(1).subtitle, subtitle);
    QCOMPARE(jobs.at(1).audio, audio);
    QCOMPARE(jobs.at(1).status, QStringLiteral("Ok！0.1Mb；0:00:01"));
    QVERIFY(jobs.at(0).audio.isEmpty());
}

void TestSideLists::subtitleJobListRemoveAndClear()
{
    MatchLists *lists = m_window->matchLists();
    m_script.answers = {QStringList{touch(QStringLiteral("s.srt"))}};
    ui<Ui::PageSubtitle>().CmdSubAdd->click();
    lists->setSubtitleVideo(touch(QStringLiteral("v.mp4")));
    // Three presses with the same video and subtitle give three identical rows.
    for (int i = 0; i < 3; ++i)
        ui<Ui::PageSubtitle>().CmdMatch->click();
    // Tab 5 makes List1 visible, so the real double clicks below land on it.
    ui<Ui::FVantorclip>().SSTab1->setCurrentIndex(5);
    auto *list = ui<Ui::PageSubtitle>().List1;
    QVERIFY(QTest::qWaitForWindowExposed(list));

    // No row selected: a double click changes nothing.
    list->clearSelection();
    list->setCurrentRow(-1);
    // A double click near the viewport's bottom-left corner while no row is current removes
    // nothing.
    doubleClick(list->viewport(), QPoint(2, list->viewport()->height() - 2));
    QCOMPARE(list->count(), 3);

    // Double-clicking the middle row removes that row only, taking the list from 3 to 2, and the
    // count label follows.
    doubleClick(list->viewport(), list->visualItemRect(list->item(1)).center());
    QCOMPARE(list->count(), 2);
    QCOMPARE(ui<Ui::PageSubtitle>().LMatch->text(), QStringLiteral("视频、字幕、音频配对列表：2"));

    // The right button asks; Cancel keeps, OK clears.
    m_script.shownMessages.clear();
    m_script.answers = {QVariant::fromValue(Answer::Cancel)};
    QTest::mouseClick(list->viewport(), Qt::RightButton);
    QCOMPARE(list->count(), 2);
    m_script.answers = {QVariant::fromValue(Answer::Ok)};
    QTest::mouseClick(list->viewport(), Qt::RightButton);
    QCOMPARE(list->count(), 0);
    QCOMPARE(m_script.shownMessages, (QStringList{test::kClearListQuestion, test::kClearListQuestion}));
    QCOMPARE(ui<Ui::PageSubtitle>().LMatch->text(), QStringLiteral("视频、字幕、音频配对列表：0"));
    // An empty list asks nothing.
    QTest::mouseClick(list->viewport(), Qt::RightButton);
    QCOMPARE(m_script.shownMessages.size(), 2);
}

void TestSideLists::pairModeWithoutPairingWindow()
{
    // Empty callbacks stand for a program without a pairing window.
    m_window->matchLists()->setPairWindow({}, {}); // as if the program had no pairing window
    MatchLists *lists = m_window->matchLists();
    QCOMPARE(lists->pairs().size(), 1); // the sample row
    // Frame4 is enabled by hand so that CmdPair accepts the click.
    ui<Ui::PageSplit>().Frame4->setEnabled(true);
    ui<Ui::PageSplit>().CmdPair->click();
    // The sample row is gone; with no pairing window the main window stays usable.
    QVERIFY(lists->pairs().isEmpty());
    QVERIFY(!appState().pairMode);
    QVERIFY(m_window->isVisible());
    QVERIFY(ui<Ui::FVantorclip>().CmbType->isEnabled() && ui<Ui::FVantorclip>().SSTab1->isEnabled()
            && ui<Ui::PageSplit>().CmdPair->isEnabled());
}

void TestSideLists::pairModeWithPairingWindow()
{
    MatchLists *lists = m_window->matchLists();
    QList<bool> runEnabled;
    bool shown = false;
    // The first callback records that the pairing window was shown and reports success. The second
    // records each run-button state that MatchLists sends, in order.
    lists->setPairWindow([&] { return shown = true; }, [&](bool on) { runEnabled += on; });

    // With the pairing mode off the List2 handlers leave the pairing window alone.
    lists->pairsMouseUp(Qt::LeftButton);
    QVERIFY(runEnabled.isEmpty());

    ui<Ui::FVantorclip>().SSTab1->setCurrentIndex(0);
    ui<Ui::PageSplit>().Frame4->setEnabled(true);
    ui<Ui::PageSplit>().CmdPair->click();
    QVERIFY(shown);
    QVERIFY(appState().pairMode);
    QVERIFY(!m_window->isVisible());
    for (QWidget *locked : pairLocked())
        QVERIFY2(!locked->isEnabled(), qPrintable(locked->objectName()));

    // The pairing window writes pairs; the main list keeps the paths apart.
    const PairEntry odd{m_dir.filePath("a\tb.mp4"), m_dir.filePath("a\tb.srt")};
    lists->appendPair(odd);
    lists->appendPair({m_dir.filePath("c.mp4"), m_dir.filePath("c.srt")});
    // The tab in both paths survives: the first stored pair equals the one appended.
    QCOMPARE(lists->pairs().first(), odd);

    // Back to the window (the cutting job shows it with the mode still on).
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *list = ui<Ui::PageSplit>().List2;
    // The pair mode locked SSTab1, so it is re-enabled here before List2 is used while the mode is
    // still on.
    ui<Ui::FVantorclip>().SSTab1->setEnabled(true);
    list->setCurrentRow(0);
    // Removes current row 0, leaving one pair. The list is not empty, so the run button is
    // reported as enabled.
    lists->pairsDoubleClicked();
    QCOMPARE(lists->pairs().size(), 1);
    QCOMPARE(runEnabled, QList<bool>{true});
    m_script.answers = {QVariant::fromValue(Answer::Ok)};
    // A right-button release asks to clear the list. With OK the list empties and the run button
    // is reported as disabled.
    lists->pairsMouseUp(Qt::RightButton);
    QVERIFY(lists->pairs().isEmpty());
    QCOMPARE(m_script.shownMessages, QStringList{"清空已配对的列表？"});
    QCOMPARE(runEnabled, (QList<bool>{true, false}));
    // A double click on an empty list removes nothing and still reports.
    lists->pairsDoubleClicked();
    QCOMPARE(runEnabled.size(), 3);

    // Leaving the pair mode shows the main window again and unlocks every control that
    // pairLocked() lists.
    lists->leavePairMode();
    QVERIFY(!appState().pairMode);
    QVERIFY(m_window->isVisible());
    for (QWidget *locked : pairLocked())
        QVERIFY2(locked->isEnabled(), qPrintable(locked->objectName()));
}

void TestSideLists::windowGoesAfterEveryPage()
{
    // Every page shown once, then the window goes: no event of a control
    // being destroyed may reach a side list whose pages are already gone.
    auto *tabs = ui<Ui::FVantorclip>().SSTab1;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Processing events after each switch lets each page finish showing before the next one.
        QCoreApplication::processEvents();
    }
    // The window is destroyed inside the test itself; the row passes if nothing crashes during the
    // teardown.
    m_window.reset();
    QVERIFY(!m_window);
}

QTEST_MAIN(TestSideLists)
#include "test_side_lists.moc"
