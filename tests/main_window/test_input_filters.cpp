/*
 * Exercises InputFilters on a bare window built by BoxWindow. The window holds line edits, one
 * editable combo box, one plain text edit, four check boxes and a button, and InputFilters reads
 * them from an InputBoxes list. Each test builds its own window. init hooks a DialogScript into
 * Dialogs so every test can compare m_script.beeps, and cleanup unhooks it. Text reaches the boxes
 * as raw key events, input-method commits or clipboard pastes, and checks run on a sent focus-out,
 * a real focus change or a direct call to check; listPosition is tested on its own.
 */
#include "main_window/input_filters.h"
#include "main_window/core/input_rules.h"
#include "shared/ui/dialogs.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

#include <memory>
#include <utility>

using namespace vtr;

namespace {

// A window holding a few boxes like the option pages' boxes, guarded as
// the main window guards its own; the tests name them by the pages' names.
struct BoxWindow {
    // Owns the whole window; add reparents every box to it, so boxes and filters all go with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Lookup by the pages' names, which are the strings the test rows use.
    QHash<QString, QWidget *> named;
    // Kept after construction so a second InputFilters can be built over the very same list.
    InputBoxes boxes;
    // Parented to the window, which deletes it; the pointer is held only for direct check calls.
    InputFilters *filters = nullptr;

    BoxWindow()
    {
        auto *layout = new QVBoxLayout(window.get());
        // Reparents, lays out and names a widget and returns it, so a box is made, added and
        // appended to the list in one expression.
        const auto add = [&](const QString &name, QWidget *w) {
            w->setParent(window.get());
            layout->addWidget(w);
            named.insert(name, w);
            return w;
        };
        // TSYPos0 and TSYPos1 share TextSpan; the filters tell them apart through spanStart and
        // spanEnd set below.
        const std::pair<const char *, BoxKind> edits[] = {
            {"TDivNum", BoxKind::DivideCount},  {"TCutSize1", BoxKind::CropMargin}, {"TAngle", BoxKind::TextAngle},
            {"TSY0", BoxKind::WatermarkOffset}, {"TSYPos0", BoxKind::TextSpan},     {"TSYPos1", BoxKind::TextSpan},
            {"TMergeName", BoxKind::MergeName}, {"TFrames", BoxKind::FrameCount},
        };
        for (const auto &[name, kind] : edits)
            boxes.boxes.append({add(QString::fromLatin1(name), new QLineEdit), kind});
        // The combo box must be editable so sizes can be typed; entry 0 is kKeepSourceSize, the
        // entry a refused size falls back to.
        auto *size = new QComboBox;
        size->setEditable(true);
        size->addItems({kKeepSourceSize, QStringLiteral("1280x720"), QStringLiteral("1920x1080")});
        boxes.boxes.append({add(QStringLiteral("CmbSize"), size), BoxKind::SplitSize});
        boxes.boxes.append({add(QStringLiteral("TSYTxt"), new QPlainTextEdit), BoxKind::WatermarkText});
        // The four ticks are not in boxes.boxes; the checks read them only through these fields,
        // so a tick with no field here would have no effect.
        boxes.percentDivide = tickBox(add(QStringLiteral("ChPercent"), new QCheckBox));
        boxes.percentCrop = tickBox(add(QStringLiteral("ChPercentCut"), new QCheckBox));
        boxes.spanPercent = tickBox(add(QStringLiteral("ChPercent2"), new QCheckBox));
        boxes.perSecond = tickBox(add(QStringLiteral("ChDrawPer"), new QCheckBox));
        // The same widgets as in the list, looked up by name rather than kept from the loop.
        boxes.spanStart = named.value(QStringLiteral("TSYPos0"));
        boxes.spanEnd = named.value(QStringLiteral("TSYPos1"));
        // A button: no box, a focus to move to.
        add(QStringLiteral("CmdDo"), new QPushButton);
        // Made last, once the list, the ticks and the span pair are all filled in.
        filters = new InputFilters(boxes, window.get());
    }

