// The main window's own boxes are guarded: each box of the option pages and
// the crop row refuses the keys of its kind and corrects its value on leaving,
// reading the real ticks of the window (percent, per second, span in percent),
// and the span tick's direct check reaches its boxes.
#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"
#include "ui_page_watermark.h"

#include "main_window/fvantorclip.h"
#include "main_window/job_controls.h"
#include "main_window/input_boxes.h"
#include "main_window/option_pages.h"
#include "main_window/page_crop_trim.h"
#include "main_window/page_merge.h"
#include "main_window/page_split.h"
#include "main_window/page_watermark.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>

using namespace vtr;

namespace {

using BoxOf = QWidget *(*)(const FVantorclip &);
using TickOf = QAbstractButton *(*)(const FVantorclip &);

// Each accessor reaches a ui table through the given window, so a static case can name its box
// while init starts a new window for every row.
const Ui::FVantorclip &mainUi(const FVantorclip &w)
{
    return *w.ui();
}
const Ui::PageSplit &split(const FVantorclip &w)
{
    return *w.pages()->split()->ui();
}
const Ui::PageMerge &merge(const FVantorclip &w)
{
    return *w.pages()->merge()->ui();
}
const Ui::PageCropTrim &crop(const FVantorclip &w)
{
    return *w.pages()->cropTrim()->ui();
}
const Ui::PageWatermark &mark(const FVantorclip &w)
{
    return *w.pages()->watermark()->ui();
}

// One box of the window: a text out of range, what leaving makes of it, and
// whether a letter key is refused.
struct BoxCase {
    // Row name for the data table, printed by QTest when the row fails.
    const char *name;
    // Looked up again in each row's window, never kept across rows.
    BoxOf box;
    TickOf tick; // set before typing, or none
    // State the tick is set to before typing; ignored when tick is null.
    bool ticked;
    // Put in the box both before the letter key and again before leaving, so a q taken by an
    // unfiltered box never reaches the check.
    const char *typed;
    // The text leaving must produce from typed.
    const char *expected;
    // True where the letter q is refused with one beep; false where it is taken.
    bool filtered;
};

// Every guarded box of the window, some twice: with and without the tick
// its check reads.
const BoxCase kBoxCases[] = {
    {"CmbSegLength", [](const FVantorclip &w) -> QWidget * { return split(w).CmbSegLength; }, nullptr, false, "4", "5",
     true},
    {"TDivNum", [](const FVantorclip &w) -> QWidget * { return split(w).TDivNum; }, nullptr, false, "10801", "2", true},
    {"TDivNum in percent", [](const FVantorclip &w) -> QWidget * { return split(w).TDivNum; },
     [](const FVantorclip &w) -> QAbstractButton * { return split(w).ChPercent; }, true, "60", "50", true},
    {"CmbSize", [](const FVantorclip &w) -> QWidget * { return split(w).CmbSize; }, nullptr, false, "50x5000",
     "100x1920", true},
    {"CmbVSize", [](const FVantorclip &w) -> QWidget * { return merge(w).CmbVSize; }, nullptr, false, "159x119",
     "160x120", false},
    {"TMergeName", [](const FVantorclip &w) -> QWidget * { return merge(w).TMergeName; }, nullptr, false, " a-b:c? ",
     "abc", false},
    {"TReCut0", [](const FVantorclip &w) -> QWidget * { return crop(w).TReCut0; }, nullptr, false, "120001", "3000",
     true},
    {"TReCut1", [](const FVantorclip &w) -> QWidget * { return crop(w).TReCut1; }, nullptr, false, "120001", "3000",
     true},
    {"TReCut2", [](const FVantorclip &w) -> QWidget * { return crop(w).TReCut2; }, nullptr, false, "10800001", "3000",
     true},
    {"TReCut3", [](const FVantorclip &w) -> QWidget * { return crop(w).TReCut3; }, nullptr, false, "999", "1000", true},
    {"TFrames per video", [](const FVantorclip &w) -> QWidget * { return crop(w).TFrames; },
     [](const FVantorclip &w) -> QAbstractButton * { return crop(w).ChDrawPer; }, false, "600", "10", true},
    {"TFrames per second", [](const FVantorclip &w) -> QWidget * { return crop(w).TFrames; },
     [](const FVantorclip &w) -> QAbstractButton * { return crop(w).ChDrawPer; }, true, "600", "30", true},
    {"TCutSize0", [](const FVantorclip &w) -> QWidget * { return mainUi(w).TCutSize0; }, nullptr, false, "900", "400",
     true},
    {"TCutSize1", [](const FVantorclip &w) -> QWidget * { return mainUi(w).TCutSize1; }, nullptr, false, "900", "400",
     true},
    {"TCutSize2", [](const FVantorclip &w) -> QWidget * { return mainUi(w).TCutSize2; }, nullptr, false, "900", "400",
     true},
    {"TCutSize3 in percent", [](const FVantorclip &w) -> QWidget * { return mainUi(w).TCutSize3; },
     [](const FVantorclip &w) -> QAbstractButton * { return mainUi(w).ChPercentCut; }, true, "300", "25", true},
    {"TSY0", [](const FVantorclip &w) -> QWidget * { return mark(w).TSY0; }, nullptr, false, "99.5", "95", true},
    {"TSY1", [](const FVantorclip &w) -> QWidget * { return mark(w).TSY1; }, nullptr, false, "99.5", "95", true},
    {"TSY2", [](const FVantorclip &w) -> QWidget * { return mark(w).TSY2; }, nullptr, false, "4", "5", true},
    {"TSY3", [](const FVantorclip &w) -> QWidget * { return mark(w).TSY3; }, nullptr, false, "4", "5", true},
    {"TSY4", [](const FVantorclip &w) -> QWidget * { return mark(w).TSY4; }, nullptr, false, "99.5", "95", true},
    {"TSY5", [](const FVantorclip &w) -> QWidget * { return mark(w).TSY5; }, nullptr, false, "99.5", "95", true},
    {"TSY6", [](const FVantorclip &w) -> QWidget * { return mark(w).TSY6; }, nullptr, false, "4", "5", true},
    {"TSY7", [](const FVantorclip &w) -> QWidget * { return mark(w).TSY7; }, nullptr, false, "4", "5", true},
    {"TSYPos1 in seconds", [](const FVantorclip &w) -> QWidget * { return mark(w).TSYPos1; },
     [](const FVantorclip &w) -> QAbstractButton * { return mark(w).ChPercent2; }, false, "20000", "10800", true},
    {"TSYPos0 in percent", [](const FVantorclip &w) -> QWidget * { return mark(w).TSYPos0; },
     [](const FVantorclip &w) -> QAbstractButton * { return mark(w).ChPercent2; }, true, "150", "100", true},
    {"TAngle", [](const FVantorclip &w) -> QWidget * { return mark(w).TAngle; }, nullptr, false, "-200", "0", true},
    {"TSYTxt", [](const FVantorclip &w) -> QWidget * { return mark(w).TSYTxt; }, nullptr, false, "  ",
     "文字水印1\n文字水印2", false},
};

// Anything that is neither a combo box nor a plain text edit must be a line edit.
QString textOf(const QWidget *box)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(box))
        return combo->currentText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(box))
        return plain->toPlainText();
    return qobject_cast<const QLineEdit *>(box)->text();
}

