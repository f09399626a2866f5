/*
 * Qt Test suite that drives the main window's media list through its real buttons, grid and
 * scripted dialogs. Each test gets a fresh window from init and ends it in cleanup, while
 * initTestCase makes one video clip and one audio-only clip once, and copyClip copies them under
 * the names a test needs. Dialog replies are queued in m_script.answers in the order the code
 * under test asks for them, and the titles and messages it showed are read back from m_script.
 * Results are checked through MediaList (fullPath, row), through the grid cells via row(), and
 * through status panels 3 and 4, the progress bar and whether controls are enabled or hidden.
 */
#include "ui_page_subtitle.h"
#include "ui_fvantorclip.h"

#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/core/startup_rules.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "special_merge/special_merge_link.h"
#include "test_support.h"
#include "window_fixture.h"
#include "dialog_texts.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QStatusBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QLabel>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

using namespace vtr;
using ui::Answer;
using ui::Dialogs;
using ui::DialogScript;

namespace {

// Names that have broken file handling before: blanks, quotes, apostrophes,
// percent signs, filter punctuation and Chinese characters.
const QStringList kHostileNames = {
    QStringLiteral("two words.mp4"), QStringLiteral("it's.mp4"),      QStringLiteral("say \"hi\".mp4"),
    QStringLiteral("100% done.mp4"), QStringLiteral("视频 片段.mp4"), QStringLiteral("a;b,[c]=d.mp4"),
};

// Snapshot taken on each fileAdded signal while an add runs: status panel 4, the progress bar
// value and whether the stop button is showing.
struct Seen {
    QString status;
    int progress = 0;
    // Filled from isVisible() or !isHidden(), so a stop button that is shown counts even while the
    // window itself is not on screen.
    bool stopVisible = false;
};

} // namespace

// Test class whose fixture members (m_dir, m_script, m_window, startWindow, endWindow, ui<>) come
// from test::WindowTest; every slot runs against a newly started window.
class TestMediaList : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dialogAddsFilesWithProgress();
    void dialogSingleFileShowsNoProgress();
    void rawAacGetsItsLengthFromItsFrames();
    void dialogCancelChangesNothing();
    void screenReaderReadsTheStatusBar();
    void stopEndsDialogAddAtOnce();
    void workersEndWithEachAdd();
    void scanListsFoldersDepthFirstOnce();
    void scanWithoutSubfolders();
    // QTest data function supplying the rows that scanFollowsMergeMode fetches.
    void scanFollowsMergeMode_data();
    void scanFollowsMergeMode();
    void stopEndsScanAtOnce();
    void scanOfMissingFolderAddsNothing();
    void rightClickDeletesOrClears();
    void tabLeavesTheList();
    void clickSetsSubtitleVideo();
    void folderButtonsSetLabels_data();
    void folderButtonsSetLabels();

private:
    QString copyClip(const QString &dir, const QString &name);
    QStringList row(int index) const;
    void runScan(const QString &folder, bool subfolders);

    // Path of the generated video clip that copyClip copies for every name not ending in ".mp3".
    QString m_clip;
    // Path of the generated audio-only clip that copyClip uses for ".mp3" names.
    QString m_tone;
    // Probed length of m_clip, checked in initTestCase to be over 1.5 seconds so that the clip
    // really holds more than one whole second.
    double m_clipSeconds = 0;
    // Set in init from the new window, so it is valid only between init and cleanup.
    MediaList *m_list = nullptr;
};

void TestMediaList::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A fraction of a second that the grid shows cut off and the row keeps.
    test::ClipSpec clip;
    clip.seconds = 2.6;
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("source.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
    test::ClipSpec audioOnly;
    audioOnly.video = false;
    audioOnly.seconds = 2.6;
    m_tone = test::makeClip(m_dir.path(), QStringLiteral("tone.mp3"), audioOnly);
    QVERIFY(!m_tone.isEmpty());
    m_clipSeconds = test::mediaFacts(m_clip).duration;
    // A probed length well below the requested 2.6 seconds would make the later whole-second and
    // fraction checks meaningless, so the suite stops here.
    QVERIFY(m_clipSeconds > 1.5);
}

