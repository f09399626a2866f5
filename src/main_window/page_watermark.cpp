/*
 * Drives the watermark page. The constructor pairs spin buttons with their boxes, sets starting
 * colours and selections, and wires each control to a handler. The tick handlers for the two
 * pictures and the text watermark untick or reset one another, and each ends in applyModeRule,
 * which enables the logo-removal frame only while none of the three is ticked. Changes the preview
 * depends on leave as signals, so the window can redraw rectangles, the direction line or the font
 * label. Ticking the text watermark checks for the tool file through a replaceable function, and
 * may offer the setup download and end the program once it is saved.
 */
#include "main_window/page_watermark.h"

#include "ui_page_watermark.h"

#include "main_window/page_common.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"

#include <QFileInfo>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {

// Asked when the text watermark is ticked without the tool file; OK leads on to the download,
// Cancel only unticks the box.
const QString kResourceMissing =
    QStringLiteral("资源文件缺失，功能禁用，请重新获取安装包覆盖安装！\r\n立即下载安装包？");
// Shown instead of a download when the window has set no download function.
const QString kNoDownloader = QStringLiteral("本程序暂无安装包下载组件，无法下载！请重新获取安装包覆盖安装。");

} // namespace

PageWatermark::PageWatermark(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageWatermark>())
    , m_toolFileExists([] { return QFileInfo::exists(appState().installDir + QStringLiteral("/VtrMediaTool64.dll")); })
{
    m_ui->setupUi(this);
    // TSY0 to TSY3 hold the first picture's rectangle and TSY4 to TSY7 the second's;
    // onSecondPictureToggled and the index sent by regionBoxChanged rely on this order.
    m_tsy = {m_ui->TSY0, m_ui->TSY1, m_ui->TSY2, m_ui->TSY3, m_ui->TSY4, m_ui->TSY5, m_ui->TSY6, m_ui->TSY7};
    const std::array<UpDown *, 8> spinners = {m_ui->UpDown20, m_ui->UpDown21, m_ui->UpDown22, m_ui->UpDown23,
                                              m_ui->UpDown24, m_ui->UpDown25, m_ui->UpDown26, m_ui->UpDown27};
    // Spinner UpDown2n drives box TSYn, matched by array index.
    for (size_t i = 0; i < spinners.size(); ++i)
        spinners[i]->setBuddy(m_tsy[i]);
    m_ui->UpDown5->setBuddy(m_ui->TBlur);
    m_ui->UpDown6->setBuddy(m_ui->TAngle);

    // LSYColor is the box the text-colour picker edits, and PColor the one the block-colour picker
    // edits.
    setBoxColour(m_ui->LSYColor, Qt::white);
    setBoxColour(m_ui->PColor, QColor(192, 255, 255));

    startWithoutSelection(m_ui->CmbSYFrom);
    startWithoutSelection(m_ui->CmbPos);
    startWithoutSelection(m_ui->CmbTxtFrom);

    // Design state: the pictures' labels follow their boxes.
    m_ui->LSY1->setEnabled(m_ui->ChAddSY->isChecked());
    // Enabled later only while both picture boxes are ticked.
    m_ui->LSy2->setEnabled(false);
    setupConnections();
}

PageWatermark::~PageWatermark() = default;

QLineEdit *PageWatermark::tsy(int index) const
{
    // Any index outside 0 to 7, negative ones included, gives nullptr instead of reading past the
    // array.
    return index >= 0 && index < int(m_tsy.size()) ? m_tsy[index] : nullptr;
}

void PageWatermark::setupConnections()
{
    Ui::PageWatermark *u = m_ui.get();
    connect(u->ChAddSY, &QCheckBox::toggled, this, &PageWatermark::onAddPictureToggled);
    connect(u->ChSY2, &QCheckBox::toggled, this, &PageWatermark::onSecondPictureToggled);
    connect(u->ChSYTxt, &QCheckBox::toggled, this, &PageWatermark::onTextToggled);
    // Flipping the unit box checks the first position box at once, without waiting for that box to
    // be left.
    connect(u->ChPercent2, &QCheckBox::toggled, this, [this] { Q_EMIT rangeCheckRequested(m_ui->TSYPos0); });
    connect(u->ChTxtFrom, &QCheckBox::toggled, this, &PageWatermark::onTextFromToggled);
    connect(u->CmbTxtFrom, &QComboBox::currentIndexChanged, this, &PageWatermark::onTextSourceChanged);
    connect(u->CmbPos, &QComboBox::currentIndexChanged, this, &PageWatermark::onPositionChanged);
    // All three buttons share one handler that reads only Option3, so the toggles of both the
    // button left and the one chosen give the same result.
    for (QRadioButton *option : {u->Option1, u->Option2, u->Option3})
        connect(option, &QRadioButton::toggled, this, &PageWatermark::onRemovalMethodChanged);
    onDoubleClick(u->PColor, [this] { pickBlockColour(); });
    onClick(u->LSYColor, [this] { pickTextColour(); });
    for (int i = 0; i < int(m_tsy.size()); ++i)
        connect(m_tsy[i], &QLineEdit::textChanged, this, [this, i] { Q_EMIT regionBoxChanged(i); });
    connect(u->TAngle, &QLineEdit::textChanged, this, &PageWatermark::angleChanged);
    connect(u->ChB2, &QCheckBox::toggled, this, &PageWatermark::fontPreviewChanged);
    connect(u->ChI2, &QCheckBox::toggled, this, &PageWatermark::fontPreviewChanged);
    connect(u->CmbFontname2, &QComboBox::currentIndexChanged, this, &PageWatermark::fontPreviewChanged);
    connect(u->CmbFontsize2, &QComboBox::currentIndexChanged, this, &PageWatermark::fontPreviewChanged);
}

