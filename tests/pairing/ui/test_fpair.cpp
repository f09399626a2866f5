// The pairing window on its own, with a stand-in for the main window: the
// state rules of its controls, adding by dialog and by drop, pairing by name
// in another folder and by hand, the paired-list clear, closing, the stored
// subtitle folder, and a cutting job run from the window (also closed
// while it runs).
#include "job_runner/tool_check.h"
#include "pairing/pairing.h"
#include "pairing/ui/fpair.h"
#include "pairing/ui/pair_main_link.h"
#include "shared/app_state.h"
#include "shared/settings.h"
#include "shared/ui/dialogs.h"
#include "test_support.h"

#include "ui_fpair.h"
#include "dialog_texts.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace vtr;
using ui::Answer;
using ui::Dialogs;
using ui::DialogScript;

namespace {

// Stands in for the main window and records every call the pairing window makes, so tests can
// check the paired list, status panels, visibility changes, closes and the selected row; choosing
// an output folder does nothing.
struct FakeLink : PairMainLink {
    QList<PairEntry> list;
    QString out;
    QMap<int, QString> panels;
    // One entry for each show or hide request, in order: a cut hides the main window and shows it
    // again, giving false then true.
    QList<bool> visibility;
    int closed = 0;
    // Stays -1 until the window asks the host to select a paired row.
    int selected = -1;
    QList<PairEntry> pairs() const override { return list; }
    void appendPair(const PairEntry &p) override { list << p; }
    void clearPairs() override { list.clear(); }
    void selectPair(int row) override { selected = row; }
    QString outputFolder() const override { return out; }
    void chooseOutputFolder() override { }
    void setStatusPanel(int panel, const QString &text) override { panels[panel] = text; }
    void setMainWindowVisible(bool v) override { visibility << v; }
    void pairWindowClosed() override { ++closed; }
};

// Two cues with CRLF line ends, from 0.5 to 1.0 s and from 1.2 to 1.8 s, used as a valid subtitle
// and, with scheme 7, as the text of the piece names.
QByteArray srtBytes()
{
    return "1\r\n00:00:00,500 --> 00:00:01,000\r\nfirst line\r\n\r\n"
           "2\r\n00:00:01,200 --> 00:00:01,800\r\nsecond line\r\n\r\n";
}

// Sends a drag-enter and then a drop to the list's viewport, as a real drag from a file manager
// does; the mime data is freed here because the events are on the stack and do not own it.
void drop(FPair &w, const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    QWidget *viewport = w.ui()->List1->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // A failure here leaves drop only, not the calling test, and QTest still marks the test as
    // failed.
    QVERIFY(enter.isAccepted());
    QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dropEvent);
    delete mime;
}

} // namespace

class TestFPair : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void freshWindow();
    void checkBoxRules();
    void addByDialog();
    void dropThenPairInAnotherFolder();
    void dropWithAutomaticPairing();
    void shortLyricsPairByName_data();
    void shortLyricsPairByName();
    void pairingByHand();
    void placeholderIsNoFolder();
    void clearPairedList();
    void closing();
    void storedSubtitleFolder();
    void cutFromTheWindow();
    void closeWhileCutting();

private:
    // One temporary folder for the whole run: files stay between tests, so each test writes under
    // its own subfolder name.
    QTemporaryDir m_dir;
    // Given to Dialogs in init; tests queue answers in the order the window asks, then read back
    // the shown messages, file filters and beep count.
    DialogScript m_script;
    FakeLink m_host;
};

void TestFPair::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any window is made, so the per-user config location of the run lies inside the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    appState().workDir = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(appState().workDir));
    // The cutting tests run their tools from the work folder, where closeWhileCutting later checks
    // that no tool process is left.
    refreshToolCopies(test::appDir(), appState().workDir);
}

// Each test starts with an empty script, a new host with an existing output folder, and no stored
// subtitle folder, so nothing leaks in from an earlier test.
void TestFPair::init()
{
    m_script = DialogScript();
    Dialogs::setScript(&m_script);
    m_host = FakeLink();
    m_host.out = m_dir.filePath(QStringLiteral("out"));
    QDir().mkpath(m_host.out);
    settings::setLSubFold(QString());
}

