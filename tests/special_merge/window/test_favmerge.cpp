/*
 * Tests the special-merge window by working its widgets in Qt Test. A fake main-window link
 * records what the window asks of the main window, and a scripted dialog layer hands back queued
 * answers while recording the messages, titles, filters and beeps it shows. Before each test, init
 * resets the fake, the script and the shared temp folder, then builds and loads a new window;
 * cleanup destroys the window and then removes the script. Each test clicks, types, picks combo
 * entries or emits editingFinished, then checks widget states, the options built from the controls
 * and the fake's records. Data-driven tests take their expected per-mode states from
 * vtr::modeSetup and the question texts.
 */
#include "job_runner/tool_check.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "special_merge/merge_options.h"
#include "special_merge/window/favmerge.h"
#include "special_merge/window/main_window_link.h"
#include "test_support.h"
#include "dialog_texts.h"
#include "ui_favmerge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace vtr;
using ui::Answer;

namespace {

// The main window as the special-merge window sees it.
class FakeSide : public MainWindowLink {
public:
    // Rows handed to the window as the main list. This stays empty unless a test fills it, so most
    // runs go through only their questions and the end.
    QList<MediaRow> rowList;
    // Given to the window as the output folder. chooseOutputFolder replaces it only when
    // pickedOutDir is non-empty.
    QString outDir = QStringLiteral("/out");
    QString pickedOutDir;
    // Ordered log of folder picks, low-space messages, opened folders, file-count texts and
    // returnToMain. Tests check it for presence, count and order.
    QStringList calls;
    // Every status-panel text and progress percent in arrival order, so tests can look at the
    // final value as well as values passed through.
    QStringList panels;
    QList<int> progress;
    // Starts true, so a false value after load shows that the window turned execution off.
    bool executeEnabled = true;
    bool subfolders = false;
    int cleared = 0;
    // The answer to every low-space question. The default is Cancel, which diskRefusalEndsTheRun
    // relies on.
    LowSpaceAnswer lowSpace = LowSpaceAnswer::Cancel;

    QList<MediaRow> rows() const override { return rowList; }
    int currentRow() const override { return 0; }
    bool batch() const override { return true; }
    QString outputFolder() const override { return outDir; }
    // Logs "CmdOut" even when the folder does not change, so questions can tell whether a folder
    // pick was asked for.
    void chooseOutputFolder() override
    {
        calls += QStringLiteral("CmdOut");
        if (!pickedOutDir.isEmpty())
            outDir = pickedOutDir;
    }
    void selectRow(int) override { }
    void setStatusCell(int, const QString &, const QString &) override { }
    void setStatusPanel(const QString &text) override { panels += text; }
    void setProgress(int percent) override { progress += percent; }
    bool stopRequested() const override { return false; }
    void selectClip(bool, int) override { }
    // Logs the message text so a test can count the low-space questions by a phrase they contain.
    LowSpaceAnswer askLowSpace(const QString &message) override
    {
        calls += message;
        return lowSpace;
    }
    void openFolder(const QString &folder) override { calls += QStringLiteral("open ") + folder; }
    void clearMediaList() override { ++cleared; }
    void setExecuteEnabled(bool enabled) override { executeEnabled = enabled; }
    std::function<void()> whilePicking; // the user's doing while the file dialog is up
    // Runs whilePicking before the dialog so a test can act while an add is in progress. The file
    // list comes from ui::Dialogs::openFiles, which the tests feed through the installed script.
    QStringList pickFiles(const QString &title, const QString &filter) override
    {
        if (whilePicking)
            whilePicking();
        return ui::Dialogs::openFiles(nullptr, title, filter, {});
    }
    void setFileCountPanel(const QString &text) override { calls += text; }
    void setMediaListEnabled(bool) override { }
    void setSubfolders(bool on) override { subfolders = on; }
    bool accelerate() const override { return false; }
    AccelOptions accelOptions() const override { return {}; }
    void returnToMain() override { calls += QStringLiteral("returnToMain"); }
};

} // namespace

// Each private slot is a test function. Qt Test runs init before and cleanup after every one of
// them, and a slot ending in _data supplies rows for the test of the same name.
class TestFAVMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadDefaults();
    void modeSetup_data();
    void modeSetup();
    void modeChangeResetsEverything();
    void adListAdds();
    void adListClear();
    void keyFilters();
    void validators_data();
    void validators();
    void insertPointBoxes();
    void outputSize();
    void bitRateBoxes();
    void positionFamily();
    void compressionAndOptions();
    void questions_data();
    void questions();
    void missingListsOpenTheDialog();
    void diskRefusalEndsTheRun();
    void elapsedCaption();
    void closing();
    void closingDuringAnAdd();