void TestMediaList::init()
{
    // A new window per test keeps rows, labels and control states from leaking into the next test.
    startWindow(m_dir.path(), false);
    m_list = m_window->mediaList();
}

void TestMediaList::cleanup()
{
    // A false result from endWindow fails the test that just ran.
    QVERIFY(endWindow());
}

QString TestMediaList::copyClip(const QString &dir, const QString &name)
{
    // Creates the folder chain first, because QFile::copy does not create missing folders.
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name);
    // QFile::copy does not overwrite, so an earlier copy with the same name is removed first.
    QFile::remove(path);
    // The choice rests on a case-sensitive ".mp3" suffix; "e.MP4" therefore still gets the video
    // clip. An empty return marks a failed copy.
    if (!QFile::copy(name.endsWith(QLatin1String(".mp3")) ? m_tone : m_clip, path))
        return {};
    return path;
}

// The row's cells as the grid shows them.
QStringList TestMediaList::row(int index) const
{
    // Items that are null come back as empty strings, so index c in the result always matches grid
    // column c.
    const QTableWidget *grid = m_window->ui()->MSF;
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(index, c) ? grid->item(index, c)->text() : QString());
    return cells;
}

void TestMediaList::runScan(const QString &folder, bool subfolders)
{
    // Sets the scan folder, the subfolder box and then clicks the read button; the tests check the
    // results right after the click returns.
    ui<Ui::FVantorclip>().LInDir->setText(folder);
    ui<Ui::FVantorclip>().ChSub->setChecked(subfolders);
    ui<Ui::FVantorclip>().CmdReadFiles->click();
}