bool removingLogo(const Ui::PageWatermark &page)
{
    return !page.ChAddSY->isChecked() && !page.ChSY2->isChecked() && !page.ChSYTxt->isChecked();
}

bool PageWatermark::removingLogo() const
{
    return vtr::removingLogo(*m_ui);
}

void PageWatermark::applyModeRule()
{
    // Called at the end of every tick handler, so the frame is right whatever order the boxes
    // change in.
    m_ui->Frame6->setEnabled(removingLogo());
}

// "加水印": the picture watermark, alone (no text) and without the second picture.
void PageWatermark::onAddPictureToggled()
{
    const bool on = m_ui->ChAddSY->isChecked();
    m_ui->LSY1->setEnabled(on);
    // Computed before ChSY2 is unticked below; if that untick changes the box,
    // onSecondPictureToggled runs and sets LSy2 again.
    m_ui->LSy2->setEnabled(on && m_ui->ChSY2->isChecked());
    // Each setChecked runs that box's own handler when it changes the state, so the text and
    // second-picture settings are reset and ticking this box leaves the picture watermark alone.
    m_ui->ChSYTxt->setChecked(false);
    m_ui->ChSY2->setChecked(false);
    // The second picture can be ticked only while the first one is.
    m_ui->ChSY2->setEnabled(on);
    applyModeRule();
}

// "第二水印坐标": the second picture's rectangle, from its default place.
void PageWatermark::onSecondPictureToggled()
{
    // Runs on both tick and untick, so the second rectangle returns to 0, 0, 5, 5 either way; each
    // setText also fires regionBoxChanged for indexes 4 to 7.
    static const std::array<const char *, 4> rect = {"0", "0", "5", "5"};
    for (int i = 0; i < 4; ++i)
        m_tsy[4 + i]->setText(QLatin1String(rect[i]));
    const bool on = m_ui->ChSY2->isChecked();
    m_ui->Frame2->setEnabled(on);
    Q_EMIT secondRegionShown(on);
    m_ui->LSy2->setEnabled(m_ui->ChAddSY->isChecked() && on);
    applyModeRule();
}

// "文字水印": needs the 64-bit tool file; its settings start from the defaults.
void PageWatermark::onTextToggled()
{
    const bool on = m_ui->ChSYTxt->isChecked();
    // Only ticking looks for the tool file; unticking always goes on to the defaults.
    if (on && !m_toolFileExists()) {
        if (Dialogs::message(this, kResourceMissing, Icon::Error, Buttons::OkCancel, Answer::Ok) == Answer::Ok) {
            if (!m_setupDownload)
                Dialogs::message(this, kNoDownloader, Icon::Error, Buttons::Ok, Answer::Ok);
            else if (m_setupDownload()) {
                // The box stays ticked, because the program is ending so it can be reinstalled.
                Q_EMIT endRequested();
                return;
            }
        }
        m_ui->ChSYTxt->setChecked(false); // runs this handler again, unticked
        return;
    }
    // Ticking and unticking both restore the defaults: percent units, TSYPos0 at 0 and TSYPos1 at
    // 100, source index 1, bold on and italic off. Any of these that changes a box fires that
    // box's range check or font-preview signal.
    m_ui->Frame3->setEnabled(on);
    m_ui->ChPercent2->setChecked(true);
    m_ui->TSYPos0->setText(QStringLiteral("0"));
    m_ui->TSYPos1->setText(QStringLiteral("100"));
    m_ui->CmbSYFrom->setCurrentIndex(1);
    m_ui->ChB2->setChecked(true);
    m_ui->ChI2->setChecked(false);
    applyModeRule();
}

void PageWatermark::onTextFromToggled()
{
    m_ui->CmbTxtFrom->setEnabled(m_ui->ChTxtFrom->isChecked());
    // Set to the first source on each toggle; when this changes the index, onTextSourceChanged
    // enables the typed-text box.
    m_ui->CmbTxtFrom->setCurrentIndex(0);
}

// Only "固定文字" takes the typed text; the others come from the file.
void PageWatermark::onTextSourceChanged(int index)
{
    m_ui->TSYTxt->setEnabled(index == 0);
}

// Only "底部居中字幕水印" is available.
void PageWatermark::onPositionChanged(int index)
{
    // Index -1 (no selection) is left alone; resetting to 0 enters this handler again with 0,
    // which does nothing.
    if (index > 0) {
        m_ui->CmbPos->setCurrentIndex(0);
        Dialogs::beep();
    }
}

void PageWatermark::onRemovalMethodChanged()
{
    // Option3 is the block method, which takes a colour and no blur amount; the other two take a
    // blur amount and no colour.
    const bool block = m_ui->Option3->isChecked();
    m_ui->PColor->setEnabled(block);
    m_ui->UpDown5->setEnabled(!block);
}

// The colour dialog's Cancel changes nothing.
void PageWatermark::pickBlockColour()
{
    // Does nothing while another removal method is chosen and the box is disabled.
    if (m_ui->PColor->isEnabled())
        pickBoxColour(m_ui->PColor);
}

void PageWatermark::pickTextColour()
{
    // The preview is told only when pickBoxColour reports that a colour was picked.
    if (pickBoxColour(m_ui->LSYColor))
        Q_EMIT fontPreviewChanged();
}

} // namespace vtr
