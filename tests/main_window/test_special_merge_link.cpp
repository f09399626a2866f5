// The main window's side of the special merge: the "特殊合并" box opens the
// window beside the main window, the execute button runs the merge job
// through its row loop (with the real tool), and closing hands back.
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
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace vtr;
using ui::Answer;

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

private:
    void addRow(const QString &path);
    Ui::FVantorclip *ui() const { return m_window->ui(); }
    FAVMerge *merge() const { return m_window->specialMerge()->mergeWindow(); }

    QString m_clip;
    QString m_ad;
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
    QVERIFY(!m_clip.isEmpty() && !m_ad.isEmpty());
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

QTEST_MAIN(TestSpecialMergeLink)
#include "test_special_merge_link.moc"