    // static_cast is enough because each argument was just created as a QCheckBox.
    static QCheckBox *tickBox(QWidget *w) { return static_cast<QCheckBox *>(w); }

    template <typename T> T *get(const QString &name) const
    {
        // An unknown name or a widget of another type gives null here, which the assert stops in
        // debug builds.
        T *w = qobject_cast<T *>(named.value(name));
        Q_ASSERT(w);
        return w;
    }
    QWidget *box(const QString &name) const { return get<QWidget>(name); }
    // For the combo box its line edit is returned, since the tests set text and read the cursor
    // there.
    QLineEdit *edit(const QString &name) const
    {
        if (auto *combo = qobject_cast<QComboBox *>(box(name)))
            return combo->lineEdit();
        return get<QLineEdit>(name);
    }
    void tick(const QString &name, bool on) const { get<QCheckBox>(name)->setChecked(on); }
};

// The Tab reason counts as a real leave; refusedSizeGoesBackToEntry0 passes PopupFocusReason to
// show that a box opening its list is not checked.
void leave(QWidget *box, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent out(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(box, &out);
}

} // namespace

class TestInputFilters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void inputMethodAndPaste_data();
    void inputMethodAndPaste();
    void leaveCorrects_data();
    void leaveCorrects();
    void refusedSizeGoesBackToEntry0();
    void realFocusChangeChecks();
    void spanBoxesKeepOrder();
    void listPositionOfTypedText();
    void directCheckAndMissingBoxes();
    void typedTextIsNotCompleted();

private:
    // Counts the beeps Dialogs gives; each test compares it against its expected count.
    ui::DialogScript m_script;
};

void TestInputFilters::init()
{
    // Zeroed before each row so beeps from one row never add to the next.
    m_script = {};
    ui::Dialogs::setScript(&m_script);
}

void TestInputFilters::cleanup()
{
    // Leaves Dialogs holding no pointer into this test object once the row is over.
    ui::Dialogs::setScript(nullptr);
}

