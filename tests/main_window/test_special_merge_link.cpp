// The main window's side of the special merge: the "特殊合并" box opens the
// window beside the main window, the execute button runs the merge job
// through its row loop (with the real tool), the disk guard's "是" picks
// another output folder during the run, closing hands back (during a merge
// only once the merge has stopped), and closing the main window during a
// merge ends the program without another question.
//
// The nearly full output volume is a real one where this program may make
// it: the test enters a mount namespace of its own at start and mounts a
// small tmpfs there, which nothing outside sees. Where it may not (no root),
// the merge window's free-space probe stands in for that volume.
#include "ui_favmerge.h"
#include "ui_fvantorclip.h"

#include "job_runner/tool_check.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/special_merge_link.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "special_merge/special_merge_link.h"
#include "special_merge/window/favmerge.h"
#include "test_support.h"
#include "window_fixture.h"
#include "dialog_texts.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTest>

#include <functional>

#include <sched.h>
#include <sys/mount.h>

using namespace vtr;
using ui::Answer;

namespace {

// Mounts may be made for this test program alone.
bool g_privateMounts = false;

constexpr qint64 kSmallVolume = 2 * 1024 * 1024; // far below the guard's 100 MB

} // namespace

class TestSpecialMergeLink : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openingLocksTheMainWindow();
    void executeButtonRunsTheMergeJob();
    void refusedMergeEndsWithoutEndMessage();
    void closingHandsBack();
    void diskGuardYesPicksAnotherFolder();
    void stoppedMergeIsNotCalledComplete();
    void closingTheMainWindowDuringTheMergeQuits();
    void closingTheMergeWindowDuringTheMergeStopsItFirst();

private:
    void addRow(const QString &path);
    // The merge window open with an ad and two long rows, ready to run.
    void prepareLongMerge();
    // Calls act once, when the merge's tool runs.
    void whenTheToolRuns(QTimer &timer, const std::function<void()> &act);
    Ui::FVantorclip *ui() const { return m_window->ui(); }
    FAVMerge *merge() const { return m_window->specialMerge()->mergeWindow(); }

    QString m_clip;
    QString m_ad;
    QString m_long;
};

void TestSpecialMergeLink::initTestCase()
{
    QVERIFY(m_dir.isValid());
    test::ClipSpec red;
    red.seconds = 1;
    red.color = "red";
    m_clip = test::makeClip(m_dir.path(), "main.mp4", red);
    test::ClipSpec blue = red;
    blue.color = "blue";
    m_ad = test::makeClip(m_dir.path(), "ad.mp4", blue);
    test::ClipSpec slow;
    slow.seconds = 20;
    slow.width = 320;
    slow.height = 240;
    m_long = test::makeClip(m_dir.path(), "long.mp4", slow);
    QVERIFY(!m_clip.isEmpty() && !m_ad.isEmpty() && !m_long.isEmpty());
    QVERIFY(QDir().mkpath(m_dir.filePath("work")));
}