private:
    // Shortcut to the window's generated form, which holds the widgets the tests work with.
    Ui::FAVMerge *u() { return m_window->ui(); }
    // Imitates a user leaving a box: it sets the text and fires editingFinished, which triggers
    // the window's checks without any focus changes.
    void leave(QLineEdit *box, const QString &text);

    FakeSide m_side;
    QTemporaryDir m_temp; // the private temporary folder
    ui::DialogScript m_script;
    // Held by pointer so that init can build the window after the fake and the script are reset,
    // and cleanup can destroy it before the script is removed.
    std::unique_ptr<FAVMerge> m_window;
};

void TestFAVMerge::init()
{
    // A fresh fake for each test, so records, answers and folders from an earlier test cannot leak
    // in.
    m_side = FakeSide();
    m_script = {};
    // Installed before the window is built, so anything the window shows from load onwards goes
    // through the script.
    ui::Dialogs::setScript(&m_script);
    // Shared state that diskRefusalEndsTheRun changes. The stop flag and the temp folder are reset
    // so each test starts from the same point.
    appState().stopFlag = false;
    appState().tempDir = m_temp.path();
    m_window = std::make_unique<FAVMerge>(m_side);
    // A fixed screen size, so the screen-resolution entry in outputSize always resolves to
    // 1920×1080.
    m_window->setScreenSize(1920, 1080);
    m_window->load();
}

void TestFAVMerge::cleanup()
{
    // The window goes first, while the script is still installed.
    m_window.reset();
    ui::Dialogs::setScript(nullptr);
}

void TestFAVMerge::leave(QLineEdit *box, const QString &text)
{
    box->setText(text);
    Q_EMIT box->editingFinished();
}

void TestFAVMerge::loadDefaults()
{
    // Items 0 through 120, as the text check on the last item confirms.
    QCOMPARE(u()->CmbHeadL->count(), 121);
    QCOMPARE(u()->CmbHeadL->itemText(120), QStringLiteral("120"));
    QCOMPARE(u()->CmbOps->currentIndex(), 0);
    // The default size text ends in a space, and outputSize expects that same text back after a
    // refused size.
    QCOMPARE(u()->CmbSize->currentText(), QStringLiteral("640×480 "));
    QCOMPARE(u()->CmbOutConvType->currentText(), QStringLiteral("mp4"));
    QCOMPARE(u()->CmbComp->currentIndex(), 1);
    QVERIFY(u()->CmdDo->isHidden());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("音视频合并、特殊合并"));
    // At least one, since load may empty the list more than once.
    QVERIFY(m_side.cleared >= 1); // the media list is emptied when the window opens
    QVERIFY(!m_side.executeEnabled);
}

void TestFAVMerge::modeSetup_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("heads");
    QTest::addColumn<bool>("tails");
    QTest::addColumn<bool>("he");
    QTest::addColumn<bool>("position");
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("comp");
    QTest::addColumn<bool>("volume");
    QTest::addColumn<bool>("audioTypes");
    // Rows come from vtr::modeSetup itself, so this checks that the window applies the table, not
    // what the table holds.
    for (int m = 0; m < kMergeModeCount; ++m) {
        const ModeSetup s = vtr::modeSetup(static_cast<MergeMode>(m));
        QTest::addRow("mode %d", m) << m << s.headListEnabled << s.tailListEnabled << s.headsAndTails
                                    << s.positionBoxesEnabled << s.videoOptionsEnabled << s.compressIndex
                                    << s.volumeTicked << s.audioTypes;
    }
}