void TestFPair::cleanup()
{
    Dialogs::setScript(nullptr);
}

// A new window has no media and no pairs, so every control that needs them is off; the delete
// button stays on but, with an empty list, only beeps.
void TestFPair::freshWindow()
{
    FPair w(m_host);
    Ui::FPair *u = w.ui();
    QCOMPARE(w.windowTitle(), QStringLiteral("媒体跟字幕配对导入编辑器"));
    for (QWidget *off :
         {static_cast<QWidget *>(u->CmdPair), static_cast<QWidget *>(u->CmdSub), static_cast<QWidget *>(u->CmdDo),
          static_cast<QWidget *>(u->ChDelPaired), static_cast<QWidget *>(u->ChNameZimu)})
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    QVERIFY(u->CmdDelAll->isEnabled());
    QCOMPARE(u->CmbName->currentIndex(), 2);
    QCOMPARE(u->CmbName->count(), 8);
    QVERIFY(!u->ChNameZimu->isChecked());
    QCOMPARE(u->LSubFold->text(), FPair::placeholderFolderText());
    QCOMPARE(u->LSt->text(), QStringLiteral("状态：未就绪"));
    u->CmdDelAll->click();
    QCOMPARE(m_script.beeps, 1);
}

// Pairing by hand and automatic pairing exclude each other: with ChAuto off, ChSame is unchecked
// and disabled and CmdSub is enabled, and turning ChAuto on reverses this.
void TestFPair::checkBoxRules()
{
    FPair w(m_host);
    Ui::FPair *u = w.ui();
    u->ChAuto->setChecked(false);
    QVERIFY(!u->ChSame->isChecked() && !u->ChSame->isEnabled());
    QVERIFY(u->CmdSub->isEnabled());
    QVERIFY(!u->LSubFold->isEnabled());
    QVERIFY(!u->CmdPair->isEnabled());
    u->ChAuto->setChecked(true);
    QVERIFY(u->ChSame->isChecked() && u->ChSame->isEnabled());
    QVERIFY(!u->CmdSub->isEnabled());
    // The cue-text box follows the naming scheme: enabled and checked only for schemes 0, 6 and 7,
    // the ones schemeUsesCueText reports.
    for (int row = 0; row < 8; ++row) {
        u->CmbName->setCurrentIndex(row);
        const bool usesText = row == 0 || row == 6 || row == 7;
        QCOMPARE(u->ChNameZimu->isEnabled(), usesText);
        QCOMPARE(u->ChNameZimu->isChecked(), usesText);
    }
    u->ChSaveAll->setChecked(true);
    QVERIFY(u->ChDel0->isEnabled() && u->ChDel0->isChecked());
    u->ChSaveAll->setChecked(false);
    QVERIFY(!u->ChDel0->isEnabled() && !u->ChDel0->isChecked());
}

// The paths are never created: the list takes whatever the file dialog returns.
void TestFPair::addByDialog()
{
    FPair w(m_host);
    const QStringList files{m_dir.filePath(QStringLiteral("a.mp4")), m_dir.filePath(QStringLiteral("b.mp4")),
                            m_dir.filePath(QStringLiteral("c.mp3"))};
    // An empty list is how the script answers a cancelled file dialog; the second answer serves
    // the second click.
    m_script.answers = {QVariant(QStringList()), QVariant(files)};
    w.ui()->CmdAdd->click(); // cancelled
    QCOMPARE(w.ui()->List1->count(), 0);
    QVERIFY(m_script.shownMessages.isEmpty());
    // The dialog offers raw AAC sound among the audio files.
    QCOMPARE(m_script.shownFilters.size(), 1);
    QVERIFY2(m_script.shownFilters.first().endsWith(QStringLiteral(
                 " *.mp3 *.MP3 *.m4a *.M4A *.mp2 *.MP2 *.wav *.WAV *.wma *.WMA *.aac *.AAC *.3gpp *.3GPP "
                 "*.flac *.FLAC)")),
             qPrintable(m_script.shownFilters.first()));
    w.ui()->CmdAdd->click();
    QCOMPARE(w.ui()->List1->count(), 3);
    QCOMPARE(m_script.shownMessages, QStringList{test::kFilesAdded});
    // Panel 3 gets the file count and panel 4 the status, and the window's own status line joins
    // the two texts.
    QCOMPARE(m_host.panels.value(3), QStringLiteral("文件数：3"));
    QCOMPARE(m_host.panels.value(4), QStringLiteral("状态：文件添加完毕！"));
    QCOMPARE(w.ui()->LSt->text(), QStringLiteral("状态：文件添加完毕！文件数：3"));
    QVERIFY(w.ui()->CmdPair->isEnabled()); // automatic pairing and media listed
    QVERIFY(w.ui()->Frame1->isEnabled());
}

