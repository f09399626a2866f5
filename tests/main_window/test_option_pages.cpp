/*
 * Tests the main window's option pages through their controls, which are looked up by object name.
 * The checks cover the designer texts and starting states, how choosing a job type switches the
 * tab and the window width, and the interlocks between ticks, fields and lists on each page. They
 * also cover the crop presets and the size argument they yield, compression and pitch, spinner
 * bounds, and the font lists. A fresh window is started before each test and ended after it. The
 * fixture's m_script supplies dialog answers and counts the beeps and dialog titles that tests
 * check.
 */
#include "job_runner/jobs/output_types.h"
#include "job_runner/option_args.h"
#include "ui_fvantorclip.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_watermark.h"

#include "main_window/font_preview.h"
#include "main_window/frame_preview.h"
#include "main_window/fvantorclip.h"
#include "main_window/job_type_table.h"
#include "main_window/option_pages.h"
#include "main_window/page_common.h"
#include "main_window/page_fake_mtv.h"
#include "main_window/page_watermark.h"
#include "main_window/up_down.h"
#include "shared/process_control.h"
#include "shared/text_file.h"
#include "shared/ui/dialogs.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace vtr;

// Qt Test runs each private slot as one test, with init before and cleanup after every one, and
// once per data row where a matching _data slot exists.
class TestOptionPages : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void controlsFoundByName_data();
    void controlsFoundByName();
    void designTexts_data();
    void designTexts();
    void designStates();
    void jobTypeShowsItsPage_data();
    void jobTypeShowsItsPage();
    void jobTypeTableCoversTheList();
    void windowNarrowsAgainAfterWatermark();
    void startupDefaults();
    void jobTypeZeroUnticksAcceleration();
    void cropBoxStateAfterSwitch_data();
    void cropBoxStateAfterSwitch();
    void watermarkTypeResetsRectangles();
    void mergeTypeResetsOptions();
    void splitModesExcludeEachOther();
    void percentResetsPartsAndMargins();
    void pictureCropWidensAndEnables();
    void watermarkStaysWideAfterCrop();
    void videoToPictures();
    void trimModes();
    void cropPresets_data();
    void cropPresets();
    void forceUntickKeepsCaption();
    void compressionAndPitch();
    void audioExtractionUnticksOthers();
    void subtitleExtraction();
    void dateOptionsExcludeEachOther();
    void portraitFrame();
    void padColourPicker();
    void spinnerStepsWithinRange();
    void adButtonBeeps();
    void fontLists();

private:
    // Looks a control up by object name under the window, cast to T. When none matches, it logs
    // the name and returns null, so the log names a mistyped or renamed control before the check
    // that uses it.
    template <typename T = QWidget> T *find(const char *name) const
    {
        auto *w = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("control %s not found", name);
        return w;
    }
    QCheckBox *box(const char *name) const { return find<QCheckBox>(name); }
    QComboBox *list(const char *name) const { return find<QComboBox>(name); }
    QLineEdit *edit(const char *name) const { return find<QLineEdit>(name); }
    OptionPages *pages() const { return m_window->pages(); }
    // Job-type switches are driven only by changing the CmbType index. Setting the index it
    // already has emits no change, so tests that need a real switch select a different type first.
    void selectType(int index) { list("CmbType")->setCurrentIndex(index); }
};

// Runs before every test function, so each test starts from the window's own design state rather
// than from whatever the previous test left ticked.
void TestOptionPages::init()
{
    startWindow(m_dir.path(), false);
}

// Runs after every test; the QVERIFY fails the current test if the window does not end as the
// fixture expects.
void TestOptionPages::cleanup()
{
    QVERIFY(endWindow());
}