void TestMediaList::dialogAddsFilesWithProgress()
{
    // The audio file sits between the hostile video names, so the rows cover both the video and
    // the audio branch below.
    const QString dir = m_dir.filePath(QStringLiteral("dialog"));
    QStringList files;
    for (const QString &name : kHostileNames.mid(0, 2))
        files << copyClip(dir, name);
    files << copyClip(dir, QStringLiteral("tone.mp3"));
    for (const QString &name : kHostileNames.mid(2))
        files << copyClip(dir, name);
    const int n = static_cast<int>(files.size());
    // First answer is the file list for the open dialog, the second closes the final message.
    m_script.answers = {files, QVariant::fromValue(Answer::Ok)};

    QList<Seen> seen;
    // The lambda captures by reference and appends one snapshot for each added row, in the order
    // the rows arrive.
    connect(m_list, &MediaList::fileAdded, this, [&] {
        seen.append({m_window->statusPanel(4), ui<Ui::FVantorclip>().PB->value(),
                     ui<Ui::FVantorclip>().CmdStop->isVisible() || !ui<Ui::FVantorclip>().CmdStop->isHidden()});
    });
    ui<Ui::FVantorclip>().CmdAdd->click();

    QCOMPARE(m_list->rowCount(), n);
    QCOMPARE(seen.size(), n);
    // Rows come in batches: the status and bar count the rows already in,
    // never fewer than the row just added, never going back.
    int before = 0;
    // Example with n = 7: if row 0's snapshot reads 3/7, then k = 3 passes since 3 > 0, and the
    // bar must show 100 * 3 / 7 = 42 by integer division.
    for (int row = 0; row < n; ++row) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^状态：文件添加中...(\\d+)/%1$").arg(n)).match(seen[row].status);
        QVERIFY2(m.hasMatch(), qPrintable(seen[row].status));
        const int k = m.captured(1).toInt();
        QVERIFY(k > row && k <= n && k >= before);
        QCOMPARE(seen[row].progress, 100 * k / n);
        QVERIFY(seen[row].stopVisible);
        before = k;
    }
    // At the last row k must exceed n - 1 and be at most n, so k = n and the bar reads 100.
    QCOMPARE(seen.last().progress, 100);
    // The first dialog title shown is the open dialog's own title.
    QCOMPARE(m_script.shownTitles.value(0),
             QStringLiteral("添加视频文件(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)"));
    QCOMPARE(m_script.shownMessages, QStringList{test::kFilesAdded});

    for (int i = 0; i < n; ++i) {
        const QStringList cells = row(i);
        const QFileInfo info(files[i]);
        QCOMPARE(cells[kColName], info.completeBaseName());
        QCOMPARE(cells[kColExt], info.suffix());
        QCOMPARE(cells[kColFolder], info.absolutePath());
        QCOMPARE(m_list->fullPath(i), files[i]);
        // The grid shows whole seconds; the row keeps the fraction for the jobs.
        const double seconds = test::mediaFacts(files[i]).duration;
        // Each file's length must carry a fraction above 0.3, otherwise a grid that rounds instead
        // of cutting off could not be told apart.
        QVERIFY(seconds - std::floor(seconds) > 0.3);
        // For a 2.6 second clip, floor gives 2 and the grid cell must read "2".
        QCOMPARE(cells[kColDuration], QString::number(std::floor(seconds)));
        // The row keeps the fractional length within 0.05 of the probe.
        QVERIFY2(qAbs(m_list->row(i).duration - seconds) < 0.05, qPrintable(QString::number(m_list->row(i).duration)));
        QCOMPARE(cells[kColStatus], QString());
        // Audio-only rows leave width and height empty; the generated video clips are 64 by 48.
        if (info.suffix() == QLatin1String("mp3")) {
            QCOMPARE(cells[kColWidth], QString());
            QCOMPARE(cells[kColHeight], QString());
        } else {
            QCOMPARE(cells[kColWidth], QStringLiteral("64"));
            QCOMPARE(cells[kColHeight], QStringLiteral("48"));
        }
    }
    // The end: first row current, bar back at 0, controls free again.
    QCOMPARE(ui<Ui::FVantorclip>().MSF->currentRow(), 0);
    QCOMPARE(ui<Ui::FVantorclip>().PB->value(), 0);
    QCOMPARE(m_window->statusPanel(4), QStringLiteral("状态：文件添加完毕！"));
    QCOMPARE(m_window->statusPanel(3), QStringLiteral("文件数：%1").arg(n));
    QVERIFY(ui<Ui::FVantorclip>().CmdStop->isHidden());
    QVERIFY(ui<Ui::FVantorclip>().CmdAdd->isEnabled());
    QVERIFY(ui<Ui::FVantorclip>().MSF->isEnabled());
    QVERIFY(ui<Ui::FVantorclip>().Frame1->isEnabled());
    QVERIFY(ui<Ui::FVantorclip>().CmdDo->isEnabled());
    // The stop flag is reset once the add has finished.
    QVERIFY(!appState().stopFlag);
}

void TestMediaList::dialogSingleFileShowsNoProgress()
{
    const QString file = copyClip(m_dir.filePath(QStringLiteral("single")), QStringLiteral("one.mp4"));
    // Only the file list is queued; the single file still ends with the files-added message.
    m_script.answers = {QStringList{file}};
    // The spy counts every value change of the bar, so zero means the bar never moved for a single
    // file.
    QSignalSpy progress(ui<Ui::FVantorclip>().PB, &QProgressBar::valueChanged);
    bool stopShown = false;
    connect(m_list, &MediaList::fileAdded, this, [&] { stopShown = !ui<Ui::FVantorclip>().CmdStop->isHidden(); });
    ui<Ui::FVantorclip>().CmdAdd->click();
    QCOMPARE(m_list->rowCount(), 1);
    // The first five cells are expected as name, extension, folder, width and height, in that
    // order.
    QCOMPARE(row(0).mid(0, 5),
             (QStringList{QStringLiteral("one"), QStringLiteral("mp4"), QFileInfo(file).absolutePath(),
                          QStringLiteral("64"), QStringLiteral("48")}));
    QVERIFY(!stopShown);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(m_window->statusPanel(3), QStringLiteral("文件数：1"));
    QCOMPARE(m_script.shownMessages, QStringList{test::kFilesAdded});
}