void TestFAVMerge::modeSetup()
{
    QFETCH(int, mode);
    QFETCH(bool, heads);
    QFETCH(bool, tails);
    QFETCH(bool, he);
    QFETCH(bool, position);
    QFETCH(bool, video);
    QFETCH(int, comp);
    QFETCH(bool, volume);
    QFETCH(bool, audioTypes);
    // From a mode far away, so the window must end in the mode's states whatever came before.
    u()->CmbOps->setCurrentIndex(mode == 10 ? 0 : 10);
    u()->CmbOps->setCurrentIndex(mode);
    QCOMPARE(u()->CmdAdds->isEnabled(), heads);
    QCOMPARE(u()->CmbHeads->isEnabled(), heads);
    QCOMPARE(u()->CmdAdds2->isEnabled(), tails);
    QCOMPARE(u()->ChHE->isChecked(), he);
    // The head-and-tail box only follows the mode and is never enabled for the user.
    QVERIFY(!u()->ChHE->isEnabled());
    QCOMPARE(u()->ChHead->isEnabled(), position);
    QVERIFY(!u()->ChHead->isChecked() && !u()->ChEnd->isChecked());
    QCOMPARE(u()->TPos0->isEnabled(), position);
    QCOMPARE(u()->ChPercent->isEnabled(), position);
    QCOMPARE(u()->TStep->isEnabled(), position);
    QCOMPARE(u()->ChSetBit->isEnabled(), video);
    QCOMPARE(u()->CmbComp->isEnabled(), video);
    QCOMPARE(u()->UpDown1->isEnabled(), video);
    QCOMPARE(u()->CmbComp->currentIndex(), comp);
    // The compression value box is in use only when a compression entry other than 0 is chosen.
    QCOMPARE(u()->TComp->isEnabled(), comp != 0);
    QCOMPARE(u()->ChAuVol2->isChecked(), volume);
    QCOMPARE(u()->TAudioVol2->text(), QStringLiteral("256"));
    QCOMPARE(u()->CmbConvAudio->isHidden(), !audioTypes);
    QCOMPARE(u()->CmbOutConvType->isHidden(), audioTypes);
    QCOMPARE(u()->CmbHeadL->isEnabled(), he); // the limits only with a position box
    QVERIFY(!u()->CmdClear1->isEnabled() && !u()->CmdClear2->isEnabled());
}

void TestFAVMerge::modeChangeResetsEverything()
{
    // One queued file list answers the open-files dialog that CmdAdds shows.
    m_script.answers << QVariant::fromValue(QStringList{"/clips/a.mp4"});
    u()->CmdAdds->click();
    u()->ChSetBit->setChecked(true);
    u()->ChHead->setChecked(true);
    u()->UpDown1->setValue(7);
    // Taken just before the switch, so the check below shows that one mode change empties the main
    // list exactly once.
    const int clearedBefore = m_side.cleared;
    // Mode 2 must undo every choice made above: the head list, its clear button, the option ticks
    // and the quality box.
    u()->CmbOps->setCurrentIndex(2);
    QCOMPARE(m_side.cleared, clearedBefore + 1);
    QCOMPARE(u()->CmbHeads->count(), 0);
    QVERIFY(!u()->CmdClear1->isEnabled());
    QCOMPARE(u()->CmdClear1->text(), QStringLiteral("清空1")); // the caption stays
    QVERIFY(!u()->ChSetBit->isChecked() && !u()->ChHead->isChecked());
    QCOMPARE(u()->TQ->text(), QStringLiteral("0"));
    QVERIFY(!u()->TBits->isEnabled());
    QVERIFY(u()->TPos0->isEnabled()); // the insert point is unlocked again
}

void TestFAVMerge::adListAdds()
{
    // One file: added with its full path, no message.
    m_script.answers << QVariant::fromValue(QStringList{"/clips/a.mp4"});
    u()->CmdAdds->click();
    QCOMPARE(u()->CmbHeads->count(), 1);
    QCOMPARE(u()->CmbHeads->currentText(), QStringLiteral("/clips/a.mp4"));
    QCOMPARE(u()->CmdClear1->text(), QStringLiteral("清空1"));
    QVERIFY(u()->CmdClear1->isEnabled());
    QVERIFY(m_script.shownMessages.isEmpty());
    // The file dialog was shown under the ad-list title.
    QCOMPARE(m_script.shownTitles.last(), kAdListTitle);

    // Three files: appended in order, counted, one message; the first stays selected.
    m_script.answers << QVariant::fromValue(QStringList{"/clips/b.mp4", "/clips/c.mp4", "/clips/d.mp4"});
    u()->CmdAdds->click();
    QCOMPARE(u()->CmbHeads->count(), 4);
    QCOMPARE(u()->CmbHeads->itemText(3), QStringLiteral("/clips/d.mp4"));
    QCOMPARE(u()->CmbHeads->currentIndex(), 0);
    QCOMPARE(m_script.shownMessages, QStringList{test::kFilesAdded});
    // The panel counts files as they are added, so the last of three reads 3/3.
    QVERIFY(m_side.panels.contains(QStringLiteral("状态：文件添加中...3/3")));
    // Progress reaches 100 during the add and is set back to 0 afterwards.
    QVERIFY(m_side.progress.contains(100));
    QCOMPARE(m_side.progress.last(), 0);
    // The clear caption carries the list size, now 1 + 3 = 4.
    QCOMPARE(u()->CmdClear1->text(), QStringLiteral("清空4"));

    // A cancelled dialog adds nothing; the run button is enabled all the same.
    u()->CmdAdds->click();
    QCOMPARE(u()->CmbHeads->count(), 4);
    QVERIFY(u()->CmdDo->isEnabled());
    QVERIFY(!u()->CmdAdds2->isEnabled()); // no tail list outside the head-and-tail modes
}