// One data row per designer object name, each row named after its control, so a failing row names
// the control that is missing or duplicated.
void TestOptionPages::controlsFoundByName_data()
{
    QTest::addColumn<QString>("name");
    const char *names[] = {
        "CmbSegLength", "ChDivNum",  "TDivNum",    "ChPercent", "CmbSize",  "ChMute",       "ChCutAcc",
        "ChDivFrom",    "Frame4",    "List2",      "CmdPair",   "LSegment", "CmdSrc",       "CmdAudios",
        "CmbAudios",    "CmdHead",   "LHead",      "CmdEnd",    "LEnd",     "CmdLrc",       "CmbLRC",
        "LLRCFrom",     "ChAuto",    "TMax",       "UpDown1",   "CmbSep",   "CmbFontname",  "CmbFontsize",
        "LColor",       "ChB",       "ChI",        "LPre",      "ChMatch",  "ChAllSame",    "TMergeName",
        "CmbVSize",     "ChReHead",  "ChReEnd",    "ChReMid",   "TReCut0",  "TReCut1",      "TReCut2",
        "TReCut3",      "ChFrame",   "TFrames",    "ChDrawPer", "CmbCut",   "ChForce",      "LSize",
        "ChCutAcc2",    "ChAddSY",   "TSY0",       "TSY1",      "TSY2",     "TSY3",         "TSY4",
        "TSY5",         "TSY6",      "TSY7",       "UpDown20",  "UpDown27", "ChSY2",        "Frame2",
        "LSY1",         "LSy2",      "ChSYTxt",    "Frame3",    "TSYTxt",   "CmbFontname2", "CmbFontsize2",
        "LSYColor",     "ChB2",      "ChI2",       "CmbSYFrom", "TSYPos0",  "TSYPos1",      "ChPercent2",
        "CmbPos",       "ChTxtFrom", "CmbTxtFrom", "TAngle",    "UpDown6",  "Frame6",       "Option1",
        "Option2",      "Option3",   "TBlur",      "UpDown5",   "PColor",   "LSubVFile",    "CmdSubAdd",
        "CmbSubFile",   "CmdSubAu",  "CmbSubAu",   "CmdMatch",  "LMatch",   "List1",        "CmbOutType",
        "ChComp",       "TQ",        "UpDown3",    "TCRF",      "UpDown4",  "ChCompOnly",   "ChAudio",
        "ChSubTitle",   "CmbSub",    "ChDateMod",  "ChModDate", "ChTone",   "CmbTone",      "ChHToV",
        "Frame7",       "Picture2",  "ChSizeMe",   "Label20",   "LAd",      "CmdAd",
    };
    for (const char *name : names)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestOptionPages::controlsFoundByName()
{
    QFETCH(QString, name);
    const QList<QWidget *> found = m_window->findChildren<QWidget *>(name);
    // Exactly one match is required: zero means the control was renamed or dropped, and two would
    // make the single-name lookups of find() ambiguous.
    QCOMPARE(found.size(), 1);
}

// Each row gives a control, a property name and the expected text. "tag" is not a standard widget
// property and is read by name like the others, so both designer and dynamic properties are
// checked.
void TestOptionPages::designTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::newRow("ChDivNum") << "ChDivNum"
                              << "text"
                              << "均分";
    QTest::newRow("ChDivNum tip") << "ChDivNum"
                                  << "toolTip"
                                  << "将一个长视频平均等分为多少份";
    QTest::newRow("TDivNum tip") << "TDivNum"
                                 << "toolTip"
                                 << "2-10800份，每份至少1秒";
    QTest::newRow("CmdPair") << "CmdPair"
                             << "text"
                             << "配对入列表";
    QTest::newRow("CmdSrc") << "CmdSrc"
                            << "text"
                            << "导入时间段...";
    QTest::newRow("CmdAudios") << "CmdAudios"
                               << "text"
                               << "添加音频...";
    QTest::newRow("LLRCFrom") << "LLRCFrom"
                              << "text"
                              << "歌词来源目录未指定(双击指定目录)";
    QTest::newRow("TMax") << "TMax"
                          << "text"
                          << "30";
    QTest::newRow("LPre") << "LPre"
                          << "text"
                          << "字幕预览";
    QTest::newRow("TMergeName") << "TMergeName"
                                << "text"
                                << "合并后的新视频名称";
    QTest::newRow("TMergeName tag") << "TMergeName"
                                    << "tag"
                                    << "合并后的新视频名称";
    QTest::newRow("TReCut3 tip") << "TReCut3"
                                 << "toolTip"
                                 << "1-3600秒";
    QTest::newRow("ChFrame") << "ChFrame"
                             << "text"
                             << "仅视频均匀转图片(忽略裁剪模式)";
    QTest::newRow("LSize") << "LSize"
                           << "text"
                           << "0x0";
    QTest::newRow("TSY2") << "TSY2"
                          << "text"
                          << "5";
    QTest::newRow("TSY tip") << "TSY7"
                             << "toolTip"
                             << "单位：%";
    QTest::newRow("TAngle tip") << "TAngle"
                                << "toolTip"
                                << "-180 — +180，正直逆时针转";
    QTest::newRow("TSYPos1") << "TSYPos1"
                             << "text"
                             << "100";
    QTest::newRow("Frame3") << "Frame3"
                            << "title"
                            << "文字水印设置：";
    QTest::newRow("Frame6") << "Frame6"
                            << "title"
                            << "去水印其他设置：";
    QTest::newRow("TBlur") << "TBlur"
                           << "text"
                           << "10";
    QTest::newRow("LMatch") << "LMatch"
                            << "text"
                            << "视频、字幕、音频配对列表：0";
    QTest::newRow("LMatch tag") << "LMatch"
                                << "tag"
                                << "视频、字幕、音频配对列表：";
    QTest::newRow("TCRF") << "TCRF"
                          << "text"
                          << "22";
    QTest::newRow("ChTone tip") << "ChTone"
                                << "toolTip"
                                << "变调级别越高，调变得更厉害！";
    QTest::newRow("Picture2 tip") << "Picture2"
                                  << "toolTip"
                                  << "单击指定填充背景色";
    QTest::newRow("ChSizeMe") << "ChSizeMe"
                              << "text"
                              << "转换为720x960视频";
    QTest::newRow("Label20") << "Label20"
                             << "text"
                             << "功能正在建设中...敬请期待！";
    QTest::newRow("CmdAd") << "CmdAd"
                           << "text"
                           << "参见独立模块";
}

void TestOptionPages::designTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QWidget *w = m_window->findChild<QWidget *>(name);
    QVERIFY(w);
    // QObject::property reads the value by its name at run time. A property the control lacks
    // yields an invalid QVariant, whose toString() is empty and so fails against any non-empty
    // expected text.
    QCOMPARE(w->property(property.toLatin1().constData()).toString(), value);
}