// A raw AAC stream states no length in a header: the probe of the add reads
// it from the frames, so its row has one for the jobs and the grid.
void TestMediaList::rawAacGetsItsLengthFromItsFrames()
{
    test::ClipSpec raw;
    raw.video = false;
    raw.seconds = 2.6;
    const QString aac = test::makeClip(m_dir.path(), QStringLiteral("raw tone.aac"), raw);
    QVERIFY(!aac.isEmpty());
    // The probe used by the test reports 0.0 for the raw stream, so any length the row holds was
    // worked out by the add itself.
    QCOMPARE(test::mediaFacts(aac).duration, 0.0);
    m_script.answers = {QStringList{aac, m_tone}, QVariant::fromValue(Answer::Ok)};
    ui<Ui::FVantorclip>().CmdAdd->click();
    QCOMPARE(m_list->rowCount(), 2);
    QVERIFY2(qAbs(m_list->row(0).duration - 2.6) < 0.1, qPrintable(QString::number(m_list->row(0).duration)));
    // About 2.6 seconds is cut off to "2" in the grid.
    QCOMPARE(row(0)[kColDuration], QStringLiteral("2"));
    // A raw stream with a length read from its frames is not marked truncated.
    QVERIFY(!m_list->row(0).truncated);
    QVERIFY2(qAbs(m_list->row(1).duration - 2.6) < 0.1, qPrintable(QString::number(m_list->row(1).duration)));
}

// The status bar as a screen reader walks it: the file count and the
// status are text it can read, and nothing in it is an unnamed filler.
void TestMediaList::screenReaderReadsTheStatusBar()
{
    const QString file = copyClip(m_dir.filePath(QStringLiteral("single")), QStringLiteral("one.mp4"));
    m_script.answers = {QStringList{file}};
    ui<Ui::FVantorclip>().CmdAdd->click();
    // The status bar is walked through its accessibility interface as a screen reader would; only
    // children with the static-text role are collected.
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(ui<Ui::FVantorclip>().Stb);
    QVERIFY(bar);
    QStringList texts;
    for (int i = 0; i < bar->childCount(); ++i) {
        const QAccessibleInterface *child = bar->child(i);
        QVERIFY(child);
        if (child->role() == QAccessible::StaticText)
            texts << child->text(QAccessible::Name);
    }
    QVERIFY2(texts.contains(QStringLiteral("文件数：1")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("状态：文件添加完毕！")), qPrintable(texts.join(u'|')));
}

void TestMediaList::dialogCancelChangesNothing()
{
    // Setting a marker text first shows that a cancelled dialog leaves the status untouched.
    m_window->setStatusPanel(4, QStringLiteral("before"));
    // An empty file list is the dialog's cancel answer.
    m_script.answers = {QStringList()};
    ui<Ui::FVantorclip>().CmdAdd->click();
    QCOMPARE(m_list->rowCount(), 0);
    QCOMPARE(m_window->statusPanel(4), QStringLiteral("before"));
    QVERIFY(m_script.shownMessages.isEmpty());
}

