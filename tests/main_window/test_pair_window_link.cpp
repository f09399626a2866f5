// The link between the main window and the pairing window: "配对入列表" opens a fresh
// pairing window on an empty paired list and hides the main window; pairs
// written by the pairing window keep their paths; any change of the paired
// list drives the pairing window's run button; closing it gives the main
// window back with its paired list.
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/match_lists.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/page_split.h"
#include "main_window/pair_window_link.h"
#include "main_window/special_merge_link.h"
#include "pairing/ui/fpair.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "job_fixture.h"
#include "test_support.h"

#include "ui_fpair.h"
#include "ui_fvantorclip.h"
#include "ui_page_split.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using ui::Answer;

class TestPairWindowLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openAndClose();
    void specialMergeWaitsForThePairingWindow();
};

void TestPairWindowLink::openAndClose()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    ui::DialogScript script;
    ui::Dialogs::setScript(&script);
    appState().pairMode = false;
    FVantorclip window;
    window.show();
    Ui::PageSplit *split = window.pages()->split()->ui();
    split->ChDivFrom->setChecked(true);
    PairWindowLink *link = window.pairWindowLink();
    QVERIFY(link);
    QCOMPARE(split->List2->count(), 1); // the sample row

    split->CmdPair->click();
    FPair *pair = link->pairWindow();
    QVERIFY(pair && pair->isVisible());
    QVERIFY(!window.isVisible());
    QVERIFY(appState().pairMode);
    QCOMPARE(split->List2->count(), 0);
    for (QWidget *locked : {static_cast<QWidget *>(window.ui()->CmbType), static_cast<QWidget *>(window.ui()->SSTab1),
                            static_cast<QWidget *>(split->ChDivFrom), static_cast<QWidget *>(split->CmdPair)})
        QVERIFY2(!locked->isEnabled(), qPrintable(locked->objectName()));
    QVERIFY(!pair->ui()->CmdDo->isEnabled());

    // A path with a TAB stays whole.
    const PairEntry entry{QStringLiteral("/v/a\tb.mp4"), QStringLiteral("/s/a\tb.srt")};
    link->appendPair(entry);
    QCOMPARE(window.matchLists()->pairs(), QList<PairEntry>{entry});
    pair->pairedListChanged();
    QVERIFY(pair->ui()->CmdDo->isEnabled());
    // Emptied from the main window's list (right click, OK): the run button follows.
    script.answers = {QVariant::fromValue(Answer::Ok)};
    window.matchLists()->pairsMouseUp(Qt::RightButton);
    QCOMPARE(split->List2->count(), 0);
    QVERIFY(!pair->ui()->CmdDo->isEnabled());
    link->appendPair(entry);

    script.answers = {QVariant::fromValue(Answer::Cancel), QVariant::fromValue(Answer::Ok)};
    QVERIFY(!pair->close());
    QVERIFY(appState().pairMode);
    QVERIFY(pair->close());
    QTRY_VERIFY(link->pairWindow() == nullptr);
    QVERIFY(window.isVisible());
    QVERIFY(!appState().pairMode);
    QCOMPARE(split->List2->count(), 1);
    for (QWidget *unlocked : {static_cast<QWidget *>(window.ui()->CmbType), static_cast<QWidget *>(window.ui()->SSTab1),
                              static_cast<QWidget *>(split->ChDivFrom), static_cast<QWidget *>(split->CmdPair)})
        QVERIFY2(unlocked->isEnabled(), qPrintable(unlocked->objectName()));

    // Each opening is a fresh window on an empty paired list.
    split->CmdPair->click();
    QVERIFY(link->pairWindow());
    QCOMPARE(split->List2->count(), 0);
    QCOMPARE(link->pairWindow()->ui()->List1->count(), 0);
    script.answers = {QVariant::fromValue(Answer::Ok)};
    QVERIFY(link->pairWindow()->close());
    ui::Dialogs::setScript(nullptr);
}

// After a cutting job the main window is shown again beside the open
// pairing window. The two special windows are not open at once: the
// special-merge box cannot be ticked until the pairing window has closed,
// and the execute button only beeps, asking nothing first.
void TestPairWindowLink::specialMergeWaitsForThePairingWindow()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    ui::DialogScript script;
    ui::Dialogs::setScript(&script);
    appState() = AppState{};
    FVantorclip window;
    window.pages()->applyStartupDefaults();
    window.show();
    Ui::PageSplit *split = window.pages()->split()->ui();
    split->ChDivFrom->setChecked(true);
    split->CmdPair->click();
    QVERIFY(window.pairWindowLink()->pairWindow());
    window.show(); // as the cutting job leaves it
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.mediaList()->appendRow(test::mediaRow(dir.filePath(QStringLiteral("a.mp4")), 2, 64, 48));

    QTest::mouseClick(window.ui()->ChSpMerge, Qt::LeftButton);
    QVERIFY(!window.ui()->ChSpMerge->isChecked());
    QVERIFY(!appState().specialMergeMode);
    QVERIFY(!window.specialMerge()->mergeWindow());
    QCOMPARE(window.mediaList()->rowCount(), 1);
    window.ui()->CmdDo->setEnabled(true);
    script.answers = {QVariant::fromValue(Answer::Yes)}; // for a question that must not come
    script.shownMessages.clear();
    window.executeHandler()->runCmdDo();
    QCOMPARE(script.beeps, 1);
    QCOMPARE(script.shownMessages, QStringList());

    // Once the pairing window has closed the box works again.
    script.answers = {QVariant::fromValue(Answer::Ok)};
    QVERIFY(window.pairWindowLink()->pairWindow()->close());
    QTRY_VERIFY(window.pairWindowLink()->pairWindow() == nullptr);
    QVERIFY(window.ui()->ChSpMerge->isEnabled());
    ui::Dialogs::setScript(nullptr);
    appState() = AppState{};
}

QTEST_MAIN(TestPairWindowLink)
#include "test_pair_window_link.moc"