void TestOptionPages::designStates()
{
    // Nothing is selected in the job-type list until startup defaults are applied, so the index is
    // -1 here.
    QCOMPARE(list("CmbType")->currentIndex(), -1);
    QCOMPARE(edit("TDivNum")->maxLength(), 5);
    QCOMPARE(edit("TReCut2")->maxLength(), 8);
    QCOMPARE(edit("TFrames")->maxLength(), 3);
    QCOMPARE(edit("TSY5")->maxLength(), 6);
    QCOMPARE(edit("TAngle")->maxLength(), 4);
    QVERIFY(edit("TMax")->isReadOnly());
    QVERIFY(edit("TQ")->isReadOnly());
    QCOMPARE(find<QPlainTextEdit>("TSYTxt")->toPlainText(), QStringLiteral("文字水印1\n文字水印2\n"));

    // Controls that the design leaves disabled until some other option turns them on.
    for (const char *off :
         {"ChPercent", "Frame4", "CmdSrc", "CmbVSize", "TReCut1", "TReCut2", "TReCut3", "TFrames", "ChDrawPer",
          "CmbCut", "ChSY2", "Frame2", "Frame3", "CmbTxtFrom", "PColor", "CmbSub", "CmbTone", "Frame7", "ChPercentCut"})
        QVERIFY2(!find(off)->isEnabled(), off);
    for (const char *ticked :
         {"ChB", "ChB2", "ChMatch", "ChAllSame", "ChReHead", "ChDrawPer", "ChPercent2", "Option1", "ChSizeMe"})
        QVERIFY2(find<QAbstractButton>(ticked)->isChecked(), ticked);
    for (const char *unticked :
         {"ChI", "ChI2", "ChReEnd", "ChReMid", "ChFrame", "ChForce", "ChAddSY", "ChComp", "ChTone", "ChHToV"})
        QVERIFY2(!find<QAbstractButton>(unticked)->isChecked(), unticked);

    QCOMPARE(boxColour(find("LColor")), QColor(Qt::white));
    QCOMPARE(boxColour(find("LSYColor")), QColor(Qt::white));
    QCOMPARE(boxColour(find("PColor")), QColor(192, 255, 255));
    QCOMPARE(boxColour(find("Picture2")), QColor(255, 0, 255));
    QVERIFY(find("LColor")->autoFillBackground());

    // The segment-length list has 23 entries, and its last one, index 22, is "120".
    QCOMPARE(list("CmbSegLength")->count(), 23);
    QCOMPARE(list("CmbSegLength")->itemText(22), QStringLiteral("120"));
    // The output types are the table the conversion builds its commands
    // from, sorted, without the types the media tool writes no file of.
    QStringList types;
    for (int i = 0; i < list("CmbOutType")->count(); ++i)
        types << list("CmbOutType")->itemText(i);
    // The offered list must equal what offeredOutputTypeTexts() returns, item for item and in the
    // same order.
    QCOMPARE(types, offeredOutputTypeTexts());
    QVERIFY(!types.contains(QStringLiteral("*.ape")) && !types.contains(QStringLiteral("*.xi")));
    // A case-insensitive sort must leave the list unchanged, which proves it is already sorted.
    QStringList sorted = types;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(types, sorted);
    QCOMPARE(list("CmbPos")->count(), 10);
    QCOMPARE(list("CmbTone")->itemText(5), QStringLiteral("5级变调"));
    // In the design state the pages are narrow and Frame1, which only the wide layout shows, is
    // hidden.
    QVERIFY(!pages()->isWide());
    QVERIFY(m_window->ui() && find("Frame1")->isHidden());
}

// Maps each CmbType index to its tab caption and to whether that page needs the wide layout; only
// the watermark page (4) does.
void TestOptionPages::jobTypeShowsItsPage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("wide");
    QTest::newRow("split") << 0 << "视频分割" << false;
    QTest::newRow("fake mtv") << 1 << "伪MTV制作" << false;
    QTest::newRow("merge") << 2 << "视频合并" << false;
    QTest::newRow("crop") << 3 << "视频裁剪" << false;
    QTest::newRow("watermark") << 4 << "加/去水印" << true;
    QTest::newRow("subtitle") << 5 << "视频字幕" << false;
    QTest::newRow("convert") << 6 << "视频转压提" << false;
    QTest::newRow("ad") << 7 << "嵌入广告" << false;
}

void TestOptionPages::jobTypeShowsItsPage()
{
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(bool, wide);
    auto *tabs = find<QTabWidget>("SSTab1");
    // From the start, and again after another type was chosen.
    for (int before : {-1, (type + 3) % 8}) {
        if (before >= 0)
            selectType(before);
        selectType(type);
        QCOMPARE(tabs->currentIndex(), type);
        QCOMPARE(tabs->tabText(type), caption);
        // Only the chosen page's tab is enabled; every other tab must be disabled.
        for (int i = 0; i < tabs->count(); ++i)
            QCOMPARE(tabs->isTabEnabled(i), i == type);
        QCOMPARE(pages()->isWide(), wide);
        QCOMPARE(find("Frame1")->isHidden(), !wide);
    }
}

// Every entry of the job-type list (and page of the tabs) has its row in the
// job-type table, at its own position; an entry added to the list without a
// row (or the other way round) fails here.
void TestOptionPages::jobTypeTableCoversTheList()
{
    // The list and the tabs must have the same count, and each index must round-trip: jobTypeAt(i)
    // gives a type whose jobTypeIndex is i again and whose table row carries that same type.
    const int entries = ui<Ui::FVantorclip>().CmbType->count();
    QCOMPARE(ui<Ui::FVantorclip>().SSTab1->count(), entries);
    for (int i = 0; i < entries; ++i) {
        const std::optional<JobType> type = jobTypeAt(i);
        QVERIFY2(type, qPrintable(ui<Ui::FVantorclip>().CmbType->itemText(i)));
        QCOMPARE(jobTypeIndex(*type), i);
        QCOMPARE(jobTypeRow(*type).type, *type);
    }
    // One past the end and -1 both give an empty optional, so out-of-range indexes are never
    // mapped to a type.
    QVERIFY(!jobTypeAt(entries));
    QVERIFY(!jobTypeAt(-1));
}