void TestMediaList::stopEndsDialogAddAtOnce()
{
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << copyClip(m_dir.filePath(QStringLiteral("ten")), QStringLiteral("clip%1.mp4").arg(i));
    // Files, then "终止操作？" answered Yes, then the final message.
    m_script.answers = {files, QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::Ok)};
    // The press arrives through the event loop as soon as the add runs, as
    // a user's would; no row is added once the stop is confirmed.
    QMetaObject::invokeMethod(ui<Ui::FVantorclip>().CmdStop, "click", Qt::QueuedConnection);
    int afterStop = 0;
    // Counts rows added while the stop flag is set; any count above zero means a row got in after
    // the stop was confirmed.
    connect(m_list, &MediaList::fileAdded, this, [&] { afterStop += appState().stopFlag ? 1 : 0; });
    ui<Ui::FVantorclip>().CmdAdd->click();
    QCOMPARE(afterStop, 0);
    // Fewer than 10 rows shows that the stop cut the add short.
    QVERIFY(m_list->rowCount() < 10);
    // The probe workers went with the stop.
    QCOMPARE(test::childProcesses(QStringLiteral("VtrProbe")), QList<qint64>{});
    // The rows that did get in are a prefix of the chosen files, in the chosen order.
    for (int i = 0; i < m_list->rowCount(); ++i)
        QCOMPARE(m_list->fullPath(i), files[i]);
    // The end does not say every file was added.
    const int rows = m_list->rowCount();
    // Example: with 4 rows in, the closing message reports 4 added and 10 - 4 = 6 not added.
    QCOMPARE(m_script.shownMessages,
             (QStringList{test::kStopQuestion,
                          QStringLiteral("文件添加已终止！已添加%1个文件，%2个未添加。").arg(rows).arg(10 - rows)}));
    QCOMPARE(m_window->statusPanel(4), QStringLiteral("状态：文件添加已终止，已添加%1/10").arg(rows));
    // The stop flag does not stay set for the next operation.
    QVERIFY(!appState().stopFlag);
    QVERIFY(ui<Ui::FVantorclip>().CmdStop->isHidden());
    QVERIFY(ui<Ui::FVantorclip>().CmdAdd->isEnabled());
}

// The probe workers hold memory of their own: none is left once an add is
// done, and the next add starts its own.
void TestMediaList::workersEndWithEachAdd()
{
    // Two adds in a row: the second appends to the first, so the count grows to 12 then 24.
    for (int add = 1; add <= 2; ++add) {
        QStringList files;
        for (int i = 0; i < 12; ++i)
            files << copyClip(m_dir.filePath(QStringLiteral("again%1").arg(add)), QStringLiteral("c%1.mp4").arg(i));
        m_script.answers = {files, QVariant::fromValue(Answer::Ok)};
        // Cleared each round so that only this add's message is compared.
        m_script.shownMessages.clear();
        ui<Ui::FVantorclip>().CmdAdd->click();
        QCOMPARE(m_list->rowCount(), 12 * add);
        QCOMPARE(m_script.shownMessages, QStringList{test::kFilesAdded});
        // Waits up to 1000 ms for every probe child process to be gone before the next add starts.
        QTRY_COMPARE_WITH_TIMEOUT(test::childProcesses(QStringLiteral("VtrProbe")), QList<qint64>{}, 1000);
        // The last row of each add has a width of 64, so each add probed its own files.
        QCOMPARE(m_list->row(12 * add - 1).width, 64);
    }
}