void TestSpecialMergeLink::init()
{
    startWindow(m_dir.filePath("work"), true);
    appState().tempDrive = m_dir.path();
    appState().tempDir = m_dir.filePath(QStringLiteral("tmp"));
    const QString out = m_dir.filePath(QStringLiteral("out_%1").arg(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(out));
    ui()->LOutDir->setText(out);
}

void TestSpecialMergeLink::cleanup()
{
    if (merge() && merge()->isVisible()) {
        m_script.answers = {QVariant::fromValue(Answer::Yes)};
        merge()->close();
    }
    QVERIFY(endWindow());
}

void TestSpecialMergeLink::addRow(const QString &path)
{
    const QFileInfo info(path);
    MediaRow row;
    row.name = info.completeBaseName();
    row.extension = info.suffix();
    row.folder = info.absolutePath();
    row.width = 64;
    row.height = 48;
    row.duration = 1;
    m_window->mediaList()->appendRow(row);
}

void TestSpecialMergeLink::openingLocksTheMainWindow()
{
    addRow(m_clip);
    ui()->ChSizeCut->setChecked(true);
    ui()->ChSpMerge->click();
    QVERIFY(appState().specialMergeMode);
    QVERIFY(merge() && merge()->isVisible());
    QCOMPARE(ui()->MSF->rowCount(), 0);
    QVERIFY(!ui()->ChSizeCut->isChecked() && !ui()->ChSizeCut->isEnabled());
    QVERIFY(!ui()->SSTab1->isEnabled() && !ui()->CmbType->isEnabled());
    // The media list follows the window's mode: audio files in modes 9 to 11.
    merge()->ui()->CmbOps->setCurrentIndex(9);
    QVERIFY(audioMergeModeActive());
    merge()->ui()->CmbOps->setCurrentIndex(0);
    QVERIFY(!audioMergeModeActive());
}

void TestSpecialMergeLink::executeButtonRunsTheMergeJob()
{
    refreshToolCopies(test::appDir(), appState().workDir);
    ui()->ChSpMerge->click();
    m_script.answers << QVariant::fromValue(QStringList{m_ad});
    merge()->ui()->CmdAdds->click();
    merge()->ui()->ChHead->setChecked(true);
    addRow(m_clip);
    ui()->ChBat->setChecked(true);
    // The job type shown (split, with its precise-cut question and its checks)
    // does not run: no question or check of its own comes before the merge.
    QCOMPARE(ui()->CmbType->currentIndex(), 0);
    ui()->CmdDo->setEnabled(true);
    m_script.answers = {QVariant::fromValue(Answer::No), QVariant::fromValue(Answer::No)};
    m_script.shownMessages.clear();
    ui()->CmdDo->click();
    // The merge job's question is the run's one end message.
    QCOMPARE(m_script.shownMessages, QStringList{test::kMergeFinishedQuestion});
    const QString out = ui()->LOutDir->text() + "/main.mp4";
    QVERIFY(std::abs(test::mediaFacts(out).duration - 2.0) < 0.25);
    QVERIFY(m_window->mediaList()->status(0).startsWith(QStringLiteral("合并Ok！")));
    QVERIFY(ui()->MSF->item(0, 6)->text().startsWith(QStringLiteral("合并Ok！")));
    QVERIFY(merge()->isVisible());                                      // shown again after the run
    QVERIFY(!ui()->SSTab1->isEnabled() && !ui()->CmbType->isEnabled()); // still the merge's
    QCOMPARE(merge()->lastResult().merged, 1);
}

void TestSpecialMergeLink::refusedMergeEndsWithoutEndMessage()
{
    refreshToolCopies(test::appDir(), appState().workDir);
    ui()->ChSpMerge->click();
    addRow(m_clip);
    ui()->ChBat->setChecked(true);
    ui()->CmdDo->setEnabled(true);
    // No ad list: the refusal, then the list's file picker, cancelled.
    m_script.answers = {QVariant::fromValue(Answer::Ok), QVariant::fromValue(QStringList())};
    m_script.shownMessages.clear();
    ui()->CmdDo->click();
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("请先加载片头文件列表！")});
    QCOMPARE(test::folderEntries(ui()->LOutDir->text()), QStringList());
}

void TestSpecialMergeLink::closingHandsBack()
{
    ui()->ChSpMerge->click();
    addRow(m_clip);
    m_script.answers = {QVariant::fromValue(Answer::No)};
    QVERIFY(!merge()->close());
    QVERIFY(appState().specialMergeMode);
    QCOMPARE(ui()->MSF->rowCount(), 1);
    m_script.answers = {QVariant::fromValue(Answer::Yes)};
    QVERIFY(merge()->close());
    QVERIFY(!appState().specialMergeMode);
    QCOMPARE(ui()->MSF->rowCount(), 0);
    QVERIFY(ui()->SSTab1->isEnabled() && ui()->CmbType->isEnabled() && ui()->ChSizeCut->isEnabled());
    QVERIFY(!ui()->ChSizeCut->isChecked());
    QVERIFY(!ui()->ChSpMerge->isChecked());
    QVERIFY(!m_window->specialMerge()->mergeWindowOpen());
}