void TestOptionPages::windowNarrowsAgainAfterWatermark()
{
    selectType(0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The font lists fill after the first paint; with them the watermark
    // page is wider than the narrow window.
    QTRY_VERIFY(pages()->watermark()->ui()->CmbFontname2->count() > 0);
    // Short wait so that layout changes queued by the first paint and font filling take effect
    // before the width is read.
    QTest::qWait(20);
    // The narrow width is what the window has before the watermark ever
    // showed: the narrow design width, whatever the widest page needs.
    const int narrow = m_window->width();
    // Widths in twips are turned into pixels at 15 twips per pixel; for example, 9000 twips would
    // give 600 pixels.
    QCOMPARE(narrow, OptionPages::kNarrowTwips / 15);
    int wide = 0;
    // Each pass goes through the watermark page and then to one type. The wide width is recorded
    // on the first pass and must be the same on every later pass, and leaving the watermark page
    // must return exactly to the narrow width.
    for (int type = 0; type < 8; ++type) {
        selectType(4);
        // QTRY_VERIFY polls until the widening shows, since the resize may happen after the index
        // change returns; it must exceed the narrow width by more than 200 pixels.
        QTRY_VERIFY(m_window->width() > narrow + 200);
        if (wide == 0)
            wide = m_window->width();
        QCOMPARE(m_window->width(), wide);
        selectType(type);
        QTest::qWait(20);
        QCOMPARE(m_window->width(), type == 4 ? wide : narrow);
        QCOMPARE(find("Frame1")->isVisible(), type == 4);
    }
}

// Startup defaults select job type 0 and set a preset value in each list. The pitch argument with
// no pitch chosen is a single space rather than empty.
void TestOptionPages::startupDefaults()
{
    pages()->applyStartupDefaults();
    QCOMPARE(list("CmbTone")->currentIndex(), 0);
    QCOMPARE(pages()->pitchFilterArg(), QStringLiteral(" "));
    QCOMPARE(list("CmbPos")->currentText(), QStringLiteral("底部居中字幕水印"));
    QCOMPARE(list("CmbSub")->currentText(), QStringLiteral("ass"));
    QComboBox *sep = list("CmbSep");
    // The separator list has four entries, the third of which is a single space, while its current
    // text stays empty.
    QCOMPARE(sep->count(), 4);
    QCOMPARE(sep->itemText(2), QStringLiteral(" "));
    QCOMPARE(sep->currentText(), QString());
    QCOMPARE(list("CmbSYFrom")->currentText(), QStringLiteral("固定多行水印"));
    QCOMPARE(list("CmbOutType")->currentText(), QStringLiteral("*.mp4"));
    QCOMPARE(list("CmbTxtFrom")->currentText(), QStringLiteral("固定文字"));
    QCOMPARE(list("CmbType")->currentIndex(), 0);
    QCOMPARE(find<QTabWidget>("SSTab1")->currentIndex(), 0);
    QCOMPARE(list("CmbSize")->currentText(), QStringLiteral("保持原视频尺寸"));
    QCOMPARE(list("CmbSegLength")->currentText(), QStringLiteral("10"));
    QCOMPARE(list("CmbCut")->currentIndex(), 0);
    QVERIFY(!box("ChForce")->isChecked());
    QVERIFY(!box("ChForce")->isEnabled());
    QCOMPARE(find<QLabel>("LSize")->text(), QStringLiteral("分辨率：0x0，自动"));
    QCOMPARE(pages()->forcedSizeArg(), QString());
    QVERIFY(box("ChSizeCut")->isEnabled());
    QVERIFY(box("ChPercent")->isEnabled());
}

// Even a ticked and enabled ChSpeed, together with ChMute, is cleared by applying the startup
// defaults.
void TestOptionPages::jobTypeZeroUnticksAcceleration()
{
    box("ChSpeed")->setEnabled(true);
    box("ChSpeed")->setChecked(true);
    box("ChMute")->setChecked(true);
    pages()->applyStartupDefaults();
    QVERIFY(!box("ChSpeed")->isChecked());
    QVERIFY(!box("ChMute")->isChecked());
}

// Fifteen rows: for targets 5, 6 and 7, coming from type 0 or 3 leaves the picture-crop box
// enabled, while coming from 1, 2 or 4 leaves it disabled; rows are named like "4 to 6".
void TestOptionPages::cropBoxStateAfterSwitch_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("enabled");
    for (int to : {5, 6, 7}) {
        for (int from : {0, 3})
            QTest::addRow("%d to %d", from, to) << from << to << true;
        for (int from : {1, 2, 4})
            QTest::addRow("%d to %d", from, to) << from << to << false;
    }
}

void TestOptionPages::cropBoxStateAfterSwitch()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, enabled);
    selectType(from);
    selectType(to);
    QCOMPARE(box("ChSizeCut")->isEnabled(), enabled);
    // Whatever its enabled state, the crop box is never left ticked after a switch.
    QVERIFY(!box("ChSizeCut")->isChecked());
}

// All eight TSY fields are first set to 40. Choosing the watermark type resets them to 0, 0, 5, 5,
// 0, 0, 5, 5 and asks once for a TSY change with argument 0.
void TestOptionPages::watermarkTypeResetsRectangles()
{
    for (int i = 0; i < 8; ++i)
        edit(QStringLiteral("TSY%1").arg(i).toLatin1().constData())->setText(QStringLiteral("40"));
    QSignalSpy spy(pages(), &OptionPages::tsyChangeRequested);
    selectType(4);
    const QStringList expected = {"0", "0", "5", "5", "0", "0", "5", "5"};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(edit(QStringLiteral("TSY%1").arg(i).toLatin1().constData())->text(), expected[i]);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QVERIFY(!box("ChSizeCut")->isEnabled());

    // The text watermark's label on the preview shows for this type only.
    QLabel *lsy = m_window->framePreview()->textLabel();
    // The preview's text label is shown while type 4 is selected and hidden for type 3, and it
    // comes back when 4 is chosen again.
    QVERIFY(!lsy->isHidden());
    selectType(3);
    QVERIFY(lsy->isHidden());
    selectType(4);
    QVERIFY(!lsy->isHidden());
}

