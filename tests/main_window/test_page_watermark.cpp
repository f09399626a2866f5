/*
 * Exercises PageWatermark through its generated form: each test clicks or fills widgets, then
 * checks checked and enabled states, box texts and emitted signals. init builds a fresh page for
 * every test and installs m_script through ui::Dialogs::setScript, so the page's questions take
 * their replies from m_script.answers while its messages and beeps are recorded there. The page's
 * tool-file check is a lambda that reads m_toolFile, so a test clears that flag to take the
 * missing-file path. cleanup destroys the page before it removes the script.
 */
#include "main_window/page_common.h"
#include "main_window/page_watermark.h"
#include "shared/ui/dialogs.h"

#include "ui_page_watermark.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vtr;

class TestPageWatermark : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void modeRule_data();
    void modeRule();
    void secondPictureStartsAtItsDefault();
    void textWatermarkDefaults();
    void textWatermarkWithoutToolFile_data();
    void textWatermarkWithoutToolFile();
    void textSources();
    void onlyBottomCentreIsAvailable();
    void removalMethods();
    void colourDialogCancelChangesNothing();
    void regionBoxesReport();

private:
    // Reaches the page's form widgets; valid only between init and cleanup, while m_page holds a
    // page.
    Ui::PageWatermark *ui() const { return m_page->ui(); }
    std::unique_ptr<PageWatermark> m_page;
    ui::DialogScript m_script;
    // Reply of the page's tool-file check; init sets it back to true, so only a test that clears
    // it sees the missing-file path.
    bool m_toolFile = true;
};

void TestPageWatermark::init()
{
    // Drops the answers, messages and beeps left by the previous test before the new page can
    // raise any dialog.
    m_script = {};
    ui::Dialogs::setScript(&m_script);
    m_toolFile = true;
    m_page = std::make_unique<PageWatermark>();
    // The lambda captures this, so each call reads m_toolFile as it is then, not as it is now.
    m_page->setToolFileCheck([this] { return m_toolFile; });
}

void TestPageWatermark::cleanup()
{
    // Reset before the script is cleared, so the page never outlives the installed script.
    m_page.reset();
    ui::Dialogs::setScript(nullptr);
}

void TestPageWatermark::modeRule_data()
{
    // Boxes clicked in order: a = 加水印, 2 = 第二水印坐标, t = 文字水印.
    QTest::addColumn<QString>("clicks");
    // Expected checked states of the picture, second-picture and text boxes once all clicks are
    // done.
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("removal"); // Frame6 enabled
    // Whether ChSY2 can be clicked; in every row it is enabled exactly when a picture is ticked.
    QTest::addColumn<bool>("secondEnabled");
    QTest::newRow("nothing ticked: removal") << "" << false << false << false << true << false;
    QTest::newRow("picture") << "a" << true << false << false << false << true;
    QTest::newRow("two pictures") << "a2" << true << true << false << false << true;
    QTest::newRow("text") << "t" << false << false << true << false << false;
    QTest::newRow("picture then text keeps both") << "at" << true << false << true << false << true;
    // Order matters: at keeps both boxes, but ta ticks the text first and the later picture click
    // clears it.
    QTest::newRow("text then picture drops the text") << "ta" << true << false << false << false << true;
    // The second click on a unticks the picture and takes the second picture with it, so the page
    // is back in removal with ChSY2 disabled.
    QTest::newRow("second picture dropped with the first") << "a2a" << false << false << false << true << false;
    QTest::newRow("two pictures then text") << "a2t" << true << true << true << false << true;
}

void TestPageWatermark::modeRule()
{
    QFETCH(QString, clicks);
    QFETCH(bool, picture);
    QFETCH(bool, second);
    QFETCH(bool, text);
    QFETCH(bool, removal);
    QFETCH(bool, secondEnabled);
    for (const QChar c : clicks) {
        // Any character other than a and 2 means the text box, so the data rows use only a, 2 and
        // t.
        QCheckBox *box = c == u'a' ? ui()->ChAddSY : c == u'2' ? ui()->ChSY2 : ui()->ChSYTxt;
        box->click();
    }
    QCOMPARE(ui()->ChAddSY->isChecked(), picture);
    QCOMPARE(ui()->ChSY2->isChecked(), second);
    QCOMPARE(ui()->ChSYTxt->isChecked(), text);
    QCOMPARE(ui()->Frame6->isEnabled(), removal);
    QCOMPARE(ui()->ChSY2->isEnabled(), secondEnabled);
    // These rules hold in every row: LSY1 follows the picture box, LSy2 needs both pictures,
    // Frame2 follows the second picture and Frame3 the text box.
    QCOMPARE(ui()->LSY1->isEnabled(), picture);
    QCOMPARE(ui()->LSy2->isEnabled(), picture && second);
    QCOMPARE(ui()->Frame2->isEnabled(), second);
    QCOMPARE(ui()->Frame3->isEnabled(), text);
}

