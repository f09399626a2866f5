// The frame preview in the main window: a double click on a row shows its
// frame, a drag fills the watermark or crop boxes, a vanished file shows an
// empty box, and the execute button lays the picture where it was drawn.
#include "job_runner/tool_check.h"
#include "main_window/execute_handler.h"
#include "main_window/frame_preview.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/page_common.h"
#include "main_window/page_crop_trim.h"
#include "main_window/page_watermark.h"
#include "main_window/preview_box.h"
#include "main_window/side_lists.h"
#include "main_window/status_panel.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "job_fixture.h"
#include "test_support.h"
#include "window_fixture.h"
#include "dialog_texts.h"

#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_watermark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vtr;

namespace {

void send(QWidget *w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void drag(QWidget *box, QPointF from, QPointF to)
{
    send(box, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(box, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(box, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(box, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The user clicks into a box and leaves it again.
void enterAndLeave(QWidget *box)
{
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(box, &in);
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(box, &out);
}

QStringList texts(const QList<QLineEdit *> &boxes)
{
    QStringList out;
    for (const QLineEdit *b : boxes)
        out << b->text();
    return out;
}

} // namespace

class TestFramePreview : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void doubleClickShowsTheFrameAndADragFillsTheBoxes();
    void cropDragGivesMargins();
    void wholeDraggedMarginsReachTheSplit_data();
    void wholeDraggedMarginsReachTheSplit();
    void draggedMarginsOutliveLeavingTheirBoxes_data();
    void draggedMarginsOutliveLeavingTheirBoxes();
    void vanishedFileShowsAnEmptyBox();
    void executeLaysThePictureWhereItWasDrawn();
    void colourBlockCoversTheDrawnRegion();

private:
    bool preview(int row = 0);
    // The frame at 1 s of a video.
    QImage frameOf(const QString &video) const;
    Ui::FVantorclip *ui() const { return m_window->ui(); }
    Ui::PageWatermark *mark() const { return m_window->pages()->watermark()->ui(); }
    PreviewBox *box() const { return m_window->framePreview()->box(); }

    QString m_clip; // 320x240
    QString m_wide; // 1 s, 1920x1080
};

void TestFramePreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    test::ClipSpec shape;
    shape.width = 320;
    shape.height = 240;
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"), shape);
    QVERIFY(!m_clip.isEmpty());
    test::ClipSpec wide;
    wide.seconds = 1;
    wide.width = 1920;
    wide.height = 1080;
    wide.extra = {QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    m_wide = test::makeClip(m_dir.path(), QStringLiteral("wide.mp4"), wide);
    QVERIFY(!m_wide.isEmpty());
}

void TestFramePreview::init()
{
    startWindow(m_dir.filePath(QStringLiteral("work")), true);
    ui()->LOutDir->setText(m_dir.filePath(QStringLiteral("out")));
    QDir().mkpath(ui()->LOutDir->text());
}

void TestFramePreview::cleanup()
{
    QVERIFY(endWindow());
}

bool TestFramePreview::preview(int row)
{
    QSignalSpy shown(m_window->framePreview(), &FramePreview::previewShown);
    ui()->MSF->setCurrentCell(row, 0);
    Q_EMIT ui()->MSF->cellDoubleClicked(row, 0);
    return shown.wait(30000) && shown.last().first().toBool();
}

QImage TestFramePreview::frameOf(const QString &video) const
{
    const QString frame = m_dir.filePath(QStringLiteral("frame.png"));
    QFile::remove(frame);
    if (test::runProgram(test::ffmpegPath(),
                         {"-v", "error", "-y", "-ss", "1", "-i", video, "-frames:v", "1", "-update", "1", frame})
        != 0)
        return {};
    return QImage(frame);
}

void TestFramePreview::doubleClickShowsTheFrameAndADragFillsTheBoxes()
{
    m_window->mediaList()->appendRow(test::mediaRow(m_clip, 2, 320, 240));
    // Not in use on the split page: nothing happens.
    ui()->CmbType->setCurrentIndex(0);
    QSignalSpy shown(m_window->framePreview(), &FramePreview::previewShown);
    Q_EMIT ui()->MSF->cellDoubleClicked(0, 0);
    QVERIFY(!shown.wait(1500));
    QVERIFY(!box()->hasPicture());

    ui()->CmbType->setCurrentIndex(4);
    QVERIFY(preview());
    QCOMPARE(box()->size(), QSize(320, 240));
    QCOMPARE(box()->frame().size(), QSize(320, 240));

    drag(box(), QPointF(96, 72), QPointF(32, 24)); // up and to the left
    QCOMPARE(texts({mark()->TSY0, mark()->TSY1, mark()->TSY2, mark()->TSY3}), QStringList({"10", "10", "20", "20"}));
    QCOMPARE(box()->shape(0), QRectF(32, 24, 64, 48));

    // The second picture's rectangle takes the next drag; past the frame it is cut.
    mark()->ChAddSY->click();
    mark()->ChSY2->click();
    QVERIFY(box()->shape2Visible());
    drag(box(), QPointF(160, 120), QPointF(400, 300));
    QCOMPARE(texts({mark()->TSY4, mark()->TSY5, mark()->TSY6, mark()->TSY7}), QStringList({"50", "50", "50", "50"}));
    QCOMPARE(texts({mark()->TSY0, mark()->TSY1, mark()->TSY2, mark()->TSY3}), QStringList({"10", "10", "20", "20"}));
    // A typed value moves its rectangle.
    mark()->TSY4->setText(QStringLiteral("25"));
    QCOMPARE(box()->shape(1).left(), 80.0);
}

void TestFramePreview::cropDragGivesMargins()
{
    m_window->mediaList()->appendRow(test::mediaRow(m_clip, 2, 320, 240));
    ui()->CmbType->setCurrentIndex(3);
    ui()->ChSizeCut->setChecked(true);
    QVERIFY(preview());
    drag(box(), QPointF(32, 24), QPointF(288, 216));
    QCOMPARE(texts({ui()->TCutSize0, ui()->TCutSize1, ui()->TCutSize2, ui()->TCutSize3}),
             QStringList({"24", "24", "32", "32"}));
    ui()->ChPercentCut->setChecked(true);
    QCOMPARE(texts({ui()->TCutSize0, ui()->TCutSize1, ui()->TCutSize2, ui()->TCutSize3}),
             QStringList({"10", "10", "10", "10"}));
}

void TestFramePreview::wholeDraggedMarginsReachTheSplit_data()
{
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QStringList>("margins");
    QTest::newRow("pixels") << false << QStringList({"107.5356", "434.7972", "192", "1152"});
    QTest::newRow("percent") << true << QStringList({"9.957", "40.259", "10", "60"});
}

// Margins written by a drag are longer than what may be typed; they reach the
// split's crop whole, and the piece has the size that was drawn.
void TestFramePreview::wholeDraggedMarginsReachTheSplit()
{
    QFETCH(bool, percent);
    QFETCH(QStringList, margins);
    m_window->mediaList()->appendRow(test::mediaRow(m_wide, 1, 1920, 1080));
    ui()->CmbType->setCurrentIndex(0);
    ui()->ChSizeCut->setChecked(true);
    ui()->ChPercentCut->setChecked(percent);
    QVERIFY(preview());
    QCOMPARE(box()->size(), QSize(410, 231));
    // Top 23 of 231, height 115 of 231, left 41 of 410, width 123 of 410.
    drag(box(), QPointF(41, 23), QPointF(164, 138));
    QCOMPARE(texts({ui()->TCutSize0, ui()->TCutSize1, ui()->TCutSize2, ui()->TCutSize3}), margins);

    const QString logs = m_work + QStringLiteral("/logs");
    QDir(logs).removeRecursively();
    // The precise-cut hint, then the final question (the folder stays shut).
    m_script.answers = {QVariant::fromValue(ui::Answer::Yes), QVariant::fromValue(ui::Answer::No)};
    ui()->CmdDo->click();
    QVERIFY(!m_window->executeHandler()->running());
    QStringList lines;
    for (const QFileInfo &log : QDir(logs).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(log.filePath());
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(f.readLine());
    }
    // The crop opens the picture's chain; the H.264 picture filter follows it.
    QCOMPARE(lines.filter(QStringLiteral("-vf crop=576:538:192:108,")).size(), 1);
    const test::MediaFacts piece = test::mediaFacts(QDir(ui()->LOutDir->text()).filePath(QStringLiteral("wide_1.mp4")));
    QCOMPARE(QSize(piece.width, piece.height), QSize(576, 538));
}

void TestFramePreview::draggedMarginsOutliveLeavingTheirBoxes_data()
{
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QStringList>("margins");
    QTest::addColumn<QString>("typed");  // then typed into the bottom box
    QTest::addColumn<QString>("capped"); // what leaving makes of it
    QTest::newRow("pixels") << false << QStringList({"107.5356", "434.7972", "192", "1152"}) << "900"
                            << "400";
    QTest::newRow("percent") << true << QStringList({"9.957", "40.259", "10", "60"}) << "300"
                             << "25";
}

// The limits of the margin boxes are for typed values: a margin the drag
// wrote, beyond them, stays what it is when its box is entered and left, and
// the crop keeps the drawn size. An edit of it is checked again.
void TestFramePreview::draggedMarginsOutliveLeavingTheirBoxes()
{
    QFETCH(bool, percent);
    QFETCH(QStringList, margins);
    QFETCH(QString, typed);
    QFETCH(QString, capped);
    m_window->mediaList()->appendRow(test::mediaRow(m_wide, 1, 1920, 1080));
    ui()->CmbType->setCurrentIndex(3);
    ui()->ChSizeCut->setChecked(true);
    ui()->ChPercentCut->setChecked(percent);
    QVERIFY(preview());
    drag(box(), QPointF(41, 23), QPointF(164, 138));
    const QList<QLineEdit *> boxes = {ui()->TCutSize0, ui()->TCutSize1, ui()->TCutSize2, ui()->TCutSize3};
    QCOMPARE(texts(boxes), margins);
    for (QLineEdit *margin : boxes)
        enterAndLeave(margin);
    QCOMPARE(texts(boxes), margins);

    // A crop without trimming: the precise-cut hint, then the final question.
    Ui::PageCropTrim *crop = m_window->pages()->cropTrim()->ui();
    crop->ChReHead->setChecked(true);
    crop->TReCut0->setText(QStringLiteral("0"));
    m_script.answers = {QVariant::fromValue(ui::Answer::Yes), QVariant::fromValue(ui::Answer::No)};
    ui()->CmdDo->click();
    QVERIFY(!m_window->executeHandler()->running());
    QVERIFY2(ui()->MSF->item(0, 6)->text().startsWith(QStringLiteral("裁剪Ok")),
             qPrintable(ui()->MSF->item(0, 6)->text()));
    const test::MediaFacts out = test::mediaFacts(QDir(ui()->LOutDir->text()).filePath(QStringLiteral("wide.mp4")));
    QCOMPARE(QSize(out.width, out.height), QSize(576, 538));

    // Typed over, the bottom margin is held to the limit of its unit.
    ui()->TCutSize1->selectAll();
    QTest::keyClicks(ui()->TCutSize1, typed);
    QCOMPARE(ui()->TCutSize1->text(), typed);
    enterAndLeave(ui()->TCutSize1);
    QCOMPARE(ui()->TCutSize1->text(), capped);
    QCOMPARE(texts({ui()->TCutSize0, ui()->TCutSize2, ui()->TCutSize3}),
             QStringList({margins.at(0), margins.at(2), margins.at(3)}));
}

void TestFramePreview::vanishedFileShowsAnEmptyBox()
{
    const QString gone = m_dir.filePath(QStringLiteral("gone.mp4"));
    QVERIFY(QFile::copy(m_clip, gone));
    m_window->mediaList()->appendRow(test::mediaRow(m_clip, 2, 320, 240));
    m_window->mediaList()->appendRow(test::mediaRow(gone, 2, 1920, 1080));
    ui()->CmbType->setCurrentIndex(4);
    QVERIFY(preview(0));
    QVERIFY(QFile::remove(gone));
    QVERIFY(!preview(1));
    // No earlier video's frame: an empty box of the row's size and a note.
    QVERIFY(box()->frame().isNull());
    QCOMPARE(box()->size(), QSize(410, 231));
    QVERIFY(box()->note().contains(gone));
    QVERIFY(m_window->statusPanel(4).contains(QStringLiteral("无法预览")));
}

void TestFramePreview::executeLaysThePictureWhereItWasDrawn()
{
    QImage red(40, 30, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    const QString picture = m_dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(red.save(picture));
    m_window->mediaList()->appendRow(test::mediaRow(m_clip, 2, 320, 240));
    ui()->CmbType->setCurrentIndex(4);
    QVERIFY(preview());
    mark()->ChAddSY->click();
    m_window->sideLists()->setPath(SideLists::Pick::Watermark1, picture);
    drag(box(), QPointF(160, 0), QPointF(320, 120)); // the top-right quarter

    m_script.answers = {QVariant::fromValue(ui::Answer::No)}; // do not open the output folder
    QSignalSpy panel4(m_window->findChild<StatusPanel *>(QStringLiteral("StbPanel4")), &StatusPanel::textChanged);
    ui()->CmdDo->click();
    QVERIFY(!m_window->executeHandler()->running());
    QVERIFY2(ui()->MSF->item(0, 6)->text().startsWith(QStringLiteral("水印Ok")),
             qPrintable(ui()->MSF->item(0, 6)->text()));

    const QImage image = frameOf(QDir(ui()->LOutDir->text()).filePath(QStringLiteral("clip.mp4")));
    const QColor inside = image.pixelColor(240, 60);
    QVERIFY(inside.red() > 200 && inside.green() < 60 && inside.blue() < 60);
    const QColor outside = image.pixelColor(80, 180);
    QVERIFY(!(outside.red() > 200 && outside.green() < 60 && outside.blue() < 60));
    // The row's end shows in the panel before the run's end replaces it.
    QStringList panelTexts;
    for (const QList<QVariant> &change : std::as_const(panel4))
        panelTexts += change.first().toString();
    QVERIFY2(panelTexts.size() >= 2
                 && panelTexts.at(panelTexts.size() - 2).startsWith(QStringLiteral("状态：水印Ok！")),
             qPrintable(panelTexts.join(u'|')));
    // The label still names the user's picture.
    QCOMPARE(m_window->sideLists()->path(SideLists::Pick::Watermark1), picture);
}

// "色块遮盖": a block of the chosen colour over the drawn region. The end
// question comes while the panel still shows the row's end; the label of
// picture 1 names the block's picture afterwards.
void TestFramePreview::colourBlockCoversTheDrawnRegion()
{
    m_window->mediaList()->appendRow(test::mediaRow(m_clip, 2, 320, 240));
    ui()->CmbType->setCurrentIndex(4);
    QVERIFY(preview());
    mark()->Option3->click();
    setBoxColour(mark()->PColor, QColor(0, 0, 255));
    drag(box(), QPointF(160, 0), QPointF(320, 120)); // the top-right quarter

    // Each text of panel 4 with the number of message boxes shown before it.
    QList<QPair<qsizetype, QString>> panel4;
    connect(m_window->findChild<StatusPanel *>(QStringLiteral("StbPanel4")), &StatusPanel::textChanged, this,
            [&](const QString &text) {
                panel4.append({m_script.shownMessages.size(), text});
            });
    m_script.answers = {QVariant::fromValue(ui::Answer::No)}; // do not open the output folder
    ui()->CmdDo->click();
    QVERIFY(!m_window->executeHandler()->running());
    QCOMPARE(m_script.shownMessages, QStringList{test::kFinished});
    QVERIFY2(ui()->MSF->item(0, 6)->text().startsWith(QStringLiteral("水印Ok")),
             qPrintable(ui()->MSF->item(0, 6)->text()));

    // The panel as the question came up, and after it.
    QString asked;
    for (const auto &[shown, text] : std::as_const(panel4))
        if (shown == 0)
            asked = text;
    QVERIFY2(asked.startsWith(QStringLiteral("状态：水印Ok！")), qPrintable(asked));
    QVERIFY2(m_window->statusPanel(4).startsWith(QStringLiteral("状态：处理完毕，总耗时：")),
             qPrintable(m_window->statusPanel(4)));

    const QImage image = frameOf(QDir(ui()->LOutDir->text()).filePath(QStringLiteral("clip.mp4")));
    const QColor inside = image.pixelColor(240, 60);
    QVERIFY(inside.blue() > 200 && inside.red() < 60 && inside.green() < 60);
    const QColor outside = image.pixelColor(80, 180);
    QVERIFY(!(outside.blue() > 200 && outside.red() < 60 && outside.green() < 60));
    // The block was picture 1 of the run; the label says so afterwards.
    const QString block = QDir(m_work).filePath(QStringLiteral("SY.bmp"));
    QVERIFY(QFileInfo::exists(block));
    QCOMPARE(m_window->sideLists()->path(SideLists::Pick::Watermark1), block);
    QCOMPARE(mark()->LSY1->text(), block);
    QVERIFY(!mark()->ChAddSY->isChecked());
}

QTEST_MAIN(TestFramePreview)
#include "test_frame_preview.moc"