void TestMediaList::scanListsFoldersDepthFirstOnce()
{
    const QString root = m_dir.filePath(QStringLiteral("scan"));
    copyClip(root, QStringLiteral("a.mp4"));
    QFile skipped(root + QStringLiteral("/notes.txt"));
    QVERIFY(skipped.open(QIODevice::WriteOnly));
    skipped.close();
    copyClip(root + QStringLiteral("/sub1"), QStringLiteral("c.mp4"));
    copyClip(root + QStringLiteral("/sub1/deep"), QStringLiteral("d.mkv"));
    copyClip(root + QStringLiteral("/sub2"), QStringLiteral("e.MP4"));
    // Two hostile names sit in sub2 to check that quotes and Chinese characters survive the scan.
    copyClip(root + QStringLiteral("/sub2"), kHostileNames.at(2));
    copyClip(root + QStringLiteral("/sub2"), kHostileNames.at(4));
    // A second way into sub1, and a loop back to the top.
    QVERIFY(QFile::link(root + QStringLiteral("/sub1"), root + QStringLiteral("/x_link")));
    QVERIFY(QFile::link(root, root + QStringLiteral("/sub1/deep/loop")));

    m_script.answers = {QVariant::fromValue(Answer::Ok)};
    // The trailing separator must not end up doubled in the listed paths.
    runScan(root + u'/', true);

    // Each real file appears once, under its real folder, in this depth-first order; notes.txt is
    // skipped and neither link adds rows.
    const QStringList expected = {
        root + QStringLiteral("/a.mp4"),
        root + QStringLiteral("/sub1/c.mp4"),
        root + QStringLiteral("/sub1/deep/d.mkv"),
        root + QStringLiteral("/sub2/") + QStringLiteral("e.MP4"),
        root + QStringLiteral("/sub2/") + kHostileNames.at(2),
        root + QStringLiteral("/sub2/") + kHostileNames.at(4),
    };
    QStringList listed;
    for (int i = 0; i < m_list->rowCount(); ++i)
        listed << m_list->fullPath(i);
    QCOMPARE(listed, expected);
    // An upper-case extension is accepted and shown as it is written.
    QCOMPARE(row(3)[kColExt], QStringLiteral("MP4"));
    QCOMPARE(row(5)[kColWidth], QStringLiteral("64"));
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("目标文件加载完毕！")});
    QCOMPARE(m_window->statusPanel(3), QStringLiteral("文件数：6"));
    QCOMPARE(m_window->statusPanel(4), QStringLiteral("状态：文件添加完毕！"));
    // Every control the scan locked must be enabled again once it ends.
    for (QWidget *w : std::initializer_list<QWidget *>{ui<Ui::FVantorclip>().CmbType, ui<Ui::FVantorclip>().SSTab1,
                                                       ui<Ui::FVantorclip>().ChSub, ui<Ui::FVantorclip>().CmdReadFiles,
                                                       ui<Ui::FVantorclip>().MSF, ui<Ui::FVantorclip>().CmdDo})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(ui<Ui::FVantorclip>().CmdStop->isHidden());
}

void TestMediaList::scanWithoutSubfolders()
{
    const QString root = m_dir.filePath(QStringLiteral("flat"));
    copyClip(root, QStringLiteral("top.avi"));
    copyClip(root + QStringLiteral("/inner"), QStringLiteral("below.mp4"));
    m_script.answers = {QVariant::fromValue(Answer::Ok)};
    // With subfolders off, inner/below.mp4 is not listed.
    runScan(root, false);
    QCOMPARE(m_list->rowCount(), 1);
    QCOMPARE(m_list->fullPath(0), root + QStringLiteral("/top.avi"));
}

void TestMediaList::scanFollowsMergeMode_data()
{
    QTest::addColumn<bool>("mergeOpen");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("listed");
    // Merge closed at position 9 lists only the video; merge open lists only the video at position
    // 7 and only the mp3 at position 9.
    QTest::newRow("no merge") << false << 9 << "v.mp4";
    QTest::newRow("video merge mode") << true << 7 << "v.mp4";
    QTest::newRow("audio merge mode") << true << 9 << "t.mp3";
}

void TestMediaList::scanFollowsMergeMode()
{
    QFETCH(bool, mergeOpen);
    QFETCH(int, position);
    QFETCH(QString, listed);
    const QString root = m_dir.filePath(QStringLiteral("mixed"));
    copyClip(root, QStringLiteral("v.mp4"));
    copyClip(root, QStringLiteral("t.mp3"));
    // Both the merge flag and its position are set before the scan reads them.
    appState().specialMergeMode = mergeOpen;
    setSpecialMergeModePosition(position);
    m_script.answers = {QVariant::fromValue(Answer::Ok)};
    runScan(root, false);
    QCOMPARE(m_list->rowCount(), 1);
    QCOMPARE(m_list->fullPath(0), root + u'/' + listed);
}