// Leaving the merge and fake MTV pages and coming back restores their defaults: the merge page
// returns to same-source ticked, with the size list disabled and reset to 1920x1080; the fake MTV
// page returns to TMax 30 with ChB and ChMatch ticked.
void TestOptionPages::mergeTypeResetsOptions()
{
    selectType(2);
    box("ChAllSame")->setChecked(false);
    // Unticking the same-source box enables the size list, so an edited size can be typed in
    // before the switch away.
    QVERIFY(list("CmbVSize")->isEnabled());
    list("CmbVSize")->setEditText(QStringLiteral("1280x720"));
    selectType(1);
    edit("TMax")->setText(QStringLiteral("12"));
    box("ChB")->setChecked(false);
    box("ChMatch")->setChecked(false);
    selectType(2);
    QVERIFY(box("ChAllSame")->isChecked());
    QVERIFY(!list("CmbVSize")->isEnabled());
    QCOMPARE(list("CmbVSize")->currentText(), QStringLiteral("1920x1080"));
    selectType(1);
    QCOMPARE(edit("TMax")->text(), QStringLiteral("30"));
    QVERIFY(box("ChB")->isChecked());
    QVERIFY(box("ChMatch")->isChecked());
}

void TestOptionPages::splitModesExcludeEachOther()
{
    pages()->applyStartupDefaults();
    QSignalSpy checks(pages(), &OptionPages::rangeCheckRequested);
    // Ticking split-by-count resets the count from 7 to 2, disables the segment-length list, and
    // requests exactly one range check, naming TDivNum as the field to check.
    edit("TDivNum")->setText(QStringLiteral("7"));
    box("ChDivNum")->setChecked(true);
    QCOMPARE(edit("TDivNum")->text(), QStringLiteral("2"));
    QVERIFY(!list("CmbSegLength")->isEnabled());
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks.at(0).at(0).value<QWidget *>(), static_cast<QWidget *>(edit("TDivNum")));

    // The by-count and from-list split modes untick each other; the from-list mode enables Frame4,
    // and either mode keeps the segment-length list disabled.
    box("ChDivFrom")->setChecked(true);
    QVERIFY(!box("ChDivNum")->isChecked());
    QVERIFY(find("Frame4")->isEnabled());
    QVERIFY(!list("CmbSegLength")->isEnabled());

    box("ChDivNum")->setChecked(true);
    QVERIFY(!box("ChDivFrom")->isChecked());
    QVERIFY(!find("Frame4")->isEnabled());
    QVERIFY(!list("CmbSegLength")->isEnabled());

    // With neither split mode ticked, the segment-length list is enabled again.
    box("ChDivNum")->setChecked(false);
    QVERIFY(list("CmbSegLength")->isEnabled());
}

void TestOptionPages::percentResetsPartsAndMargins()
{
    pages()->applyStartupDefaults();
    box("ChSizeCut")->setChecked(true);
    edit("TCutSize1")->setText(QStringLiteral("30"));
    edit("TDivNum")->setText(QStringLiteral("9"));
    // Ticking percent resets both the part count (9 back to 2) and the crop margin TCutSize1 (30
    // back to 0).
    box("ChPercent")->setChecked(true);
    QCOMPARE(edit("TDivNum")->text(), QStringLiteral("2"));
    QCOMPARE(edit("TCutSize1")->text(), QStringLiteral("0"));
    QVERIFY(box("ChPercent")->isEnabled());

    // Unticking the picture crop unticks percent; with neither mode it is disabled.
    box("ChSizeCut")->setChecked(false);
    QVERIFY(!box("ChPercent")->isChecked());
    QVERIFY(!box("ChPercent")->isEnabled());
    // With split-by-count ticked, turning the picture crop on and off leaves percent enabled, so
    // percent stays available while either mode is on.
    box("ChDivNum")->setChecked(true);
    box("ChSizeCut")->setChecked(true);
    box("ChSizeCut")->setChecked(false);
    QVERIFY(box("ChPercent")->isEnabled());
}

void TestOptionPages::pictureCropWidensAndEnables()
{
    pages()->applyStartupDefaults();
    // On the crop page, ticking the picture crop unticks video-to-pictures, widens the pages, and
    // enables the crop presets and the percent-margin box, with all four margin fields enabled at
    // "0".
    selectType(3);
    box("ChFrame")->setChecked(true);
    box("ChSizeCut")->setChecked(true);
    QVERIFY(pages()->isWide());
    QVERIFY(!find("Frame1")->isHidden());
    QVERIFY(!box("ChFrame")->isChecked());
    QVERIFY(list("CmbCut")->isEnabled());
    QVERIFY(box("ChPercentCut")->isEnabled());
    for (const char *name : {"TCutSize0", "TCutSize1", "TCutSize2", "TCutSize3"}) {
        QVERIFY(edit(name)->isEnabled());
        QCOMPARE(edit(name)->text(), QStringLiteral("0"));
    }
    // Unticking the crop narrows the pages again and unticks and disables percent margins, the
    // presets and the margin fields.
    box("ChPercentCut")->setChecked(true);
    box("ChSizeCut")->setChecked(false);
    QVERIFY(!pages()->isWide());
    QVERIFY(!box("ChPercentCut")->isChecked());
    QVERIFY(!box("ChPercentCut")->isEnabled());
    QVERIFY(!list("CmbCut")->isEnabled());
    QVERIFY(!edit("TCutSize0")->isEnabled());
}