void TestFPair::dropThenPairInAnotherFolder()
{
    const QString media = m_dir.filePath(QStringLiteral("drop1"));
    const QString subs = m_dir.filePath(QStringLiteral("subs1"));
    QVERIFY(test::writeFileBytes(media + QStringLiteral("/one.MP4"), "x"));
    QVERIFY(test::writeFileBytes(media + QStringLiteral("/two.3gp"), "x"));
    QVERIFY(test::writeFileBytes(media + QStringLiteral("/notes.txt"), "x"));
    QVERIFY(QDir().mkpath(media + QStringLiteral("/folder.mp4")));
    QVERIFY(test::writeFileBytes(subs + QStringLiteral("/one.srt"), srtBytes().repeated(3)));
    QVERIFY(test::writeFileBytes(subs + QStringLiteral("/two.srt"), "tiny"));

    FPair w(m_host);
    w.ui()->ChPair->setChecked(false);
    drop(w, {media + QStringLiteral("/one.MP4"), media + QStringLiteral("/two.3gp"),
             media + QStringLiteral("/notes.txt"), media + QStringLiteral("/folder.mp4")});
    QCOMPARE(w.ui()->List1->count(), 2);
    // After a drop, the subtitle folder defaults to the folder the files came from.
    QCOMPARE(w.subtitleFolder(), media);
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("文件拖放加载完毕！")});
    QCOMPARE(w.ui()->LSt->text(), QStringLiteral("状态：文件添加完毕，已添加2"));
    QVERIFY(m_host.list.isEmpty());

    // Subtitles from another folder, chosen with the folder picker.
    m_script.answers = {QVariant(subs + u'/')};
    w.chooseSubtitleFolder();
    QCOMPARE(w.subtitleFolder(), subs);
    // Only one.srt pairs; two.srt holds four bytes with no cue and is left out.
    w.runPairing(false);
    QCOMPARE(m_host.list, (QList<PairEntry>{{media + QStringLiteral("/one.MP4"), subs + QStringLiteral("/one.srt")}}));
    QCOMPARE(m_script.shownMessages.last(), QStringLiteral("配对完毕！"));
    QCOMPARE(m_host.panels.value(4), QStringLiteral("状态：已配对数：1"));
    QVERIFY(w.ui()->CmdDo->isEnabled());
    QVERIFY(w.ui()->ChDelPaired->isEnabled());
    QVERIFY(!w.ui()->ChDelPaired->isChecked());
    // Pairing again adds the same pair again.
    w.runPairing(false);
    QCOMPARE(m_host.list.size(), 2);
}

// ChPair keeps its default here, so dropping the song pairs it at once with the lyrics file of the
// same name beside it.
void TestFPair::dropWithAutomaticPairing()
{
    const QString media = m_dir.filePath(QStringLiteral("drop2"));
    QVERIFY(test::writeFileBytes(media + QStringLiteral("/song.mp3"), "x"));
    QVERIFY(test::writeFileBytes(media + QStringLiteral("/song.lrc"), QByteArray("[00:01.00]la\r\n").repeated(10)));
    FPair w(m_host);
    drop(w, {media + QStringLiteral("/song.mp3")});
    QCOMPARE(m_host.list,
             (QList<PairEntry>{{media + QStringLiteral("/song.mp3"), media + QStringLiteral("/song.lrc")}}));
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("文件拖放加载并自动匹配完毕！")});
}