void TestPageWatermark::secondPictureStartsAtItsDefault()
{
    QSignalSpy shown(m_page.get(), &PageWatermark::secondRegionShown);
    ui()->ChAddSY->click();
    // Values away from the defaults show that ticking ChSY2 overwrites the region boxes with 0, 0,
    // 5, 5 instead of keeping what was typed.
    ui()->TSY4->setText(QStringLiteral("40"));
    ui()->TSY6->setText(QStringLiteral("30"));
    ui()->ChSY2->click();
    QCOMPARE(ui()->TSY4->text(), QStringLiteral("0"));
    QCOMPARE(ui()->TSY5->text(), QStringLiteral("0"));
    QCOMPARE(ui()->TSY6->text(), QStringLiteral("5"));
    QCOMPARE(ui()->TSY7->text(), QStringLiteral("5"));
    // The single click on ChSY2 gives exactly one secondRegionShown, and its argument is true.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.last().first().toBool(), true);
}

void TestPageWatermark::textWatermarkDefaults()
{
    // Set away from the defaults, so the click visibly resets them; the tool-file check returns
    // true here, so no message may appear.
    ui()->ChPercent2->setChecked(false);
    ui()->TSYPos0->setText(QStringLiteral("12"));
    ui()->ChI2->setChecked(true);
    ui()->ChSYTxt->click();
    QVERIFY(ui()->ChSYTxt->isChecked());
    QVERIFY(ui()->ChPercent2->isChecked());
    QCOMPARE(ui()->TSYPos0->text(), QStringLiteral("0"));
    QCOMPARE(ui()->TSYPos1->text(), QStringLiteral("100"));
    QCOMPARE(ui()->CmbSYFrom->currentIndex(), 1);
    QVERIFY(ui()->ChB2->isChecked());
    QVERIFY(!ui()->ChI2->isChecked());
    QVERIFY(m_script.shownMessages.isEmpty());
}

void TestPageWatermark::textWatermarkWithoutToolFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("download"); // 0 none on this system, 1 fails, 2 works
    // Total number of messages the page shows during the click.
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("endRequested");
    QTest::newRow("cancel") << int(ui::Answer::Cancel) << 0 << 1 << false;
    // With no downloader installed, a second message follows the first and nothing is downloaded.
    QTest::newRow("OK, no downloader: says so, downloads nothing") << int(ui::Answer::Ok) << 0 << 2 << false;
    QTest::newRow("OK, download fails") << int(ui::Answer::Ok) << 1 << 1 << false;
    QTest::newRow("OK, download works: the program ends") << int(ui::Answer::Ok) << 2 << 1 << true;
}

void TestPageWatermark::textWatermarkWithoutToolFile()
{
    QFETCH(int, answer);
    QFETCH(int, download);
    QFETCH(int, messages);
    QFETCH(bool, endRequested);
    m_toolFile = false;
    int downloads = 0;
    // Only rows 1 and 2 install a downloader; row 0 leaves the page without one.
    if (download > 0)
        m_page->setSetupDownload([&downloads, download] {
            ++downloads;
            return download == 2;
        });
    // One scripted reply, for the question raised on the missing file.
    m_script.answers = {QVariant::fromValue(ui::Answer(answer))};
    QSignalSpy ends(m_page.get(), &PageWatermark::endRequested);
    ui()->ChSYTxt->click();
    QCOMPARE(m_script.shownMessages.size(), messages);
    QVERIFY(m_script.shownMessages.first().startsWith(QStringLiteral("资源文件缺失，功能禁用")));
    // The downloader runs once, and only when it exists and the reply is OK; Cancel never
    // downloads.
    QCOMPARE(downloads, download > 0 && answer == int(ui::Answer::Ok) ? 1 : 0);
    QCOMPARE(ends.count(), endRequested ? 1 : 0);
    // After endRequested the page is not checked; otherwise the text box stays unticked and the
    // page falls back to removal, with the text defaults reset.
    if (!endRequested) {
        QVERIFY(!ui()->ChSYTxt->isChecked());
        QVERIFY(!ui()->Frame3->isEnabled());
        QVERIFY(ui()->ChPercent2->isChecked());
        QCOMPARE(ui()->TSYPos0->text(), QStringLiteral("0"));
        QCOMPARE(ui()->TSYPos1->text(), QStringLiteral("100"));
        QVERIFY(ui()->Frame6->isEnabled());
    }
}