// The watermark page needs its preview, even when the crop was ticked before.
void TestOptionPages::watermarkStaysWideAfterCrop()
{
    // The crop box is ticked before the watermark type is chosen; the switch unticks it while the
    // pages stay wide, and type 5 narrows them again.
    pages()->applyStartupDefaults();
    box("ChSizeCut")->setChecked(true);
    selectType(4);
    QVERIFY(!box("ChSizeCut")->isChecked());
    QVERIFY(pages()->isWide());
    selectType(5);
    QVERIFY(!pages()->isWide());
}

void TestOptionPages::videoToPictures()
{
    pages()->applyStartupDefaults();
    selectType(3);
    box("ChSizeCut")->setChecked(true);
    // The state set here (preset 2, trim-end ticked, draw-per unticked) is what ticking
    // video-to-pictures must override.
    list("CmbCut")->setCurrentIndex(2);
    box("ChReEnd")->setChecked(true);
    box("ChDrawPer")->setChecked(false);

    // Video-to-pictures ticks and enables draw-per, enables the frame count, clears and disables
    // the three trim modes, resets the preset to 0 with its forced size, and unticks the picture
    // crop.
    box("ChFrame")->setChecked(true);
    QVERIFY(box("ChDrawPer")->isChecked());
    QVERIFY(box("ChDrawPer")->isEnabled());
    QVERIFY(edit("TFrames")->isEnabled());
    for (const char *name : {"ChReHead", "ChReEnd", "ChReMid"}) {
        QVERIFY(!box(name)->isChecked());
        QVERIFY(!box(name)->isEnabled());
    }
    QCOMPARE(list("CmbCut")->currentIndex(), 0);
    QVERIFY(!list("CmbCut")->isEnabled());
    QVERIFY(!box("ChForce")->isChecked());
    QVERIFY(!box("ChForce")->isEnabled());
    QCOMPARE(pages()->forcedSizeArg(), QString());
    QVERIFY(!box("ChSizeCut")->isChecked());

    // Unticking it disables the frame fields and re-enables the trim modes, but the presets stay
    // disabled because the picture crop is now off.
    box("ChFrame")->setChecked(false);
    QVERIFY(!edit("TFrames")->isEnabled());
    QVERIFY(!box("ChDrawPer")->isEnabled());
    for (const char *name : {"ChReHead", "ChReEnd", "ChReMid"})
        QVERIFY(box(name)->isEnabled());
    QVERIFY(!list("CmbCut")->isEnabled());
}

void TestOptionPages::trimModes()
{
    box("ChReEnd")->setChecked(true);
    edit("TReCut2")->setText(QStringLiteral("1"));
    // The middle trim excludes head and end. Its fields TReCut2 and TReCut3 are enabled and reset
    // to "3000", even though TReCut2 was just set to "1".
    box("ChReMid")->setChecked(true);
    QVERIFY(!box("ChReHead")->isChecked());
    QVERIFY(!box("ChReEnd")->isChecked());
    QVERIFY(!edit("TReCut0")->isEnabled());
    QVERIFY(!edit("TReCut1")->isEnabled());
    for (const char *name : {"TReCut2", "TReCut3"}) {
        QVERIFY(edit(name)->isEnabled());
        QCOMPARE(edit(name)->text(), QStringLiteral("3000"));
    }
    // Head unticks middle and swaps which fields are enabled, while head and end may be ticked
    // together.
    box("ChReHead")->setChecked(true);
    QVERIFY(!box("ChReMid")->isChecked());
    QVERIFY(!edit("TReCut2")->isEnabled());
    QVERIFY(!edit("TReCut3")->isEnabled());
    QVERIFY(edit("TReCut0")->isEnabled());
    box("ChReEnd")->setChecked(true);
    QVERIFY(box("ChReHead")->isChecked()); // head and tail together
}

// Preset 0 is margin cropping with no forced size. Presets 1 to 3 force a fixed resolution, passed
// as " -s W:H " with a space on each side.
void TestOptionPages::cropPresets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("force");
    QTest::newRow("margins") << 0 << "分辨率：0x0，自动"
                             << "" << false;
    QTest::newRow("9:16") << 1 << "分辨率：720x1280"
                          << " -s 720:1280 " << true;
    QTest::newRow("16:9") << 2 << "分辨率：1280x720"
                          << " -s 1280:720 " << true;
    QTest::newRow("3:4") << 3 << "分辨率：720x960"
                         << " -s 720:960 " << true;
}

void TestOptionPages::cropPresets()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, arg);
    QFETCH(bool, force);
    pages()->applyStartupDefaults();
    selectType(3);
    box("ChSizeCut")->setChecked(true);
    box("ChPercentCut")->setChecked(true);
    // Setting (index + 1) % 4 first makes the final setCurrentIndex a real change; for example,
    // index 0 goes through 1 and back.
    list("CmbCut")->setCurrentIndex((index + 1) % 4);
    list("CmbCut")->setCurrentIndex(index);
    QCOMPARE(find<QLabel>("LSize")->text(), caption);
    QCOMPARE(pages()->forcedSizeArg(), arg);
    QCOMPARE(box("ChForce")->isChecked(), force);
    QCOMPARE(box("ChForce")->isEnabled(), force);
    // Percent margins belong to the margin crop only.
    QCOMPARE(box("ChPercentCut")->isEnabled(), !force);
    // A forcing preset also unticks the percent margins that were ticked above.
    if (force)
        QVERIFY(!box("ChPercentCut")->isChecked());
}