void TestMediaList::stopEndsScanAtOnce()
{
    const QString root = m_dir.filePath(QStringLiteral("many"));
    for (int i = 0; i < 6; ++i)
        copyClip(root, QStringLiteral("f%1.mp4").arg(i));
    for (int i = 0; i < 4; ++i)
        copyClip(root + QStringLiteral("/sub"), QStringLiteral("g%1.mp4").arg(i));
    // Answers in order: Yes to the stop question, then Ok for the closing message.
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::Ok)};
    QMetaObject::invokeMethod(ui<Ui::FVantorclip>().CmdStop, "click", Qt::QueuedConnection);
    int afterStop = 0;
    connect(m_list, &MediaList::fileAdded, this, [&] { afterStop += appState().stopFlag ? 1 : 0; });
    runScan(root, true);
    QCOMPARE(afterStop, 0);
    QVERIFY(m_list->rowCount() < 10);
    // A stopped scan ends with the same loaded message as a full scan, unlike a stopped dialog
    // add.
    QCOMPARE(m_script.shownMessages, (QStringList{test::kStopQuestion, QStringLiteral("目标文件加载完毕！")}));
    QVERIFY(!appState().stopFlag);
    // The subfolder box is enabled again after the stop.
    QVERIFY(ui<Ui::FVantorclip>().ChSub->isEnabled());
}

void TestMediaList::scanOfMissingFolderAddsNothing()
{
    m_script.answers = {QVariant::fromValue(Answer::Ok)};
    runScan(m_dir.filePath(QStringLiteral("no such folder")), true);
    QCOMPARE(m_list->rowCount(), 0);
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("目标文件加载完毕！")});
    QCOMPARE(m_window->statusPanel(3), QStringLiteral("文件数：0"));
    // With no rows the run button stays disabled.
    QVERIFY(!ui<Ui::FVantorclip>().CmdDo->isEnabled());
}

// Tab and Shift+Tab take the focus out of the grid to its neighbours in
// the tab order, and back; the arrow keys still move between its rows.
void TestMediaList::tabLeavesTheList()
{
    // Rows are appended straight into the list, so no files and no probing are involved.
    for (const char *name : {"t0", "t1", "t2"}) {
        MediaRow row;
        row.folder = m_dir.path();
        row.name = QLatin1String(name);
        row.extension = QStringLiteral("mp4");
        m_list->appendRow(row);
    }
    m_window->show();
    m_window->activateWindow();
    // Keyboard events need an active window, otherwise focus checks fail.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTableWidget *grid = ui<Ui::FVantorclip>().MSF;
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    // Starting at row 0, Down must move the current row to 1 while focus stays in the grid.
    grid->setCurrentCell(0, 0);

    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentRow(), 1);
    QVERIFY(grid->hasFocus());

    // Out with Tab and back with Shift+Tab, then the other way round.
    const std::pair<Qt::KeyboardModifier, Qt::KeyboardModifier> ways[] = {{Qt::NoModifier, Qt::ShiftModifier},
                                                                          {Qt::ShiftModifier, Qt::NoModifier}};
    // The current row staying at 1 shows that Tab left the grid instead of moving between its
    // cells.
    for (const auto &[out, back] : ways) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Tab, out);
        QWidget *neighbour = QApplication::focusWidget();
        QVERIFY2(neighbour && neighbour != grid, out == Qt::NoModifier ? "Tab" : "Shift+Tab");
        QCOMPARE(grid->currentRow(), 1);
        // The reverse key must bring focus straight back from the neighbour to the grid.
        QTest::keyClick(neighbour, Qt::Key_Tab, back);
        QCOMPARE(QApplication::focusWidget(), grid);
    }
}