void TestSpecialMergeLink::diskGuardYesPicksAnotherFolder()
{
    refreshToolCopies(test::appDir(), appState().workDir);
    const QString full = freshFolder(QStringLiteral("full"));
    const QString roomy = freshFolder(QStringLiteral("roomy"));
    const bool mounted = g_privateMounts
                         && mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0,
                                  QByteArray("size=" + QByteArray::number(kSmallVolume)).constData())
                                == 0;
    struct Unmount {
        QString path;
        bool on;
        ~Unmount()
        {
            if (on)
                umount2(QFile::encodeName(path).constData(), MNT_DETACH);
        }
    } unmount{full, mounted};
    QStringList rows;
    for (const char *name : {"a", "b", "c"}) {
        const QString clip = m_dir.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(name)));
        QVERIFY(QFile::exists(clip) || QFile::copy(m_clip, clip));
        rows << clip;
    }

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ui()->ChSpMerge->click();
    if (!mounted) {
        merge()->setFreeSpaceProbe([full](const QString &path) {
            return std::optional<qint64>(path.startsWith(full) ? kSmallVolume : 50LL * 1024 * 1024 * 1024);
        });
    }
    m_script.answers << QVariant::fromValue(QStringList{m_ad});
    merge()->ui()->CmdAdds->click();
    merge()->ui()->ChHead->setChecked(true);
    for (const QString &clip : rows)
        addRow(clip);
    ui()->ChBat->setChecked(true);
    ui()->LOutDir->setText(full);
    ui()->CmdDo->setEnabled(true);
    // After the first row: "是——更换输出目录", the folder picker, then the end question.
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(roomy), QVariant::fromValue(Answer::No)};
    m_script.shownMessages.clear();
    m_script.shownTitles.clear();
    QTest::mouseClick(ui()->CmdDo, Qt::LeftButton);

    QCOMPARE(m_script.shownMessages.size(), 2);
    QVERIFY2(m_script.shownMessages.first().contains(QStringLiteral("空间严重不足！请释放空间或者更换输出目录！")),
             qPrintable(m_script.shownMessages.first()));
    QCOMPARE(m_script.shownMessages.last(), test::kMergeFinishedQuestion);
    QCOMPARE(m_script.shownTitles.size(), 1); // the output folder's picker
    QVERIFY(m_script.shownTitles.first().startsWith(QStringLiteral("指定输出目录")));
    QCOMPARE(QDir::cleanPath(ui()->LOutDir->text()), QDir::cleanPath(roomy));
    QCOMPARE(test::folderEntries(full), QStringList{QStringLiteral("a.mp4")});
    QCOMPARE(test::folderEntries(roomy), QStringList({QStringLiteral("b.mp4"), QStringLiteral("c.mp4")}));
    for (const QString &out : {full + "/a.mp4", roomy + "/b.mp4", roomy + "/c.mp4"})
        QVERIFY2(std::abs(test::mediaFacts(out).duration - 2.0) < 0.25, qPrintable(out));
    for (int row = 0; row < 3; ++row)
        QVERIFY2(m_window->mediaList()->status(row).startsWith(QStringLiteral("合并Ok！")),
                 qPrintable(m_window->mediaList()->status(row)));
    QCOMPARE(merge()->lastResult().merged, 3);
    QCOMPARE(merge()->lastResult().failed, 0);
}

void TestSpecialMergeLink::prepareLongMerge()
{
    refreshToolCopies(test::appDir(), appState().workDir);
    m_window->show();
    ui()->ChSpMerge->click();
    m_script.answers << QVariant::fromValue(QStringList{m_ad});
    merge()->ui()->CmdAdds->click();
    merge()->ui()->ChHead->setChecked(true);
    addRow(m_long);
    addRow(m_long);
    ui()->ChBat->setChecked(true);
    ui()->CmdDo->setEnabled(true);
}

void TestSpecialMergeLink::whenTheToolRuns(QTimer &timer, const std::function<void()> &act)
{
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [this, &timer, act] {
        if (m_handler->running() && !test::toolProcessesIn(m_work).isEmpty()) {
            timer.stop();
            act();
        }
    });
    timer.start();
}

