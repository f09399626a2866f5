#include "main_window/option_pages.h"

#include "ui_fvantorclip.h"
#include "ui_page_convert.h"
#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"
#include "ui_page_watermark.h"

#include "job_runner/job_types.h"
#include "job_runner/option_args.h"
#include "main_window/job_type_table.h"
#include "main_window/page_ad.h"
#include "main_window/page_common.h"
#include "main_window/page_convert.h"
#include "main_window/page_crop_trim.h"
#include "main_window/page_fake_mtv.h"
#include "main_window/page_merge.h"
#include "main_window/page_split.h"
#include "main_window/page_subtitle.h"
#include "main_window/page_watermark.h"

#include <QLayout>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>

namespace vtr {

namespace {

constexpr double kTwipsPerPixel = 15.0; // at 96 dpi

const QStringList kSeparators = {QStringLiteral("-"), QStringLiteral("_"), QStringLiteral(" "), QStringLiteral("#")};

void putIntoPage(QWidget *tabPage, QWidget *page)
{
    auto *layout = new QVBoxLayout(tabPage);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(page);
}

} // namespace

OptionPages::OptionPages(QMainWindow &window, Ui::FVantorclip &main)
    : QObject(&window)
    , m_window(&window)
    , m_main(&main)
{
    placePages();

    // Design state of the controls outside the pages that the handlers drive.
    startWithoutSelection(m_main->CmbType);
    m_main->ChPercentCut->setEnabled(false);
    updateWindowWidth();

    setupConnections();
}

OptionPages::~OptionPages() = default;

void OptionPages::placePages()
{
    m_split = new PageSplit;
    m_fakeMtv = new PageFakeMtv;
    m_merge = new PageMerge;
    m_cropTrim = new PageCropTrim;
    m_watermark = new PageWatermark;
    m_subtitle = new PageSubtitle;
    m_convert = new PageConvert;
    m_ad = new PageAd;
    // The first tab shows at start; the others' pages wait for their layouts
    // (layOutAllPages) as children of their tabs.
    putIntoPage(m_main->Page0, m_split);
    m_notLaidOut = {{m_main->Page1, m_fakeMtv},   {m_main->Page2, m_merge},    {m_main->Page3, m_cropTrim},
                    {m_main->Page4, m_watermark}, {m_main->Page5, m_subtitle}, {m_main->Page6, m_convert},
                    {m_main->Page7, m_ad}};
    for (const auto &[tabPage, page] : std::as_const(m_notLaidOut))
        page->setParent(tabPage);
    connect(m_main->SSTab1, &QTabWidget::currentChanged, this, [this] {
        layOutPage(m_main->SSTab1->currentWidget());
        sizeByCurrentPage();
    });
    sizeByCurrentPage();
}

// The tabs' stack is as large as its largest page; only the page on show
// should count, or the window could not become narrow again once the wide
// watermark page had been laid out.
void OptionPages::sizeByCurrentPage()
{
    QTabWidget *tabs = m_main->SSTab1;
    for (int i = 0; i < tabs->count(); ++i) {
        const bool current = i == tabs->currentIndex();
        tabs->widget(i)->setSizePolicy(current ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                       current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    tabs->updateGeometry(); // the window's layout asks the tabs again
}

void OptionPages::layOutPage(QWidget *tabPage)
{
    for (qsizetype i = 0; i < m_notLaidOut.size(); ++i) {
        if (m_notLaidOut.at(i).first == tabPage) {
            putIntoPage(tabPage, m_notLaidOut.at(i).second);
            m_notLaidOut.removeAt(i);
            return;
        }
    }
}

void OptionPages::layOutAllPages()
{
    while (!m_notLaidOut.isEmpty())
        layOutPage(m_notLaidOut.constFirst().first);
}

void OptionPages::setupConnections()
{
    connect(m_main->CmbType, &QComboBox::currentIndexChanged, this, &OptionPages::onJobTypeChanged);
    connect(m_main->ChSizeCut, &QCheckBox::toggled, this, &OptionPages::onSizeCutToggled);
    connect(m_split->ui()->ChPercent, &QCheckBox::toggled, this, &OptionPages::onPercentToggled);
    connect(m_cropTrim->ui()->ChFrame, &QCheckBox::toggled, this, &OptionPages::onFrameToggled);
    connect(m_cropTrim->ui()->CmbCut, &QComboBox::currentIndexChanged, this, &OptionPages::onCutPresetChanged);
    connect(m_cropTrim->ui()->ChForce, &QCheckBox::toggled, this, &OptionPages::onForceToggled);
    connect(m_split, &PageSplit::rangeCheckRequested, this, &OptionPages::rangeCheckRequested);
    connect(m_watermark, &PageWatermark::rangeCheckRequested, this, &OptionPages::rangeCheckRequested);
}

void OptionPages::applyStartupDefaults()
{
    Ui::PageConvert *convert = m_convert->ui();
    Ui::PageWatermark *watermark = m_watermark->ui();
    Ui::PageSplit *split = m_split->ui();

    convert->CmbTone->setCurrentIndex(0);
    watermark->CmbPos->setCurrentIndex(0);
    convert->CmbSub->setCurrentIndex(0);
    {
        QComboBox *sep = m_fakeMtv->ui()->CmbSep;
        const QSignalBlocker block(sep);
        sep->clear();
        sep->addItems(kSeparators);
        sep->setCurrentIndex(-1); // no separator until one is chosen
    }
    watermark->CmbSYFrom->setCurrentIndex(1);
    convert->CmbOutType->setCurrentIndex(convert->CmbOutType->findText(QStringLiteral("*.mp4")));
    watermark->CmbTxtFrom->setCurrentIndex(0);
    split->CmbSize->setCurrentIndex(0);

    m_main->CmbType->setCurrentIndex(jobTypeIndex(JobType::Split));
    split->CmbSize->setCurrentIndex(0);
    split->CmbSegLength->setCurrentIndex(0);
    m_cropTrim->ui()->CmbCut->setCurrentIndex(int(CropPreset::Normal));
}

QString OptionPages::pitchFilterArg() const
{
    return m_convert->pitchFilterArg();
}

int OptionPages::pitchLevel() const
{
    return m_convert->pitchLevel();
}

void OptionPages::untick(QCheckBox *box, bool enabled)
{
    box->setChecked(false);
    box->setEnabled(enabled);
}

// The job-type switch: only the chosen type's page can be used.
void OptionPages::onJobTypeChanged(int index)
{
    QTabWidget *tabs = m_main->SSTab1;
    if (index < 0 || index >= tabs->count())
        return;
    tabs->setTabEnabled(index, true);
    tabs->setCurrentIndex(index);
    for (int i = 0; i < m_main->CmbType->count() && i < tabs->count(); ++i) {
        if (i != index)
            tabs->setTabEnabled(i, false);
    }
    if (m_lsy)
        m_lsy->setVisible(false);

    if (const std::optional<JobType> type = jobTypeAt(index)) {
        if (const auto chosen = jobTypeRow(*type).chosen)
            chosen(PageSetup{*m_main, *m_split->ui(), *m_fakeMtv->ui(), *m_merge->ui(), *m_watermark->ui(), m_lsy,
                             [this] { Q_EMIT tsyChangeRequested(0); }});
    }
    updateWindowWidth();
}

// The picture crop of the crop row.
void OptionPages::onSizeCutToggled()
{
    const bool on = m_main->ChSizeCut->isChecked();
    Ui::PageSplit *split = m_split->ui();
    split->ChPercent->setChecked(false);
    for (QLineEdit *box : {m_main->TCutSize0, m_main->TCutSize1, m_main->TCutSize2, m_main->TCutSize3}) {
        box->setEnabled(on);
        box->setText(QStringLiteral("0"));
    }
    split->ChPercent->setEnabled(on || split->ChDivNum->isChecked());
    QComboBox *cut = m_cropTrim->ui()->CmbCut;
    cut->setCurrentIndex(int(CropPreset::Normal));
    cut->setEnabled(on);
    if (on)
        m_cropTrim->ui()->ChFrame->setChecked(false);
    untick(m_main->ChPercentCut, on);
    updateWindowWidth();
}

// Percent of the split page: equal parts as a share of the duration, crop
// margins as a share of the frame.
void OptionPages::onPercentToggled()
{
    Ui::PageSplit *split = m_split->ui();
    split->TDivNum->setText(QStringLiteral("2"));
    Q_EMIT rangeCheckRequested(split->TDivNum);
    split->ChPercent->setEnabled(split->ChDivNum->isChecked() || m_main->ChSizeCut->isChecked());
    for (QLineEdit *box : {m_main->TCutSize0, m_main->TCutSize1, m_main->TCutSize2, m_main->TCutSize3})
        box->setText(QStringLiteral("0"));
}

// Video to pictures: no trimming and no crop meanwhile.
void OptionPages::onFrameToggled()
{
    Ui::PageCropTrim *crop = m_cropTrim->ui();
    const bool on = crop->ChFrame->isChecked();
    crop->ChDrawPer->setChecked(true);
    crop->ChDrawPer->setEnabled(on);
    crop->TFrames->setEnabled(on);
    if (on) {
        crop->TFrames->setFocus();
        crop->ChReHead->setChecked(false);
        crop->ChReEnd->setChecked(false);
        crop->ChReMid->setChecked(false);
        crop->CmbCut->setEnabled(false);
        crop->CmbCut->setCurrentIndex(int(CropPreset::Normal));
        for (QCheckBox *box : {crop->ChReHead, crop->ChReEnd, crop->ChReMid})
            box->setEnabled(false);
        m_main->ChSizeCut->setChecked(false);
    } else {
        for (QCheckBox *box : {crop->ChReHead, crop->ChReEnd, crop->ChReMid})
            box->setEnabled(true);
        crop->CmbCut->setEnabled(m_main->ChSizeCut->isChecked());
    }
}

// Crop presets: a centred preset forces its output size; the margin crop may
// be given in percent.
void OptionPages::onCutPresetChanged(int index)
{
    Ui::PageCropTrim *crop = m_cropTrim->ui();
    if (index >= 0) {
        if (index != int(CropPreset::Normal)) {
            crop->ChForce->setChecked(true);
            crop->ChForce->setEnabled(true);
            untick(m_main->ChPercentCut, false);
        } else {
            untick(crop->ChForce, false);
            m_main->ChPercentCut->setEnabled(m_main->ChSizeCut->isChecked());
        }
        crop->LSize->setText(forcedSizeCaption(index));
        m_forcedSizeArg = vtr::forcedSizeArg(index, true);
    }
    if (!crop->ChForce->isChecked())
        m_forcedSizeArg.clear();
}

// Unticking keeps the preset's crop but drops the forced size.
void OptionPages::onForceToggled()
{
    Ui::PageCropTrim *crop = m_cropTrim->ui();
    if (!crop->ChForce->isChecked()) {
        m_forcedSizeArg.clear();
        return;
    }
    const int index = crop->CmbCut->currentIndex();
    if (index < 0)
        return;
    crop->LSize->setText(forcedSizeCaption(index));
    m_forcedSizeArg = vtr::forcedSizeArg(index, true);
}

// The window is wide, uncovering the preview frame, for the watermark job
// and while the picture crop is ticked.
void OptionPages::updateWindowWidth()
{
    m_wide = jobTypeAt(m_main->CmbType->currentIndex()) == JobType::Watermark || m_main->ChSizeCut->isChecked();
    m_main->Frame1->setVisible(m_wide);
    // The layouts take the frame's width back now, not at their next
    // update: until then the window could not become narrow again.
    if (QLayout *layout = m_window->layout()) {
        if (QWidget *central = m_window->centralWidget(); central && central->layout())
            central->layout()->activate();
        layout->activate();
    }
    const int twips = m_wide ? kWideTwips : kNarrowTwips;
    m_window->resize(static_cast<int>(twips / kTwipsPerPixel), m_window->height());
}

} // namespace vtr
