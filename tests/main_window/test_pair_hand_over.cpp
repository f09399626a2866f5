// The main window's side of the pairing window: "配对入列表" locks the job
// controls, sets PairMode, empties the paired list, opens the pairing window
// and hides itself; pairs written by the pairing window keep their paths
// apart from the shown text; changes of the paired list drive the pairing
// window's run button; closing it gives everything back but the list.
#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "main_window/page_split.h"
#include "main_window/pair_hand_over.h"
#include "pairing/ui/fpair.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "test_support.h"

#include "ui_fpair.h"
#include "ui_fvantorclip.h"
#include "ui_page_split.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vtr;
using ui::Answer;

class TestPairHandOver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openAndClose();
};

void TestPairHandOver::openAndClose()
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
    split->List2->addItem(QStringLiteral("C:\\Test\\Test.mp4\tC:\\字幕\\Test.srt"));
    PairHandOver *handOver = window.pairHandOver();
    QVERIFY(handOver);

    split->CmdPair->click();
    FPair *pair = handOver->pairWindow();
    QVERIFY(pair && pair->isVisible());
    QVERIFY(!window.isVisible());
    QVERIFY(appState().pairMode);
    QCOMPARE(split->List2->count(), 0);
    for (QWidget *locked : {static_cast<QWidget *>(window.ui()->CmbType), static_cast<QWidget *>(window.ui()->SSTab1),
                            static_cast<QWidget *>(split->ChDivFrom), static_cast<QWidget *>(split->CmdPair),
                            static_cast<QWidget *>(split->CmdSrc)})
        QVERIFY2(!locked->isEnabled(), qPrintable(locked->objectName()));
    QVERIFY(!pair->ui()->CmdDo->isEnabled());

    // A path with a TAB stays whole; the list shows media, TAB, subtitle.
    const PairEntry entry{QStringLiteral("/v/a\tb.mp4"), QStringLiteral("/s/a\tb.srt")};
    handOver->appendPair(entry);
    QCOMPARE(handOver->pairs(), QList<PairEntry>{entry});
    QCOMPARE(split->List2->item(0)->text(), entry.text());
    QVERIFY(pair->ui()->CmdDo->isEnabled());
    // Emptied by any hand: the run button follows.
    split->List2->clear();
    QVERIFY(!pair->ui()->CmdDo->isEnabled());
    handOver->appendPair(entry);

    script.answers = {QVariant::fromValue(Answer::Cancel), QVariant::fromValue(Answer::Ok)};
    QVERIFY(!pair->close());
    QVERIFY(appState().pairMode);
    QVERIFY(pair->close());
    QTRY_VERIFY(handOver->pairWindow() == nullptr);
    QVERIFY(window.isVisible());
    QVERIFY(!appState().pairMode);
    QCOMPARE(split->List2->count(), 1);
    for (QWidget *unlocked : {static_cast<QWidget *>(window.ui()->CmbType), static_cast<QWidget *>(window.ui()->SSTab1),
                              static_cast<QWidget *>(split->ChDivFrom), static_cast<QWidget *>(split->CmdPair)})
        QVERIFY2(unlocked->isEnabled(), qPrintable(unlocked->objectName()));
    QVERIFY(!split->CmdSrc->isEnabled()); // off before, off after

    // Each opening is a fresh window on an empty paired list.
    split->CmdPair->click();
    QVERIFY(handOver->pairWindow() && handOver->pairWindow() != nullptr);
    QCOMPARE(split->List2->count(), 0);
    QCOMPARE(handOver->pairWindow()->ui()->List1->count(), 0);
    script.answers = {QVariant::fromValue(Answer::Ok)};
    QVERIFY(handOver->pairWindow()->close());
    ui::Dialogs::setScript(nullptr);
}

QTEST_MAIN(TestPairHandOver)
#include "test_pair_hand_over.moc"