void TestMediaList::rightClickDeletesOrClears()
{
    const QString dir = m_dir.filePath(QStringLiteral("clicks"));
    const QStringList files = {copyClip(dir, QStringLiteral("r0.mp4")), copyClip(dir, QStringLiteral("r1.mp4")),
                               copyClip(dir, QStringLiteral("r2.mp4"))};
    m_script.answers = {files};
    ui<Ui::FVantorclip>().CmdAdd->click();
    QCOMPARE(m_list->rowCount(), 3);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTableWidget *grid = ui<Ui::FVantorclip>().MSF;
    auto rightClick = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = grid->visualItemRect(grid->item(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::RightButton, modifiers, cell.center());
    };

    m_script.shownMessages.clear();
    // Ctrl with a right-click deletes the row under the cursor without asking, so r2 moves up to
    // index 1.
    rightClick(1, Qt::ControlModifier);
    QCOMPARE(m_list->rowCount(), 2);
    QCOMPARE(m_list->fullPath(1), files[2]);
    QCOMPARE(m_window->statusPanel(3), QStringLiteral("文件数：2"));
    QVERIFY(m_script.shownMessages.isEmpty());

    // A plain right-click asks the clear question; Cancel keeps both rows.
    m_script.answers = {QVariant::fromValue(Answer::Cancel)};
    rightClick(0, Qt::NoModifier);
    QCOMPARE(m_script.shownMessages, QStringList{test::kClearListQuestion});
    QCOMPARE(m_list->rowCount(), 2);

    // After the Shift and the Alt right-click the list is empty and the run button is disabled.
    rightClick(0, Qt::ShiftModifier);
    rightClick(0, Qt::AltModifier);
    QCOMPARE(m_list->rowCount(), 0);
    QVERIFY(!ui<Ui::FVantorclip>().CmdDo->isEnabled());

    // An empty list asks nothing.
    m_script.shownMessages.clear();
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(m_script.shownMessages.isEmpty());

    // Answers for the file list, the files-added message and then Ok to the clear question, so the
    // plain right-click empties the list.
    m_script.answers = {files, QVariant::fromValue(Answer::Ok), QVariant::fromValue(Answer::Ok)};
    ui<Ui::FVantorclip>().CmdAdd->click();
    QCOMPARE(m_list->rowCount(), 3);
    rightClick(2, Qt::NoModifier);
    QCOMPARE(m_list->rowCount(), 0);
    QCOMPARE(m_window->statusPanel(3), QStringLiteral("文件数：0"));
}

void TestMediaList::clickSetsSubtitleVideo()
{
    auto *label = ui<Ui::PageSubtitle>().LSubVFile;
    // The apostrophe name checks that the label gets the full path unchanged.
    const QString file = copyClip(m_dir.filePath(QStringLiteral("sub video")), kHostileNames.at(1));
    m_script.answers = {QStringList{file}};
    ui<Ui::FVantorclip>().CmdAdd->click();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTableWidget *grid = ui<Ui::FVantorclip>().MSF;
    // A left-click on the row's third cell sets the subtitle page's video label to that row's full
    // path.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualItemRect(grid->item(0, 2)).center());
    QCOMPARE(label->text(), file);
}

void TestMediaList::folderButtonsSetLabels_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("label");
    // An existing folder without a trailing separator, which the button must add.
    const QString existing = QDir::tempPath();
    QTest::newRow("a folder gets a separator") << existing << existing + u'/';
    QTest::newRow("cancel keeps the label") << QString() << QStringLiteral("old");
    // Choosing the root folder leaves the old label in place.
    QTest::newRow("root is ignored") << QStringLiteral("/") << QStringLiteral("old");
    // A folder that no longer exists sets the label to appState().installDir, read at run time in
    // the test body.
    QTest::newRow("a vanished folder gives the install folder")
        << QStringLiteral("/no/such/folder") << QStringLiteral("<install>");
}

void TestMediaList::folderButtonsSetLabels()
{
    QFETCH(QString, picked);
    QFETCH(QString, label);
    if (label == QLatin1String("<install>"))
        label = appState().installDir;
    // Both folder buttons run through the same cases: CmdIn sets LInDir, CmdOut sets LOutDir, each
    // with its own dialog title.
    for (const bool input : {true, false}) {
        QLabel *target = input ? ui<Ui::FVantorclip>().LInDir : ui<Ui::FVantorclip>().LOutDir;
        target->setText(QStringLiteral("old"));
        m_script.answers = {picked};
        m_script.shownTitles.clear();
        (input ? ui<Ui::FVantorclip>().CmdIn : ui<Ui::FVantorclip>().CmdOut)->click();
        QCOMPARE(target->text(), label);
        QCOMPARE(m_script.shownTitles.value(0),
                 input ? QStringLiteral("指定输入目录：")
                       : QStringLiteral("指定输出目录(Win7及以上操作系统，请勿指定只读目录Program Files(x86))："));
    }
}

// Builds the application object and runs every private slot; the moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestMediaList)
#include "test_media_list.moc"