void TestInputFilters::keys_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // the key's text as the keyboard gives it
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");

    // Modifiers are stored as int to fit a test column; keys() turns them back into flags.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("letter in TDivNum") << "TDivNum"
                                       << "12" << int(Qt::Key_A) << none << "a"
                                       << "12" << 1;
    // Control keys are refused in TDivNum with a beep whatever text they carry; the clipboard
    // holds 99, so a paste that slipped through would show up in the text.
    QTest::newRow("ctrl+v in TDivNum") << "TDivNum"
                                       << "12" << int(Qt::Key_V) << ctrl << "\x16"
                                       << "12" << 1;
    QTest::newRow("ctrl+v without text") << "TDivNum"
                                         << "12" << int(Qt::Key_V) << ctrl << ""
                                         << "12" << 1;
    QTest::newRow("shift+insert") << "TDivNum"
                                  << "12" << int(Qt::Key_Insert) << shift << ""
                                  << "12" << 1;
    QTest::newRow("ctrl+a in TDivNum") << "TDivNum"
                                       << "12" << int(Qt::Key_A) << ctrl << "\x01"
                                       << "12" << 1;
    QTest::newRow("enter in TDivNum") << "TDivNum"
                                      << "12" << int(Qt::Key_Return) << none << "\r"
                                      << "12" << 1;
    QTest::newRow("escape in TDivNum") << "TDivNum"
                                       << "12" << int(Qt::Key_Escape) << none << "\x1b"
                                       << "12" << 1;
    QTest::newRow("digit in TDivNum") << "TDivNum"
                                      << "12" << int(Qt::Key_5) << none << "5"
                                      << "125" << 0;
    // Only plain ASCII digits pass: the same key with a full-width text is refused.
    QTest::newRow("full-width digit") << "TDivNum"
                                      << "12" << int(Qt::Key_5) << none << "５"
                                      << "12" << 1;
    // Backspace and Delete edit rather than type, so they pass and beep nothing.
    QTest::newRow("backspace in TDivNum") << "TDivNum"
                                          << "12" << int(Qt::Key_Backspace) << none << "\b"
                                          << "1" << 0;
    // Delete and the arrows type nothing; the cursor then stands after the "1".
    QTest::newRow("delete passes") << "TCutSize1"
                                   << "12" << int(Qt::Key_Delete) << none << "\x7f"
                                   << "1" << 0;
    QTest::newRow("left passes") << "TCutSize1"
                                 << "12" << int(Qt::Key_Left) << none << ""
                                 << "12" << 0;
    // A crop margin takes three typed characters; a longer text written by
    // the preview drag stays whole and can still be shortened.
    QTest::newRow("third digit in TCutSize1") << "TCutSize1"
                                              << "12" << int(Qt::Key_3) << none << "3"
                                              << "123" << 0;
    QTest::newRow("fourth digit in TCutSize1") << "TCutSize1"
                                               << "123" << int(Qt::Key_4) << none << "4"
                                               << "123" << 1;
    QTest::newRow("digit after a dragged margin") << "TCutSize1"
                                                  << "434.7972" << int(Qt::Key_4) << none << "4"
                                                  << "434.7972" << 1;
    QTest::newRow("backspace in a dragged margin") << "TCutSize1"
                                                   << "434.7972" << int(Qt::Key_Backspace) << none << "\b"
                                                   << "434.797" << 0;
    // TAngle takes a minus but refuses a point; TSY0 below is the reverse.
    QTest::newRow("minus in TAngle") << "TAngle"
                                     << "" << int(Qt::Key_Minus) << none << "-"
                                     << "-" << 0;
    QTest::newRow("point in TAngle") << "TAngle"
                                     << "4" << int(Qt::Key_Period) << none << "."
                                     << "4" << 1;
    QTest::newRow("point in TSY0") << "TSY0"
                                   << "4" << int(Qt::Key_Period) << none << "."
                                   << "4." << 0;
    QTest::newRow("minus in TSY0") << "TSY0"
                                   << "4" << int(Qt::Key_Minus) << none << "-"
                                   << "4" << 1;
    // Only a lower-case x may join width and height; X and other letters beep.
    QTest::newRow("x in CmbSize") << "CmbSize"
                                  << "1280" << int(Qt::Key_X) << none << "x"
                                  << "1280x" << 0;
    QTest::newRow("X in CmbSize") << "CmbSize"
                                  << "1280" << int(Qt::Key_X) << shift << "X"
                                  << "1280" << 1;
    QTest::newRow("y in CmbSize") << "CmbSize"
                                  << "1280" << int(Qt::Key_Y) << none << "y"
                                  << "1280" << 1;
    // TMergeName has no key filter, so the colon is taken; leaveCorrects shows leaving strips it,
    // " a-b:c? " becoming "abc".
    QTest::newRow("colon in TMergeName") << "TMergeName"
                                         << "a" << int(Qt::Key_Colon) << none << ":"
                                         << "a:" << 0;
}

void TestInputFilters::keys()
{
    QFETCH(QString, box);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, beeps);

    // Set before the window exists, so any paste that got through would add 99 to the text.
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    BoxWindow w;
    QLineEdit *edit = w.edit(box);
    edit->setText(start);
    // Delete needs the cursor inside "12", after the 1, to have something to remove; every other
    // key starts at the end.
    edit->setCursorPosition(key == Qt::Key_Delete ? 1 : int(start.size()));
    // A combo box takes the keys itself and hands them to its line edit.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QCoreApplication::sendEvent(w.box(box), &press);
    // Both end at 1: Delete removed the 2 after the cursor, and Left moved the cursor from 2 to 1.
    if (key == Qt::Key_Delete || key == Qt::Key_Left)
        QCOMPARE(edit->cursorPosition(), 1);
    QCOMPARE(edit->text(), expected);
    QCOMPARE(m_script.beeps, beeps);
}