void TestPageWatermark::textSources()
{
    ui()->ChSYTxt->click();
    // The ticked source combo starts at index 0, where the typed text stays editable; indexes 1
    // and 2 disable it, and unticking resets the combo to 0.
    ui()->ChTxtFrom->click();
    QVERIFY(ui()->CmbTxtFrom->isEnabled());
    QCOMPARE(ui()->CmbTxtFrom->currentIndex(), 0);
    QVERIFY(ui()->TSYTxt->isEnabled());
    ui()->CmbTxtFrom->setCurrentIndex(1);
    QVERIFY(!ui()->TSYTxt->isEnabled());
    ui()->CmbTxtFrom->setCurrentIndex(2);
    QVERIFY(!ui()->TSYTxt->isEnabled());
    ui()->ChTxtFrom->click();
    QVERIFY(!ui()->CmbTxtFrom->isEnabled());
    QCOMPARE(ui()->CmbTxtFrom->currentIndex(), 0);
    QVERIFY(ui()->TSYTxt->isEnabled());
}

void TestPageWatermark::onlyBottomCentreIsAvailable()
{
    ui()->CmbPos->setCurrentIndex(0);
    // Every index but 0 is refused: the combo snaps back and each attempt adds one beep, so beeps
    // ends at count - 1.
    for (int i = 1; i < ui()->CmbPos->count(); ++i) {
        ui()->CmbPos->setCurrentIndex(i);
        QCOMPARE(ui()->CmbPos->currentIndex(), 0);
    }
    QCOMPARE(m_script.beeps, ui()->CmbPos->count() - 1);
    QCOMPARE(ui()->CmbPos->currentText(), QStringLiteral("底部居中字幕水印"));
}

void TestPageWatermark::removalMethods()
{
    // Only Option3 enables PColor and only Option2 enables UpDown5.
    ui()->Option3->click();
    QVERIFY(ui()->PColor->isEnabled());
    QVERIFY(!ui()->UpDown5->isEnabled());
    ui()->Option2->click();
    QVERIFY(!ui()->PColor->isEnabled());
    QVERIFY(ui()->UpDown5->isEnabled());
    ui()->Option1->click();
    QVERIFY(!ui()->PColor->isEnabled());
}

void TestPageWatermark::colourDialogCancelChangesNothing()
{
    ui()->Option3->click();
    // Shown so the mouse events reach the colour boxes.
    m_page->show();
    const QColor block = boxColour(ui()->PColor);
    const QColor text = boxColour(ui()->LSYColor);
    QSignalSpy font(m_page.get(), &PageWatermark::fontPreviewChanged);
    // Cancel in both pickers, then a colour in each.
    m_script.answers = {QVariant::fromValue(QColor()), QVariant::fromValue(QColor())};
    // PColor reacts to a double click and LSYColor to a single click, and each takes the next
    // scripted colour in that order.
    QTest::mouseDClick(ui()->PColor, Qt::LeftButton);
    QTest::mouseClick(ui()->LSYColor, Qt::LeftButton);
    // An invalid QColor counts as Cancel: both colours stay as they were and no fontPreviewChanged
    // is emitted.
    QCOMPARE(boxColour(ui()->PColor), block);
    QCOMPARE(boxColour(ui()->LSYColor), text);
    QCOMPARE(font.count(), 0);
    m_script.answers = {QVariant::fromValue(QColor(Qt::red)), QVariant::fromValue(QColor(Qt::blue))};
    QTest::mouseDClick(ui()->PColor, Qt::LeftButton);
    QTest::mouseClick(ui()->LSYColor, Qt::LeftButton);
    QCOMPARE(boxColour(ui()->PColor), QColor(Qt::red));
    QCOMPARE(boxColour(ui()->LSYColor), QColor(Qt::blue));
    // Two accepted picks give a single fontPreviewChanged.
    QCOMPARE(font.count(), 1);
}

void TestPageWatermark::regionBoxesReport()
{
    QSignalSpy boxes(m_page.get(), &PageWatermark::regionBoxChanged);
    // Editing TSY6 emits regionBoxChanged once, with 6 as its first argument.
    ui()->TSY6->setText(QStringLiteral("33"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.first().first().toInt(), 6);
}

QTEST_MAIN(TestPageWatermark)
#include "test_page_watermark.moc"