void TestOptionPages::forceUntickKeepsCaption()
{
    pages()->applyStartupDefaults();
    selectType(3);
    box("ChSizeCut")->setChecked(true);
    // Preset 1 forces 720x1280. Unticking the force keeps the caption but empties the size
    // argument, and ticking it again brings the argument back.
    list("CmbCut")->setCurrentIndex(1);
    box("ChForce")->setChecked(false);
    QCOMPARE(find<QLabel>("LSize")->text(), QStringLiteral("分辨率：720x1280"));
    QCOMPARE(pages()->forcedSizeArg(), QString());
    box("ChForce")->setChecked(true);
    QCOMPARE(pages()->forcedSizeArg(), QStringLiteral(" -s 720:1280 "));
    // Returning to the margin preset unticks and disables the force box, and leaves no size
    // argument.
    list("CmbCut")->setCurrentIndex(0);
    QVERIFY(!box("ChForce")->isChecked());
    QVERIFY(!box("ChForce")->isEnabled());
    QCOMPARE(pages()->forcedSizeArg(), QString());
}

void TestOptionPages::compressionAndPitch()
{
    pages()->applyStartupDefaults();
    selectType(6);
    // Ticking compression resets the quality from 9 to 0 and the CRF from 40 to 22, and enables
    // compress-only together with the quality spinner.
    edit("TQ")->setText(QStringLiteral("9"));
    edit("TCRF")->setText(QStringLiteral("40"));
    box("ChComp")->setChecked(true);
    QCOMPARE(edit("TQ")->text(), QStringLiteral("0"));
    QCOMPARE(edit("TCRF")->text(), QStringLiteral("22"));
    QVERIFY(box("ChCompOnly")->isEnabled());
    QVERIFY(find("UpDown3")->isEnabled());

    box("ChTone")->setChecked(true);
    QVERIFY(box("ChComp")->isChecked());
    QVERIFY(list("CmbTone")->isEnabled());
    // The page's pitch argument for level 3 must equal the free pitchFilterArg built for level 3
    // at 44100.
    list("CmbTone")->setCurrentIndex(3);
    QCOMPARE(pages()->pitchLevel(), 3);
    QCOMPARE(pages()->pitchFilterArg(), pitchFilterArg(3, 44100));

    // Compress-only unticks pitch, disables the output-type list, and resets the pitch level to 0
    // with the single-space argument.
    box("ChCompOnly")->setChecked(true);
    QVERIFY(!box("ChTone")->isChecked());
    QVERIFY(!list("CmbOutType")->isEnabled());
    QCOMPARE(list("CmbTone")->currentIndex(), 0);
    QCOMPARE(pages()->pitchFilterArg(), QStringLiteral(" "));
    QCOMPARE(pages()->pitchLevel(), 0);

    // Unticking compression resets the quality again, clears and disables compress-only,
    // re-enables the output types, and disables the quality spinner.
    edit("TQ")->setText(QStringLiteral("9"));
    box("ChComp")->setChecked(false);
    QCOMPARE(edit("TQ")->text(), QStringLiteral("0"));
    QVERIFY(!box("ChCompOnly")->isChecked());
    QVERIFY(!box("ChCompOnly")->isEnabled());
    QVERIFY(list("CmbOutType")->isEnabled());
    QVERIFY(!find("UpDown3")->isEnabled());
}

void TestOptionPages::audioExtractionUnticksOthers()
{
    pages()->applyStartupDefaults();
    selectType(6);
    box("ChComp")->setChecked(true);
    box("ChCompOnly")->setChecked(true);
    box("ChTone")->setChecked(true);
    // Ticking audio extraction last unticks all four other conversion options, even those ticked
    // just before it, and disables the pitch list.
    box("ChAudio")->setChecked(true);
    for (const char *name : {"ChComp", "ChCompOnly", "ChSubTitle", "ChTone"})
        QVERIFY2(!box(name)->isChecked(), name);
    QVERIFY(!list("CmbTone")->isEnabled());
}

void TestOptionPages::subtitleExtraction()
{
    pages()->applyStartupDefaults();
    selectType(6);
    box("ChAudio")->setChecked(true);
    // Subtitle and audio extraction untick each other. Choosing subtitles switches the subtitle
    // format from the startup "ass" to "srt" and enables the list, and audio disables the list
    // again.
    box("ChSubTitle")->setChecked(true);
    QVERIFY(!box("ChAudio")->isChecked());
    QCOMPARE(list("CmbSub")->currentText(), QStringLiteral("srt"));
    QVERIFY(list("CmbSub")->isEnabled());
    box("ChAudio")->setChecked(true);
    QVERIFY(!box("ChSubTitle")->isChecked());
    QVERIFY(!list("CmbSub")->isEnabled());
}

void TestOptionPages::dateOptionsExcludeEachOther()
{
    // The two date options exclude each other in both directions.
    box("ChDateMod")->setChecked(true);
    box("ChModDate")->setChecked(true);
    QVERIFY(!box("ChDateMod")->isChecked());
    box("ChDateMod")->setChecked(true);
    QVERIFY(!box("ChModDate")->isChecked());
}