void TestInputFilters::inputMethodAndPaste_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");

    // "2a３b4" committed after "1": the letters and the full-width three are dropped, 2 and 4 kept,
    // giving "124" with one beep for the whole commit.
    QTest::newRow("commit letters") << "TDivNum"
                                    << "1" << false << "2a３b4"
                                    << "124" << 1;
    QTest::newRow("commit digits") << "TDivNum"
                                   << "1" << false << "23"
                                   << "123" << 0;
    // The multiplication sign is not an x, so it is dropped and "1280720" is left.
    QTest::newRow("commit to combo") << "CmbSize"
                                     << "" << false << "1280×720"
                                     << "1280720" << 1;
    QTest::newRow("commit unfiltered") << "TMergeName"
                                       << "" << false << "名:称"
                                       << "名:称" << 0;
    // Pasting "2 px" keeps only the 2; the space and letters go with one beep.
    QTest::newRow("paste letters") << "TCutSize1"
                                   << "1" << true << "2 px"
                                   << "12" << 1;
    QTest::newRow("paste to angle") << "TAngle"
                                    << "" << true << "-45°"
                                    << "-45" << 1;
}

void TestInputFilters::inputMethodAndPaste()
{
    QFETCH(QString, box);
    QFETCH(QString, start);
    QFETCH(bool, paste);
    QFETCH(QString, incoming);
    QFETCH(QString, expected);
    QFETCH(int, beeps);

    BoxWindow w;
    QLineEdit *edit = w.edit(box);
    edit->setText(start);
    // Cursor at the end so the incoming text lands after the start text.
    edit->end(false);
    if (paste) {
        QGuiApplication::clipboard()->setText(incoming);
        // The read-back shows whether the clipboard write took; where it did not, the row is
        // skipped instead of failing.
        if (QGuiApplication::clipboard()->text() != incoming)
            QSKIP("no clipboard on this platform");
        edit->paste(); // as the context menu or a middle click would
    } else {
        // A commit with no preedit, as an input method sends when a word is chosen; sent to the
        // box so a combo box passes it on.
        QInputMethodEvent event;
        event.setCommitString(incoming);
        QCoreApplication::sendEvent(w.box(box), &event);
    }
    QCOMPARE(edit->text(), expected);
    QCOMPARE(m_script.beeps, beeps);
}

void TestInputFilters::leaveCorrects_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("TDivNum 10801") << "TDivNum" << QStringList() << "10801"
                                   << "2";
    QTest::newRow("TDivNum percent 60") << "TDivNum" << QStringList{"ChPercent"} << "60"
                                        << "50";
    // ChPercent belongs to the split page; the crop margin reads only ChPercentCut, so 300 pixels
    // stays as typed.
    QTest::newRow("crop pixels, split percent") << "TCutSize1" << QStringList{"ChPercent"} << "300"
                                                << "300";
    // In percent the margin stops at 25, in pixels at 400, as the next row shows with 900.
    QTest::newRow("crop percent") << "TCutSize1" << QStringList{"ChPercentCut"} << "300"
                                  << "25";
    QTest::newRow("crop pixels 900") << "TCutSize1" << QStringList() << "900"
                                     << "400";
    QTest::newRow("TFrames per second") << "TFrames" << QStringList{"ChDrawPer"} << "600"
                                        << "30";
    QTest::newRow("TAngle -200") << "TAngle" << QStringList() << "-200"
                                 << "0";
    QTest::newRow("TSY0 99.5") << "TSY0" << QStringList() << "99.5"
                               << "95";
    // A value already in range is only rewritten plain: "012.50" loses its leading and trailing
    // zeros.
    QTest::newRow("inside written plain") << "TSY0" << QStringList() << "012.50"
                                          << "12.5";
    QTest::newRow("TMergeName") << "TMergeName" << QStringList() << " a-b:c? "
                                << "abc";
    QTest::newRow("CmbSize 50x5000") << "CmbSize" << QStringList() << "50x5000"
                                     << "100x1920";
}