// The stop button during a merge: the merge's end question does not call
// the stopped merge complete.
void TestSpecialMergeLink::stoppedMergeIsNotCalledComplete()
{
    prepareLongMerge();
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::No)};
    m_script.shownMessages.clear();
    bool stopped = false;
    QTimer user;
    whenTheToolRuns(user, [&] {
        stopped = true;
        QTest::mouseClick(ui()->CmdStop, Qt::LeftButton);
    });
    QTest::mouseClick(ui()->CmdDo, Qt::LeftButton);

    QVERIFY(stopped);
    QCOMPARE(m_script.shownMessages,
             QStringList({test::kStopQuestion, QStringLiteral("合并已终止。\r\n要打开输出目录吗？")}));
    QVERIFY(merge()->lastResult().stopped);
    QCOMPARE(m_window->mediaList()->status(1), QString()); // the second row never started
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QVERIFY(merge()->isVisible());
    QVERIFY2(m_window->statusPanel(4).startsWith(QStringLiteral("状态：操作已终止")),
             qPrintable(m_window->statusPanel(4)));
}

void TestSpecialMergeLink::closingTheMainWindowDuringTheMergeQuits()
{
    prepareLongMerge();
    // "关闭程序？" OK, and "No" to whatever else might be asked.
    m_script.answers = {QVariant::fromValue(Answer::Ok), QVariant::fromValue(Answer::No),
                        QVariant::fromValue(Answer::No), QVariant::fromValue(Answer::No)};
    m_script.shownMessages.clear();
    bool closed = false;
    QTimer user;
    whenTheToolRuns(user, [&] {
        closed = true;
        m_window->close();
    });
    // A program that does not end is ended here.
    bool stuck = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        stuck = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(30000);
    QTimer::singleShot(0, this, [this] { QTest::mouseClick(ui()->CmdDo, Qt::LeftButton); });
    const int code = QCoreApplication::exec();
    user.stop();

    QVERIFY(closed);
    QVERIFY2(!stuck, "the program did not end");
    QCOMPARE(code, 0);
    QCOMPARE(m_script.shownMessages, QStringList{test::kQuitQuestion});
    QVERIFY(!m_window->isVisible());
    QVERIFY(!merge() || !merge()->isVisible());
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    // The second row never started.
    QCOMPARE(m_window->mediaList()->status(1), QString());
}

// Closing the merge window while its merge runs: "返回主界面？" alone. The
// merge stops as with the stop button, and the main window gets its list
// and its job controls back only once the run has ended.
void TestSpecialMergeLink::closingTheMergeWindowDuringTheMergeStopsItFirst()
{
    prepareLongMerge();
    const QString out = ui()->LOutDir->text();
    // "返回主界面？" Yes, and "No" to whatever else might be asked.
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::No),
                        QVariant::fromValue(Answer::No)};
    m_script.shownMessages.clear();
    bool closed = false;
    bool keptDuringTheRun = false;
    QTimer user;
    whenTheToolRuns(user, [&] {
        closed = true;
        merge()->close();
        keptDuringTheRun = appState().specialMergeMode && ui()->MSF->rowCount() == 2 && m_handler->running()
                           && !ui()->SSTab1->isEnabled() && !ui()->CmbType->isEnabled();
    });
    QTest::mouseClick(ui()->CmdDo, Qt::LeftButton);

    QVERIFY(closed);
    QVERIFY(keptDuringTheRun);
    QCOMPARE(m_script.shownMessages, QStringList{test::kBackToMainQuestion});
    QVERIFY(merge()->lastResult().stopped);
    QVERIFY(!m_handler->running());
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QCOMPARE(test::folderEntries(out), QStringList()); // no row finished, no partial output left
    QVERIFY2(m_window->statusPanel(4).startsWith(QStringLiteral("状态：操作已终止")),
             qPrintable(m_window->statusPanel(4)));
    // Handed back: the merge window closed, the main window's own again.
    QVERIFY(!merge()->isVisible());
    QVERIFY(!m_window->specialMerge()->mergeWindowOpen());
    QVERIFY(!appState().specialMergeMode);
    QCOMPARE(ui()->MSF->rowCount(), 0);
    QVERIFY(!ui()->ChSpMerge->isChecked());
    QVERIFY(ui()->SSTab1->isEnabled() && ui()->CmbType->isEnabled() && ui()->MSF->isEnabled());
    QVERIFY(ui()->CmdStop->isHidden() && !ui()->CmdDo->isHidden());
}

int main(int argc, char **argv)
{
    // A mount namespace of this program's own, entered while it has one
    // thread; mounts made in it are not seen outside.
    g_privateMounts = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QApplication app(argc, argv);
    TestSpecialMergeLink test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_special_merge_link.moc"