void TestOptionPages::portraitFrame()
{
    box("ChSizeMe")->setChecked(false);
    // The portrait option enables Frame7 and ticks ChSizeMe again, after it was unticked just
    // above; unticking the portrait option disables the frame.
    box("ChHToV")->setChecked(true);
    QVERIFY(find("Frame7")->isEnabled());
    QVERIFY(box("ChSizeMe")->isChecked());
    box("ChHToV")->setChecked(false);
    QVERIFY(!find("Frame7")->isEnabled());
}

void TestOptionPages::padColourPicker()
{
    box("ChHToV")->setChecked(true);
    QWidget *pad = find("Picture2");
    // One scripted colour is given for the colour dialog. The first click takes it, and the second
    // click finds no answer left. The title count of 2 shows that a dialog opened on each click.
    m_script.answers = {QVariant::fromValue(QColor(10, 20, 30))};
    QTest::mouseClick(pad, Qt::LeftButton);
    QCOMPARE(boxColour(pad), QColor(10, 20, 30));
    // Cancelled: the colour stays.
    QTest::mouseClick(pad, Qt::LeftButton);
    QCOMPARE(boxColour(pad), QColor(10, 20, 30));
    QCOMPARE(m_script.shownTitles.size(), 2);
}

void TestOptionPages::spinnerStepsWithinRange()
{
    auto *spin = find<UpDown>("UpDown20");
    // TSY0 steps from 95 up to 96, and a further step leaves it at 96, so 96 is that spinner's
    // upper bound.
    edit("TSY0")->setText(QStringLiteral("95"));
    spin->stepBy(1);
    QCOMPARE(edit("TSY0")->text(), QStringLiteral("96"));
    spin->stepBy(1);
    QCOMPARE(edit("TSY0")->text(), QStringLiteral("96"));
    auto *angle = find<UpDown>("UpDown6");
    angle->stepBy(1); // a disabled spinner (text watermark off) does nothing
    QCOMPARE(edit("TAngle")->text(), QStringLiteral("0"));
    // Enabling Frame3 makes the angle spinner work. At -180 a step down is refused, and a step up
    // gives -179.
    find("Frame3")->setEnabled(true);
    edit("TAngle")->setText(QStringLiteral("-180"));
    angle->stepBy(-1);
    QCOMPARE(edit("TAngle")->text(), QStringLiteral("-180"));
    angle->stepBy(1);
    QCOMPARE(edit("TAngle")->text(), QStringLiteral("-179"));
    auto *max = find<UpDown>("UpDown1");
    // TMax starts at 30 and cannot step above it, but it steps down to 29.
    max->stepBy(1);
    QCOMPARE(edit("TMax")->text(), QStringLiteral("30"));
    max->stepBy(-1);
    QCOMPARE(edit("TMax")->text(), QStringLiteral("29"));
}

void TestOptionPages::adButtonBeeps()
{
    find<QPushButton>("CmdAd")->click();
    // The advert button only beeps, which the fixture's script counts.
    QCOMPARE(m_script.beeps, 1);
}

void TestOptionPages::fontLists()
{
    // Both pages get the names with the preferred one selected, and the sizes
    // 12 to 100 at 20 and 80; the previews follow the selections.
    const Ui::PageFakeMtv &mtv = *pages()->fakeMtv()->ui();
    const Ui::PageWatermark &mark = *pages()->watermark()->ui();
    // The stale entry added here must be gone after filling, so filling replaces the list contents
    // rather than adding to them.
    mtv.CmbFontname->addItem(QStringLiteral("stale entry"));
    const QStringList names{QStringLiteral("宋体"), QStringLiteral("微软雅黑"), QStringLiteral("楷体")};
    QSignalSpy preview(pages()->watermark(), &PageWatermark::fontPreviewChanged);
    fillFontLists(*pages()->fakeMtv()->ui(), *pages()->watermark()->ui(), names);

    for (const QComboBox *fontList : {mtv.CmbFontname, mark.CmbFontname2}) {
        QStringList listed;
        for (int i = 0; i < fontList->count(); ++i)
            listed << fontList->itemText(i);
        QCOMPARE(listed, names);
        QCOMPARE(fontList->currentText(), QStringLiteral("微软雅黑"));
    }
    for (const QComboBox *sizes : {mtv.CmbFontsize, mark.CmbFontsize2}) {
        // Sizes run from 12 to 100 in steps of one: 100 - 12 + 1 = 89 items, with index 88 being
        // "100".
        QCOMPARE(sizes->count(), 89);
        QCOMPARE(sizes->itemText(0), QStringLiteral("12"));
        QCOMPARE(sizes->itemText(88), QStringLiteral("100"));
    }
    QCOMPARE(mtv.CmbFontsize->currentText(), QStringLiteral("20"));
    QCOMPARE(mark.CmbFontsize2->currentText(), QStringLiteral("80"));
    // One change each for the name and the size of the watermark page.
    QCOMPARE(preview.size(), 2);
    QCOMPARE(mtv.LPre->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(mtv.LPre->font().pointSize(), 20);
    QCOMPARE(m_window->framePreview()->textLabel()->font().pointSize(), 80);

    // Without names the name lists stay without a selection.
    fillFontLists(*pages()->fakeMtv()->ui(), *pages()->watermark()->ui(), {});
    // Filling with no names empties both name lists, leaving the watermark list at index -1, while
    // the size list keeps its 80 selection.
    QCOMPARE(mtv.CmbFontname->count(), 0);
    QCOMPARE(mark.CmbFontname2->currentIndex(), -1);
    QCOMPARE(mark.CmbFontsize2->currentText(), QStringLiteral("80"));
}

// QTEST_MAIN provides main() and the application object, and the .moc include is needed because
// the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(TestOptionPages)
#include "test_option_pages.moc"