// Short lyrics pair when they hold at least one timed line, even one with no line end; plain words
// or an empty file do not.
void TestFPair::shortLyricsPairByName_data()
{
    QTest::addColumn<QByteArray>("lyrics");
    QTest::addColumn<bool>("paired");
    QTest::newRow("two timed lines") << QByteArray("[00:00.50]第一句\r\n[00:02.00]第二句\r\n") << true;
    QTest::newRow("one timed line, no line end") << QByteArray("[00:01.00]la") << true;
    QTest::newRow("no timed line") << QByteArray("just some words") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestFPair::shortLyricsPairByName()
{
    // Videos and songs beside their lyrics in one folder, each lyrics file
    // below the subtitle minimum.
    QFETCH(QByteArray, lyrics);
    QFETCH(bool, paired);
    // A folder per data row, since rows share m_dir and would otherwise see each other's files.
    const QString folder = m_dir.filePath(QStringLiteral("lyrics_%1").arg(QTest::currentDataTag()));
    const QStringList media = {folder + QStringLiteral("/clip.mp4"), folder + QStringLiteral("/song.mp3"),
                               folder + QStringLiteral("/live.mkv")};
    QList<PairEntry> expected;
    for (const QString &path : media) {
        QVERIFY(test::writeFileBytes(path, "x"));
        const QString lrc = path.left(path.lastIndexOf(u'.')) + QStringLiteral(".lrc");
        QVERIFY(test::writeFileBytes(lrc, lyrics));
        // Every lyrics file is below kMinSubtitleBytes, so the rows that pair show that a timed
        // line lets a short lyrics file pair.
        QVERIFY(QFileInfo(lrc).size() < kMinSubtitleBytes);
        if (paired)
            expected += PairEntry{path, lrc};
    }
    FPair w(m_host);
    w.ui()->ChPair->setChecked(false);
    drop(w, media);
    QCOMPARE(w.ui()->List1->count(), 3);
    w.runPairing(false);
    QCOMPARE(m_host.list, expected);
    QCOMPARE(m_script.shownMessages.last(), QStringLiteral("配对完毕！"));
}

// By hand, one chosen subtitle file is paired with the current media row, and CmdPair stays off
// until a subtitle file is chosen.
void TestFPair::pairingByHand()
{
    const QString sub = m_dir.filePath(QStringLiteral("hand/any name.srt"));
    const QString empty = m_dir.filePath(QStringLiteral("hand/empty.srt"));
    QVERIFY(test::writeFileBytes(sub, srtBytes()));
    QVERIFY(test::writeFileBytes(empty, QByteArray()));
    FPair w(m_host);
    m_script.answers = {
        QVariant(QStringList{m_dir.filePath(QStringLiteral("x.mp4")), m_dir.filePath(QStringLiteral("y.mp4"))})};
    w.addFilesByDialog();
    w.ui()->ChAuto->setChecked(false);
    QVERIFY(!w.ui()->CmdPair->isEnabled());

    // No current row: a beep, nothing paired.
    w.ui()->List1->setCurrentRow(-1);
    m_script.beeps = 0;
    m_script.answers = {QVariant(sub)};
    w.chooseSubtitleFile();
    QVERIFY(w.ui()->CmdPair->isEnabled());
    QCOMPARE(w.ui()->LSub->text(), QDir::toNativeSeparators(sub));
    // The row is cleared again right before pairing, so the beep below comes from pairing with no
    // current row.
    w.ui()->List1->setCurrentRow(-1);
    w.runPairing(false);
    QCOMPARE(m_script.beeps, 1);
    QVERIFY(m_host.list.isEmpty());

    // An empty subtitle file is refused and the chosen one stays.
    m_script.answers = {QVariant(empty)};
    w.chooseSubtitleFile();
    QCOMPARE(m_script.beeps, 2);
    QCOMPARE(w.ui()->LSub->text(), QDir::toNativeSeparators(sub));

    // Row 0 is also selected, but only the current row, y.mp4, is paired.
    w.ui()->List1->setCurrentRow(1);
    w.ui()->List1->item(0)->setSelected(true);
    w.ui()->CmdPair->click();
    QCOMPARE(m_host.list, (QList<PairEntry>{{m_dir.filePath(QStringLiteral("y.mp4")), sub}}));
    QVERIFY(w.ui()->CmdDo->isEnabled());
}

// The window must not read its own placeholder text as a folder name, even when a folder of that
// name exists in the current folder.
void TestFPair::placeholderIsNoFolder()
{
    // A folder named like the placeholder in the current folder is not used.
    QVERIFY(QDir(m_dir.path()).mkpath(FPair::placeholderFolderText()));
    QDir::setCurrent(m_dir.path());
    FPair w(m_host);
    m_script.answers = {QVariant(QStringList{m_dir.filePath(QStringLiteral("x.mp4"))})};
    w.addFilesByDialog();
    w.runPairing(false);
    QCOMPARE(m_script.shownMessages.last(), QStringLiteral("请先指定字幕文件所在的目录！"));
    QVERIFY(m_host.list.isEmpty());
    QVERIFY(w.ui()->Frame1->isEnabled());
}

// The host list is filled before the window exists, and pairedListChanged brings the window's
// controls up to date with it.
void TestFPair::clearPairedList()
{
    m_host.list = {{QStringLiteral("/a.mp4"), QStringLiteral("/a.srt")}};
    FPair w(m_host);
    w.pairedListChanged();
    QVERIFY(w.ui()->CmdDo->isEnabled());
    w.ui()->ChDelPaired->setEnabled(true);
    // With ChDelPaired checked, CmdDelAll clears the paired list rather than deleting selected
    // media, and its label changes to match.
    w.ui()->ChDelPaired->setChecked(true);
    QCOMPARE(w.ui()->CmdDelAll->text(), QStringLiteral("清空已配对(&D)"));
    // The first click is cancelled and leaves the pair, and the second is confirmed and clears it.
    m_script.answers = {QVariant::fromValue(Answer::Cancel), QVariant::fromValue(Answer::Ok)};
    w.ui()->CmdDelAll->click();
    QCOMPARE(m_host.list.size(), 1);
    w.ui()->CmdDelAll->click();
    QVERIFY(m_host.list.isEmpty());
    QCOMPARE(m_script.shownMessages.last(), QStringLiteral("清空已配对列表？"));
    QVERIFY(!w.ui()->CmdDo->isEnabled());
    QVERIFY(!w.ui()->ChDelPaired->isEnabled() && !w.ui()->ChDelPaired->isChecked());
    QCOMPARE(w.ui()->CmdDelAll->text(), QStringLiteral("删除选中(&D)"));
}

void TestFPair::closing()
{
    FPair w(m_host);
    w.show();
    // Cancel keeps the window open without telling the host; Ok closes it and calls
    // pairWindowClosed once, and both closes ask the same question.
    m_script.answers = {QVariant::fromValue(Answer::Cancel), QVariant::fromValue(Answer::Ok)};
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(m_host.closed, 0);
    QVERIFY(w.close());
    QCOMPARE(m_host.closed, 1);
    QCOMPARE(m_script.shownMessages, (QStringList{test::kBackToMainQuestion, test::kBackToMainQuestion}));
}

// A stored subtitle folder is used only while it exists; a missing one leaves the folder empty and
// shows the placeholder.
void TestFPair::storedSubtitleFolder()
{
    const QString folder = m_dir.filePath(QStringLiteral("stored"));
    QVERIFY(QDir().mkpath(folder));
    settings::setLSubFold(folder);
    {
        FPair w(m_host);
        QCOMPARE(w.subtitleFolder(), folder);
    }
    settings::setLSubFold(m_dir.filePath(QStringLiteral("gone")));
    FPair w(m_host);
    QVERIFY(w.subtitleFolder().isEmpty());
    QCOMPARE(w.ui()->LSubFold->text(), FPair::placeholderFolderText());
}

void TestFPair::cutFromTheWindow()
{
    // A 2-second clip without sound, cut at the two cues of srtBytes.
    test::ClipSpec shape;
    shape.seconds = 2;
    shape.audio = false;
    const QString clip = test::makeClip(m_dir.path(), QStringLiteral("win.mp4"), shape);
    const QString srt = m_dir.filePath(QStringLiteral("win.srt"));
    QVERIFY(test::writeFileBytes(srt, srtBytes()));
    m_host.list = {{clip, srt}};
    const QString subs = m_dir.filePath(QStringLiteral("subs-stored"));
    QVERIFY(QDir().mkpath(subs));
    FPair w(m_host);
    w.pairedListChanged();
    m_script.answers = {QVariant(subs + u'/')};
    w.chooseSubtitleFolder();
    // Scheme 7 puts the number first and the cue text after it, giving 0001_first line.mp4 and
    // 0002_second line.mp4 in a folder named after the clip.
    w.ui()->CmbName->setCurrentIndex(7);
    // No answers the closing question about opening the output folder.
    m_script.answers = {QVariant::fromValue(Answer::No)};
    w.ui()->CmdDo->click();
    QCOMPARE(test::folderEntries(m_host.out + QStringLiteral("/win")),
             (QStringList{QStringLiteral("0001_first line.mp4"), QStringLiteral("0002_second line.mp4")}));
    QCOMPARE(m_script.shownMessages.last(), QStringLiteral("处理完毕！\r\n要打开输出目录吗？"));
    QCOMPARE(m_host.visibility, (QList<bool>{false, true}));
    QVERIFY(w.ui()->LSt->text().startsWith(QStringLiteral("状态：本节自动分割处理Ok！")));
    QVERIFY(w.ui()->LSt->text().endsWith(QStringLiteral("Mb；2/2之1/1")));
    // After the job the scheme box is back at index 2, as in a fresh window.
    QCOMPARE(w.ui()->CmbName->currentIndex(), 2);
    QVERIFY(w.ui()->CmdDo->isEnabled() && w.ui()->Frame1->isEnabled() && w.ui()->List1->isEnabled());
    // The host is asked to select row 0, the only pair.
    QCOMPARE(m_host.selected, 0);
    // The subtitle folder chosen with the picker is stored.
    QCOMPARE(settings::lSubFold(), subs);
}

void TestFPair::closeWhileCutting()
{
    // A 20-second 320 by 240 clip, so the job is still running when the window is closed.
    test::ClipSpec shape;
    shape.seconds = 20;
    shape.width = 320;
    shape.height = 240;
    const QString clip = test::makeClip(m_dir.path(), QStringLiteral("long.mp4"), shape);
    const QString srt = m_dir.filePath(QStringLiteral("long.srt"));
    QByteArray cues;
    // Nine 2-second cues back to back: i = 0 gives 00 to 02 s, and i = 8 gives 16 to 18 s.
    for (int i = 0; i < 9; ++i)
        cues += QStringLiteral("%1\r\n00:00:%2,000 --> 00:00:%3,000\r\nc\r\n\r\n")
                    .arg(i + 1)
                    .arg(2 * i, 2, 10, QLatin1Char('0'))
                    .arg(2 * i + 2, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    QVERIFY(test::writeFileBytes(srt, cues));
    m_host.list = {{clip, srt}};
    // On the heap with delete-on-close, so the QPointer turns null once closing has finished.
    auto *w = new FPair(m_host);
    QPointer<FPair> alive(w);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->pairedListChanged();
    // Closing while the job runs asks to stop; after the stop the window
    // asks to return to the main window and closes.
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::Ok)};
    // The timer fires once the event loop runs, while the job started by the click below is under
    // way.
    QTimer::singleShot(300, w, [w] { w->close(); });
    w->ui()->CmdDo->click();
    // QTRY keeps processing events for up to 10 s until the window has been deleted.
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
    QCOMPARE(m_script.shownMessages, (QStringList{test::kStopQuestion, test::kBackToMainQuestion}));
    QCOMPARE(m_host.closed, 1);
    // Stopping the job leaves no tool process running in the work folder.
    QVERIFY(test::toolProcessesIn(appState().workDir).isEmpty());
    // Every piece that was written is non-empty; a folder with no pieces also passes.
    for (const QString &name : test::folderEntries(m_host.out + QStringLiteral("/long")))
        QVERIFY(QFileInfo(m_host.out + QStringLiteral("/long/") + name).size() > 0);
}

// QTEST_MAIN makes a full application object, which the widgets need.
QTEST_MAIN(TestFPair)
#include "test_fpair.moc"