void TestFAVMerge::adListClear()
{
    m_script.answers << QVariant::fromValue(QStringList{"/clips/a.mp4", "/clips/b.mp4"});
    u()->CmdAdds->click();
    // Answering No to the clear question keeps both files.
    m_script.answers << QVariant::fromValue(Answer::No);
    u()->CmdClear1->click();
    QCOMPARE(u()->CmbHeads->count(), 2);
    QCOMPARE(m_script.shownMessages.last(), QStringLiteral("清空片头列表？"));
    m_script.answers << QVariant::fromValue(Answer::Yes);
    u()->CmdClear1->click();
    QCOMPARE(u()->CmbHeads->count(), 0);
    QVERIFY(!u()->CmdClear1->isEnabled());
    // Once the list is emptied the caption keeps its last count and the button is disabled.
    QCOMPARE(u()->CmdClear1->text(), QStringLiteral("清空2"));
    // The audio modes offer only audio patterns.
    u()->CmbOps->setCurrentIndex(8);
    // No answer is queued. The click is made only so the script records the title and filter that
    // were shown.
    u()->CmdAdds->click();
    QVERIFY(m_script.shownTitles.size() >= 2);
    // The filter is also checked directly through the free function for the current mode.
    QCOMPARE(adListFilter(m_window->mode()), QStringLiteral("常见音频|*.mp3;*.mp2;*.m4a;*.wma;*.wav;*.aac"));
    // The dialogs list raw AAC sound, and MKV and MOV ads and tails.
    QVERIFY2(m_script.shownFilters.last().contains(QStringLiteral(";*.wav;*.aac")),
             qPrintable(m_script.shownFilters.last()));
    // RandomHeadTail enables the tail list, and both its head and tail dialogs must offer the MKV
    // and MOV patterns.
    u()->CmbOps->setCurrentIndex(static_cast<int>(MergeMode::RandomHeadTail));
    QCOMPARE(m_window->mode(), MergeMode::RandomHeadTail);
    u()->CmdAdds->click();
    QVERIFY2(m_script.shownFilters.last().contains(QStringLiteral(";*.wmv;*.mkv;*.mov")),
             qPrintable(m_script.shownFilters.last()));
    QVERIFY(u()->CmdAdds2->isEnabled());
    u()->CmdAdds2->click();
    QVERIFY2(m_script.shownFilters.last().contains(QStringLiteral(";*.wmv;*.mkv;*.mov")),
             qPrintable(m_script.shownFilters.last()));
}

void TestFAVMerge::keyFilters()
{
    // Ticked so that TBits is enabled and takes keys.
    u()->ChSetBit->setChecked(true);
    u()->TBits->clear();
    // The letter is dropped and only the digits stay, with one beep for the refused key.
    QTest::keyClicks(u()->TBits, "12a3");
    QCOMPARE(u()->TBits->text(), QStringLiteral("123"));
    QCOMPARE(m_script.beeps, 1);
    // Backspace is let through by the key filter.
    QTest::keyClick(u()->TBits, Qt::Key_Backspace);
    QCOMPARE(u()->TBits->text(), QStringLiteral("12"));
    u()->ChSize->setChecked(true);
    u()->CmbSize->lineEdit()->clear();
    // The multiplication sign is allowed in a size, but a plain x is refused with a second beep.
    QTest::keyClicks(u()->CmbSize->lineEdit(), QStringLiteral("800×600x"));
    QCOMPARE(u()->CmbSize->currentText(), QStringLiteral("800×600"));
    QCOMPARE(m_script.beeps, 2);
}