void TestInputFilters::leaveCorrects()
{
    QFETCH(QString, box);
    QFETCH(QStringList, ticked);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    BoxWindow w;
    for (const QString &name : ticked)
        w.tick(name, true);
    w.edit(box)->setText(typed);
    leave(w.box(box));
    QCOMPARE(w.edit(box)->text(), expected);
    // Corrections on leaving are silent: no row expects a beep.
    QCOMPARE(m_script.beeps, 0);
}

void TestInputFilters::refusedSizeGoesBackToEntry0()
{
    BoxWindow w;
    auto *size = w.get<QComboBox>(QStringLiteral("CmbSize"));
    size->setCurrentIndex(1);
    // "720" has no x, so leaving refuses it with one beep and puts the combo box back on entry 0.
    size->setEditText(QStringLiteral("720"));
    leave(size);
    QCOMPARE(m_script.beeps, 1);
    QCOMPARE(size->currentIndex(), 0);
    QCOMPARE(size->currentText(), kKeepSourceSize);

    // Entry 0 itself is left alone, and so is a box merely opening its list.
    leave(size);
    QCOMPARE(m_script.beeps, 1);
    size->setEditText(QStringLiteral("x720"));
    // With the popup reason the box only opens its list, so "x720" is kept and no beep follows.
    leave(size, Qt::PopupFocusReason);
    QCOMPARE(size->currentText(), QStringLiteral("x720"));
    QCOMPARE(m_script.beeps, 1);
}

void TestInputFilters::realFocusChangeChecks()
{
    BoxWindow w;
    // Focus only moves between widgets of a shown and active window, so this test waits for both.
    w.window->show();
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));

    QLineEdit *frames = w.edit(QStringLiteral("TFrames"));
    frames->setFocus();
    QTRY_VERIFY(frames->hasFocus());
    // keyClicks types key by key, so the a is refused on its own: "600" and one beep.
    QTest::keyClicks(frames, QStringLiteral("6a00"));
    QCOMPARE(frames->text(), QStringLiteral("600"));
    QCOMPARE(m_script.beeps, 1);

    // Moving focus to the button sends a real focus-out; with ChDrawPer off, TFrames corrects 600
    // to 10.
    w.box(QStringLiteral("CmdDo"))->setFocus();
    QTRY_VERIFY(!frames->hasFocus());
    QCOMPARE(frames->text(), QStringLiteral("10"));

    // The multi-line box gets its default lines back when left blank.
    auto *lines = w.get<QPlainTextEdit>(QStringLiteral("TSYTxt"));
    lines->setFocus();
    QTRY_VERIFY(lines->hasFocus());
    lines->setPlainText(QStringLiteral("  \n "));
    w.box(QStringLiteral("CmdDo"))->setFocus();
    // The check runs on the focus change, so the text is polled until the default lines come back.
    QTRY_COMPARE(lines->toPlainText(), QStringLiteral("文字水印1\n文字水印2"));
}

void TestInputFilters::spanBoxesKeepOrder()
{
    BoxWindow w;
    w.tick(QStringLiteral("ChPercent2"), true);
    QLineEdit *start = w.edit(QStringLiteral("TSYPos0"));
    QLineEdit *end = w.edit(QStringLiteral("TSYPos1"));
    start->setText(QStringLiteral("80"));
    end->setText(QStringLiteral("20"));
    // Leaving the start with 80 above an end of 20 swaps the two.
    leave(start);
    QCOMPARE(start->text(), QStringLiteral("20"));
    QCOMPARE(end->text(), QStringLiteral("80"));

    // In seconds the end may go up to 10800; in percent it stops at 100.
    w.tick(QStringLiteral("ChPercent2"), false);
    end->setText(QStringLiteral("20000"));
    leave(end);
    QCOMPARE(end->text(), QStringLiteral("10800"));
    w.tick(QStringLiteral("ChPercent2"), true);
    start->setText(QStringLiteral("150"));
    // The start is capped from 150 to 100; the end keeps 10800, since 100 is already not above it
    // and leaving the start corrects only the start.
    leave(start);
    QCOMPARE(start->text(), QStringLiteral("100"));
    QCOMPARE(end->text(), QStringLiteral("10800"));
}

