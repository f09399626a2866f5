// The main window's boxes outside the pages: hardware acceleration, the
// special merge's hand-over and the batch box.
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/window_boxes.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "job_fixture.h"
#include "test_support.h"
#include "window_fixture.h"

#include "ui_fvantorclip.h"

#include <QCheckBox>
#include <QTest>

#include <memory>

using namespace vtr;

// Qt Test calls init before and cleanup after every slot below, so each test starts from a new
// window built on the fixture's directory and leaves nothing behind for the next.
class TestWindowBoxes : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void accelerationWarnsOnce();
    void specialMergeHandsOver();
    void specialMergeBoxStaysTickedWhileOpen();
    void batchBoxFollowsIntoTheSpecialMerge();

private:
    Ui::FVantorclip *ui() const { return m_window->ui(); }
};

void TestWindowBoxes::init()
{
    startWindow(m_dir.path(), true);
}

// QVERIFY here fails the test that just ran when endWindow reports false.
void TestWindowBoxes::cleanup()
{
    QVERIFY(endWindow());
}

void TestWindowBoxes::accelerationWarnsOnce()
{
    // Two entries give indexes 0 and 1; with the current index at 0 and bestAccelIndex at 1,
    // ticking the speed box must move the choice to 1 and enable the combo.
    ui()->CmbAcc->addItems({QStringLiteral("Intel显卡硬件加速"), QStringLiteral("NVIDIA显卡硬件加速")});
    ui()->CmbAcc->setCurrentIndex(0);
    appState().bestAccelIndex = 1;
    ui()->ChSpeed->setEnabled(true);
    // The box is ticked twice, but exactly one shown message is expected, so the warning comes
    // only on the first tick.
    for (int i = 0; i < 2; ++i) {
        ui()->ChSpeed->setChecked(true);
        QVERIFY(ui()->CmbAcc->isEnabled());
        QCOMPARE(ui()->CmbAcc->currentIndex(), 1);
        ui()->ChSpeed->setChecked(false);
        QVERIFY(!ui()->CmbAcc->isEnabled());
    }
    QCOMPARE(m_script.shownMessages.size(), 1);
    QVERIFY(m_script.shownMessages.first().startsWith(QStringLiteral("开启视频处理硬件加速功能")));
}

void TestWindowBoxes::specialMergeHandsOver()
{
    // Two rows make the list non-empty, so the later zero row counts prove the list was cleared
    // without a question.
    m_window->mediaList()->appendRow(test::mediaRow(QStringLiteral("/v/a.mp4"), 2, 64, 48));
    m_window->mediaList()->appendRow(test::mediaRow(QStringLiteral("/v/b.mp4"), 2, 64, 48));
    int shown = 0;
    // The counter replaces the hook that opens the special-merge window, so the hand-over is
    // counted instead of a window opening.
    m_window->findChild<WindowBoxes *>()->setShowSpecialMergeWindow([&shown] { ++shown; });
    // The size-cut box is enabled and ticked first, so the checks below show that the special
    // merge unticks and disables it.
    ui()->ChSizeCut->setEnabled(true);
    ui()->ChSizeCut->setChecked(true);
    ui()->ChSpMerge->setChecked(true);
    // No question: the list is emptied at once.
    QVERIFY(m_script.shownMessages.isEmpty());
    QCOMPARE(m_window->mediaList()->rowCount(), 0);
    QCOMPARE(ui()->MSF->rowCount(), 0);
    QVERIFY(appState().specialMergeMode);
    QVERIFY(!ui()->ChSizeCut->isChecked());
    QVERIFY(!ui()->ChSizeCut->isEnabled());
    QVERIFY(!ui()->SSTab1->isEnabled());
    QVERIFY(!ui()->CmbType->isEnabled());
    QCOMPARE(shown, 1);
    // Unticking (the special-merge window does it when it closes) does nothing here.
    ui()->ChSpMerge->setChecked(false);
    QCOMPARE(shown, 1);
    QVERIFY(appState().specialMergeMode);
}

void TestWindowBoxes::specialMergeBoxStaysTickedWhileOpen()
{
    // The window is shown and exposed so the mouse and key events reach a visible check box.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    int shown = 0;
    m_window->findChild<WindowBoxes *>()->setShowSpecialMergeWindow([&shown] { ++shown; });
    QCheckBox *box = ui()->ChSpMerge;
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked() && appState().specialMergeMode);
    QCOMPARE(shown, 1);
    // The user fills the list for the merge, then tries the box with the
    // mouse and with the keyboard: it stays ticked and the list stays.
    m_window->mediaList()->appendRow(test::mediaRow(QStringLiteral("/v/a.mp4"), 2, 64, 48));
    // Each round tries a click and then Space; after both, the box, the mode, the single row and
    // the single hand-over must all be unchanged.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(box, Qt::LeftButton);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QVERIFY(appState().specialMergeMode);
        QCOMPARE(m_window->mediaList()->rowCount(), 1);
        QCOMPARE(shown, 1);
    }
    QVERIFY(!box->isEnabled());
}

void TestWindowBoxes::batchBoxFollowsIntoTheSpecialMerge()
{
    QList<bool> copied;
    // The callback records each value passed on. The first tick happens before the special-merge
    // mode is set and must pass nothing on; after the mode is set, untick then tick must arrive as
    // false, true, in that order.
    m_window->findChild<WindowBoxes *>()->setSpecialMergeBatch([&copied](bool on) { copied << on; });
    ui()->ChBat->setChecked(true);
    QVERIFY(copied.isEmpty());
    appState().specialMergeMode = true;
    ui()->ChBat->setChecked(false);
    ui()->ChBat->setChecked(true);
    QCOMPARE(copied, QList<bool>({false, true}));
}

QTEST_MAIN(TestWindowBoxes)
#include "test_window_boxes.moc"