void TestFAVMerge::validators_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Each row gives a box by object name, the text left in it, and the text it must show after
    // the window's check. Refused input is replaced, as 9000 becomes 419 and 4000 becomes 44100.
    QTest::newRow("bits empty") << "TBits"
                                << ""
                                << "419";
    QTest::newRow("bits 9000") << "TBits"
                               << "9000"
                               << "419";
    QTest::newRow("bits 2000") << "TBits"
                               << "2000"
                               << "2000";
    QTest::newRow("sample rate 4000") << "TAuBitrate"
                                      << "4000"
                                      << "44100";
    QTest::newRow("sample rate 176400") << "TAuBitrate"
                                        << "176400"
                                        << "176400";
    QTest::newRow("audio kbps 128") << "TAudioFPS"
                                    << "128"
                                    << "128";
    QTest::newRow("volume 0") << "TAudioVol2"
                              << "0"
                              << "0";
    QTest::newRow("step 500") << "TStep"
                              << "500"
                              << "120";
    QTest::newRow("limit 20000") << "TPos1"
                                 << "20000"
                                 << "0";
}

void TestFAVMerge::validators()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Ticked so the boxes under test are in use and their values reach the options.
    for (QCheckBox *c : {u()->ChSetBit, u()->ChAuBitRate, u()->ChAuFPSBit, u()->ChAuVol2})
        c->setChecked(true);
    // uic gives each widget its member name as the object name, so the row's box name finds it.
    QLineEdit *edit = m_window->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    leave(edit, typed);
    QCOMPARE(edit->text(), shown);
    // Only three of the boxes are checked against option fields, each against the shown value as
    // an integer.
    const SpecialMergeOptions o = m_window->optionsFromControls();
    if (box == QLatin1String("TBits"))
        QCOMPARE(o.setVideoKbps, shown.toInt());
    if (box == QLatin1String("TAudioFPS"))
        QCOMPARE(o.encode.audio.kbps, shown.toInt());
    if (box == QLatin1String("TAudioVol2"))
        QCOMPARE(o.encode.audio.volume, shown.toInt());
}

void TestFAVMerge::insertPointBoxes()
{
    // The start and limit stay ordered: a start above the limit raises the limit, and a limit
    // below the start lowers the start.
    leave(u()->TPos0, "5");
    leave(u()->TPos1, "10");
    QCOMPARE(u()->TPos0->text(), QStringLiteral("5"));
    QVERIFY(u()->TStep->isEnabled());
    leave(u()->TPos0, "30");
    QCOMPARE(u()->TPos1->text(), QStringLiteral("30")); // the start raises the limit
    leave(u()->TPos1, "3");
    QCOMPARE(u()->TPos0->text(), QStringLiteral("3")); // the limit lowers the start
    // A limit of 0 turns off stepping, so the step box and its spin box are disabled.
    leave(u()->TPos1, "0");
    QVERIFY(!u()->TStep->isEnabled() && !u()->UpDStep->isEnabled());
    // Ticking percent puts 20 in the limit and keeps stepping off.
    u()->ChPercent->setChecked(true);
    QCOMPARE(u()->TPos1->text(), QStringLiteral("20"));
    QVERIFY(!u()->TStep->isEnabled());
    // 99 is refused and the limit falls back to 0, while 98 is kept and percent reaches the
    // options.
    leave(u()->TPos1, "99");
    QCOMPARE(u()->TPos1->text(), QStringLiteral("0"));
    leave(u()->TPos1, "98");
    QCOMPARE(u()->TPos1->text(), QStringLiteral("98"));
    QVERIFY(m_window->optionsFromControls().insert.percent);
}

void TestFAVMerge::outputSize()
{
    u()->ChSize->setChecked(true);
    QVERIFY(u()->CmbSize->isEnabled());
    const auto leaveSize = [this](const QString &text) {
        u()->CmbSize->setEditText(text);
        Q_EMIT u()->CmbSize->lineEdit()->editingFinished();
        return u()->CmbSize->currentText();
    };
    // Odd sizes are raised to the next even number: 801×601 becomes 802×602, and that is also what
    // the options carry.
    QCOMPARE(leaveSize("801×601"), QStringLiteral("802×602"));
    QCOMPARE(m_window->optionsFromControls().encode.outSize, QStringLiteral("802×602"));
    // This size is refused with a beep, and the box falls back to the default entry.
    QCOMPARE(leaveSize("72×104"), QStringLiteral("640×480 "));
    QCOMPARE(m_script.beeps, 1);
    // The screen-resolution entry resolves to the size set in init.
    QCOMPARE(leaveSize("当前屏幕分辨率"), QStringLiteral("1920×1080"));
    // With the size box unticked, no output size reaches the options.
    u()->ChSize->setChecked(false);
    QVERIFY(m_window->optionsFromControls().encode.outSize.isEmpty());
}