// On a combo box the edit text is set, not the index, so text matching no entry reaches the check
// as it stands.
void setTextOf(QWidget *box, const QString &text)
{
    if (auto *combo = qobject_cast<QComboBox *>(box))
        combo->setEditText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->setPlainText(text);
    else
        qobject_cast<QLineEdit *>(box)->setText(text);
}

// A focus-out sent straight to the box, so no window needs to be shown or active; the Tab reason
// counts as a real leave.
void leaveBox(QWidget *box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
}

} // namespace

class TestInputBoxes : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    // A directory that could not be made would break every row, so it is checked once up front.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // A new window for every row, so ticks and beeps of one case never reach the next.
    void init() { startWindow(m_dir.path(), true); }
    void cleanup() { QVERIFY(endWindow()); }

    void everyBoxIsGuarded_data();
    void everyBoxIsGuarded();
    void everyBoxIsListedOnce();
    void spanTickChecksTheStart();

private:
    const Ui::PageWatermark &watermark() const { return mark(*m_window); }
    QTemporaryDir m_dir;
};

// Each row carries only its index into kBoxCases and is named after the case.
void TestInputBoxes::everyBoxIsGuarded_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kBoxCases)); ++i)
        QTest::newRow(kBoxCases[i].name) << i;
}

void TestInputBoxes::everyBoxIsGuarded()
{
    QFETCH(int, index);
    const BoxCase &c = kBoxCases[index];
    QWidget *box = c.box(*m_window);
    // Every page and box usable, so that a key the filter lets through is typed.
    QTabWidget *tabs = m_window->ui()->SSTab1;
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabEnabled(i, true);
    // Every widget from the box up to the window is enabled, not the box alone.
    for (QWidget *w = box; w != m_window.get(); w = w->parentWidget())
        w->setEnabled(true);
    // Set before typing because the checks read the tick: TFrames with ChDrawPer off corrects 600
    // to 10, with it on to 30.
    if (c.tick)
        c.tick(*m_window)->setChecked(c.ticked);
    setTextOf(box, QString::fromUtf8(c.typed));

    // A letter: refused with a beep by the numeric boxes, taken by the others.
    const QString before = textOf(box);
    QWidget *keyTarget = box;
    // An editable combo box keeps its text in its line edit, so the cursor is moved there.
    if (auto *combo = qobject_cast<QComboBox *>(box))
        keyTarget = combo->lineEdit();
    // Cursor at the end so a taken letter lands last, matching before plus q.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->moveCursor(QTextCursor::End);
    else if (auto *edit = qobject_cast<QLineEdit *>(keyTarget))
        edit->end(false);
    // Sent to the box itself; a combo box passes the key on to its line edit.
    QTest::keyClick(box, Qt::Key_Q);
    // A refused key gives exactly one beep; a taken one gives none.
    QCOMPARE(m_script.beeps, c.filtered ? 1 : 0);
    QCOMPARE(textOf(box), c.filtered ? before : before + u'q');
    // Put back because an unfiltered box now ends in q, which would change what leaving makes of
    // it.
    setTextOf(box, QString::fromUtf8(c.typed));

    leaveBox(box);
    QCOMPARE(textOf(box), QString::fromUtf8(c.expected));
    // The count must not rise: corrections on leaving are silent.
    QCOMPARE(m_script.beeps, c.filtered ? 1 : 0);
}