void TestInputFilters::listPositionOfTypedText()
{
    BoxWindow w;
    auto *size = w.get<QComboBox>(QStringLiteral("CmbSize"));
    size->setCurrentIndex(1);
    // listPosition looks the edit text up in the list: only an exact match finds an entry, so
    // "1280x7" gives -1 and "1280x720" gives 1 again.
    QCOMPARE(listPosition(size), 1);
    size->setEditText(QStringLiteral("1280x7"));
    QCOMPARE(listPosition(size), -1);
    size->setEditText(QStringLiteral("1280x720"));
    QCOMPARE(listPosition(size), 1);

    // A combo box that is not editable reports its current index; an empty box and null both give
    // -1.
    QComboBox fixed;
    fixed.addItems({QStringLiteral("a"), QStringLiteral("b")});
    fixed.setCurrentIndex(1);
    QCOMPARE(listPosition(&fixed), 1);
    QComboBox empty;
    QCOMPARE(listPosition(&empty), -1);
    QCOMPARE(listPosition(nullptr), -1);
}

void TestInputFilters::directCheckAndMissingBoxes()
{
    BoxWindow w;
    w.edit(QStringLiteral("TDivNum"))->setText(QStringLiteral("0"));
    // check returns true for a guarded box and corrects it at once, 0 becoming 2.
    QVERIFY(w.filters->check(w.box(QStringLiteral("TDivNum"))));
    QCOMPARE(w.edit(QStringLiteral("TDivNum"))->text(), QStringLiteral("2"));
    QLineEdit stranger; // not one of the guarded boxes
    stranger.setText(QStringLiteral("0"));
    QVERIFY(!w.filters->check(&stranger));
    QCOMPARE(stranger.text(), QStringLiteral("0"));
    // A tick is not in the list, so check on it returns false.
    QVERIFY(!w.filters->check(w.box(QStringLiteral("ChPercent")))); // no check
    QVERIFY(!w.filters->check(nullptr));

    // A second set of filters over the same boxes adds no second filter:
    // one refused key, one beep; its checks still run.
    auto *again = new InputFilters(w.boxes, w.window.get());
    // B in TDivNum beeps once, not twice, although two sets of filters now cover it.
    QTest::keyClick(w.box(QStringLiteral("TDivNum")), Qt::Key_B);
    QCOMPARE(m_script.beeps, 1);
    w.edit(QStringLiteral("TAngle"))->setText(QStringLiteral("400"));
    // The second set still checks: an angle of 400 becomes 0.
    QVERIFY(again->check(w.box(QStringLiteral("TAngle"))));
    QCOMPARE(w.edit(QStringLiteral("TAngle"))->text(), QStringLiteral("0"));

    // Boxes missing from the window's list (a page not built) are skipped.
    InputBoxes partial;
    partial.boxes = {{nullptr, BoxKind::TextAngle}, {w.box(QStringLiteral("TFrames")), BoxKind::FrameCount}};
    // With no parent the filters live on the stack; the null entry in the list is passed over.
    InputFilters filters(partial, nullptr);
    QVERIFY(!filters.check(nullptr));
}

void TestInputFilters::typedTextIsNotCompleted()
{
    // "1280x" is what the check on leaving must see, not "1280x720" from the list.
    BoxWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    auto *size = w.get<QComboBox>(QStringLiteral("CmbSize"));
    size->setFocus();
    // Emptied first, so whatever follows is typed from nothing.
    size->setEditText(QString());
    QTest::keyClicks(size->lineEdit(), QStringLiteral("1280x"));
    QCOMPARE(size->lineEdit()->text(), QStringLiteral("1280x"));
    // No selected text means no entry from the list was filled in after the typed part.
    QCOMPARE(size->lineEdit()->selectedText(), QString());
    QTest::keyClicks(size->lineEdit(), QStringLiteral("7"));
    // The next digit lands after the x, giving "1280x7" as typed.
    QCOMPARE(size->currentText(), QStringLiteral("1280x7"));
}

QTEST_MAIN(TestInputFilters)
#include "test_input_filters.moc"