void TestFAVMerge::bitRateBoxes()
{
    // Ticking the box fills in 64, and unticking it sends 0 as the audio rate.
    u()->ChAuFPSBit->setChecked(true);
    QCOMPARE(u()->TAudioFPS->text(), QStringLiteral("64"));
    QCOMPARE(m_window->optionsFromControls().encode.audio.kbps, 64);
    u()->ChAuFPSBit->setChecked(false);
    QCOMPARE(m_window->optionsFromControls().encode.audio.kbps, 0);
    // Keeping the bit rate unticks and disables the set-bit box, so no video rate is sent.
    u()->ChSetBit->setChecked(true);
    u()->ChKeepBit->setChecked(true);
    QVERIFY(!u()->ChSetBit->isChecked() && !u()->ChSetBit->isEnabled());
    QCOMPARE(m_window->optionsFromControls().setVideoKbps, 0);
    u()->ChKeepBit->setChecked(false);
    // With keep off, setting the bit rate again leaves keep unticked and sends the default of
    // 1530.
    u()->ChSetBit->setChecked(true);
    QVERIFY(!u()->ChKeepBit->isChecked());
    QCOMPARE(m_window->optionsFromControls().setVideoKbps, 1530);
    // The subfolder tick is passed straight on to the main window.
    u()->ChSub->setChecked(true);
    QVERIFY(m_side.subfolders);
}

void TestFAVMerge::positionFamily()
{
    // End and head are mutually exclusive. Either one locks the insert-point boxes and enables the
    // limit combos.
    u()->ChEnd->setChecked(true);
    QVERIFY(!u()->TPos0->isEnabled() && !u()->ChPercent->isEnabled());
    QVERIFY(u()->CmbHeadL->isEnabled() && u()->CmbEndL->isEnabled());
    u()->ChHead->setChecked(true);
    QVERIFY(!u()->ChEnd->isChecked());
    QVERIFY(!u()->TPos0->isEnabled());
    QVERIFY(u()->CmbHeadL->isEnabled());
    // The chosen combo index is sent as the head limit.
    u()->CmbHeadL->setCurrentIndex(15);
    QCOMPARE(m_window->optionsFromControls().headLimit, 15);
    // Unticking both unlocks the insert point, disables the head limit and sets it back to 0.
    u()->ChHead->setChecked(false);
    QVERIFY(u()->TPos0->isEnabled() && u()->ChPercent->isEnabled() && u()->TStep->isEnabled());
    QVERIFY(!u()->CmbHeadL->isEnabled());
    QCOMPARE(u()->CmbHeadL->currentIndex(), 0);
}

void TestFAVMerge::compressionAndOptions()
{
    // Entry 0 disables the compression value boxes and sends a single space as the arguments.
    u()->CmbComp->setCurrentIndex(0);
    QVERIFY(!u()->TComp->isEnabled() && !u()->UpDComp->isEnabled());
    QCOMPARE(m_window->optionsFromControls().encode.compressArgs, QStringLiteral(" "));
    u()->CmbComp->setCurrentIndex(3);
    // The spin box writes its value into TComp, and the arguments are built from the combo entry
    // together with that value.
    u()->UpDComp->setValue(5);
    QCOMPARE(u()->TComp->text(), QStringLiteral("5"));
    QVERIFY(m_window->optionsFromControls().encode.compressArgs.contains(QStringLiteral("-preset slower -crf:v 25")));
    u()->UpDown1->setValue(4);
    QCOMPARE(m_window->optionsFromControls().encode.quality, 4);
    // Mode 9 shows the audio type combo, where entry 2 gives wav. The volume keeps its default of
    // 256.
    u()->CmbOps->setCurrentIndex(9);
    u()->CmbConvAudio->setCurrentIndex(2);
    QCOMPARE(m_window->optionsFromControls().encode.outExt, QStringLiteral("wav"));
    QCOMPARE(m_window->optionsFromControls().encode.audio.volume, 256);
}