void TestInputBoxes::everyBoxIsListedOnce()
{
    // The window's list against the table: no box left out, none twice.
    const InputBoxes boxes = guardedInputBoxes(m_window->jobControls());
    QSet<QWidget *> listed;
    // A null box or one listed twice fails; the duplicate is named by its objectName.
    for (const GuardedBox &g : boxes.boxes) {
        QVERIFY(g.box);
        QVERIFY2(!listed.contains(g.box), qPrintable(g.box->objectName()));
        listed.insert(g.box);
    }
    QSet<QWidget *> tested;
    // TDivNum and TFrames each appear in two rows; the set holds each box once, so the comparison
    // is box by box.
    for (const BoxCase &c : kBoxCases)
        tested.insert(c.box(*m_window));
    QCOMPARE(listed, tested);
    // The span pair must be the two watermark position boxes in this order, since start and end
    // are put in order against each other.
    QCOMPARE(boxes.spanStart, watermark().TSYPos0);
    QCOMPARE(boxes.spanEnd, watermark().TSYPos1);
}

void TestInputBoxes::spanTickChecksTheStart()
{
    // In seconds the span may reach 10800; ticking "percent" checks the
    // start at once, which also puts the two in order.
    watermark().ChPercent2->setChecked(false);
    watermark().TSYPos0->setText(QStringLiteral("150"));
    watermark().TSYPos1->setText(QStringLiteral("20"));
    // Ticking percent checks the start at once: 150 is capped to 100, then swapped with the end of
    // 20, giving 20 and 100.
    watermark().ChPercent2->setChecked(true);
    QCOMPARE(watermark().TSYPos0->text(), QStringLiteral("20"));
    QCOMPARE(watermark().TSYPos1->text(), QStringLiteral("100"));

    // Leaving the end box orders the two as well.
    watermark().TSYPos1->setText(QStringLiteral("5"));
    // An end of 5 under a start of 20 is swapped on leaving: 5 and 20.
    leaveBox(watermark().TSYPos1);
    QCOMPARE(watermark().TSYPos0->text(), QStringLiteral("5"));
    QCOMPARE(watermark().TSYPos1->text(), QStringLiteral("20"));
}

// Creates the application the widgets need and runs each test slot in turn.
QTEST_MAIN(TestInputBoxes)
#include "test_input_boxes.moc"