void TestFAVMerge::questions_data()
{
    // Columns: the mode, the answers queued for the run, the messages expected in order, and
    // whether the output folder must be picked.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariantList>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("pickedFolder");
    const QString done = test::kMergeFinishedQuestion;
    const QString random = questionText(MergeQuestion::RandomClip);
    const QString replace = questionText(MergeQuestion::ReplaceSound);
    const QString folder = questionText(MergeQuestion::SameNameFolder);
    const QVariant no = QVariant::fromValue(Answer::No);
    // These modes ask only the finishing question.
    for (int m : {0, 3, 5})
        QTest::addRow("mode %d", m) << m << QVariantList{no} << QStringList{done} << false;
    QTest::newRow("mode 6") << 6 << QVariantList{no, no, no} << QStringList{random, replace, done} << false;
    // In mode 7, answering Cancel to the same-name folder question leads to an output folder pick,
    // while Yes does not.
    QTest::newRow("mode 7 yes") << 7 << QVariantList{QVariant::fromValue(Answer::Yes), no} << QStringList{folder, done}
                                << false;
    QTest::newRow("mode 7 cancel") << 7 << QVariantList{QVariant::fromValue(Answer::Cancel), no}
                                   << QStringList{folder, done} << true;
    // These modes ask the random-clip question and then the finishing question.
    for (int m : {8, 9, 10})
        QTest::addRow("mode %d", m) << m << QVariantList{no, no} << QStringList{random, done} << false;
}

void TestFAVMerge::questions()
{
    QFETCH(int, mode);
    QFETCH(QVariantList, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, pickedFolder);
    u()->CmbOps->setCurrentIndex(mode);
    // Mode 7 runs without an ad list. Every other mode needs a head list, and a tail list too when
    // head-and-tail is ticked, or the run stops at the missing-list message.
    if (mode != 7) {
        m_script.answers << QVariant::fromValue(QStringList{"/clips/a.mp4"});
        u()->CmdAdds->click();
        if (u()->ChHE->isChecked()) {
            m_script.answers << QVariant::fromValue(QStringList{"/clips/b.mp4"});
            u()->CmdAdds2->click();
        }
    }
    // Messages from the adds are dropped, so only the run's questions are compared.
    m_script.shownMessages.clear();
    // Replaces the queue so the run consumes exactly the row's answers.
    m_script.answers = answers;
    m_window->runMergeJob(); // no rows: only the questions and the end
    QCOMPARE(m_script.shownMessages, asked);
    QCOMPARE(m_side.calls.contains(QStringLiteral("CmdOut")), pickedFolder);
    QVERIFY(u()->Frame1->isEnabled() && u()->CmdDo->isEnabled()); // unlocked again
    QCOMPARE(m_side.panels.last(), QStringLiteral("状态：媒体合并完毕！"));
}

void TestFAVMerge::missingListsOpenTheDialog()
{
    // Mode 0 with an empty head list shows the message and then opens the add dialog. No answer is
    // queued, so nothing is added.
    m_window->runMergeJob();
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("请先加载片头文件列表！")});
    QCOMPARE(m_script.shownTitles, QStringList{kAdListTitle}); // CmdAdds was pressed
    // Mode 4 needs a tail list as well. With only the head list filled, the tail message comes
    // next.
    u()->CmbOps->setCurrentIndex(4);
    m_script.answers << QVariant::fromValue(QStringList{"/clips/a.mp4"});
    u()->CmdAdds->click();
    m_script.shownMessages.clear();
    m_window->runMergeJob();
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("请先加载片尾文件列表！")});
}

void TestFAVMerge::diskRefusalEndsTheRun()
{
    // Two audio rows on a nearly full volume: Cancel after the first row ends the run.
    QTemporaryDir dir;
    // Points the work, drive and temp folders into a scratch folder and prepares the tools in the
    // work folder, so a real merge can run.
    AppState &app = appState();
    app.workDir = dir.filePath("work");
    app.tempDrive = dir.path();
    app.tempDir = dir.filePath("tmp");
    QVERIFY(QDir().mkpath(app.workDir));
    refreshToolCopies(test::appDir(), app.workDir);
    // Half-second audio-only clips keep the merge short. makeClip returns an empty path on
    // failure.
    test::ClipSpec s;
    s.video = false;
    s.seconds = 0.5;
    MediaRow a;
    a.folder = dir.path();
    a.name = "one";
    a.extension = "mp3";
    MediaRow b = a;
    b.name = "two";
    QVERIFY(!test::makeClip(dir.path(), "one.mp3", s).isEmpty());
    QVERIFY(!test::makeClip(dir.path(), "two.mp3", s).isEmpty());
    const QString ad = test::makeClip(dir.path(), "ad.mp3", s);
    m_side.rowList = {a, b};
    m_side.outDir = dir.filePath("out");
    QVERIFY(QDir().mkpath(m_side.outDir));
    u()->CmbOps->setCurrentIndex(8);
    m_script.answers << QVariant::fromValue(QStringList{ad});
    u()->CmdAdds->click();
    // Ticking end places the ad at the end.
    u()->ChEnd->setChecked(true);
    // Reports 10 MiB (10485760 bytes) free for any folder, which brings up the low-space question.
    // The fake answers Cancel.
    m_window->setFreeSpaceProbe([](const QString &) { return std::optional<qint64>(10LL * 1024 * 1024); });

    // Without a private temporary folder nothing runs.
    app.tempDir.clear();
    m_script.shownMessages.clear();
    m_window->runMergeJob();
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("没有可用的临时目录，不能合并！")});
    QVERIFY(!QFileInfo::exists(m_side.outDir + "/one.mp3"));
    app.tempDir = dir.filePath("tmp");

    // Mode 8 asks the random-clip and finishing questions, and both get No.
    m_script.answers = {QVariant::fromValue(Answer::No), QVariant::fromValue(Answer::No)};
    m_script.shownMessages.clear();
    m_window->runMergeJob();
    // The first row is merged, then the low-space Cancel stops the run, so the second file is
    // never written.
    QCOMPARE(m_window->lastResult().merged, 1);
    QVERIFY(m_window->lastResult().cancelled);
    QVERIFY(m_side.calls.filter(QStringLiteral("空间严重不足")).size() == 1);
    QCOMPARE(m_script.shownMessages.last(), test::kMergeFinishedQuestion);
    QVERIFY(QFileInfo::exists(m_side.outDir + "/one.mp3"));
    QVERIFY(!QFileInfo::exists(m_side.outDir + "/two.mp3"));
}

void TestFAVMerge::elapsedCaption()
{
    const QDateTime start(QDate(2026, 1, 1), QTime(10, 0, 0));
    // 65 seconds shows as 0:01:05. Hours do not wrap at 24, so 25 hours shows as 25:00:00.
    QCOMPARE(FAVMerge::elapsedCaption(start, start.addSecs(65)), QStringLiteral("共耗时：0:01:05"));
    QCOMPARE(FAVMerge::elapsedCaption(start, start.addSecs(25 * 3600)), QStringLiteral("共耗时：25:00:00"));
}

void TestFAVMerge::closing()
{
    m_window->show();
    m_script.answers << QVariant::fromValue(Answer::No);
    // With No, the close is refused, the window stays visible and the main window is not called.
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_side.calls.contains(QStringLiteral("returnToMain")));
    // With Yes, the close goes through and control returns to the main window. Both attempts asked
    // the same question.
    m_script.answers << QVariant::fromValue(Answer::Yes);
    QVERIFY(m_window->close());
    QCOMPARE(m_script.shownMessages, QStringList({test::kBackToMainQuestion, test::kBackToMainQuestion}));
    QVERIFY(m_side.calls.contains(QStringLiteral("returnToMain")));
}

// Closing while files are added to the ad list: "返回主界面？" alone; the
// add ends first (no message of its own), then the window hands back.
void TestFAVMerge::closingDuringAnAdd()
{
    m_window->show();
    bool openDuringTheAdd = false;
    // The close is tried inside pickFiles, before the dialog returns. It is expected to fail while
    // the window stays visible, yet it takes the queued Yes.
    m_side.whilePicking = [&] { openDuringTheAdd = !m_window->close() && m_window->isVisible(); };
    // The order matters: Yes answers the close question asked first, and the file list answers the
    // dialog after it.
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(QStringList{"/a/1.mp4", "/a/2.mp4"})};
    u()->CmdAdds->click();
    QVERIFY(openDuringTheAdd);
    QCOMPARE(m_script.shownMessages, QStringList{test::kBackToMainQuestion});
    // Once the add ends, the deferred close hides the window.
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_side.calls.count(QStringLiteral("returnToMain")), 1);
    QCOMPARE(m_side.calls.last(), QStringLiteral("returnToMain")); // after the add's last word to the main window
}

// Creates the application object and runs every test slot. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestFAVMerge)
#include "test_favmerge.moc"
