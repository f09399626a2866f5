/*
 * Builds the conversion page and keeps its check boxes consistent. Ticking audio, subtitle,
 * compression-only or pitch unticks the modes it cannot be combined with, and each untick runs
 * that box's own handler in turn. Compression and pitch may stay ticked together. The page also
 * records the chosen pitch level and a pitch filter text worked out for 44100 Hz. A left click on
 * Picture2 opens a colour dialog for the pad colour.
 */
#include "main_window/page_convert.h"

#include "ui_page_convert.h"

#include "job_runner/jobs/output_types.h"
#include "job_runner/option_args.h"
#include "main_window/page_common.h"
#include "shared/ui/dialogs.h"

#include <QMouseEvent>

namespace vtr {

namespace {
constexpr int kShownSampleRate = 44100;
} // namespace

PageConvert::PageConvert(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageConvert>())
{
    m_ui->setupUi(this);
    m_ui->UpDown3->setBuddy(m_ui->TQ);
    m_ui->UpDown4->setBuddy(m_ui->TCRF);
    setBoxColour(m_ui->Picture2, QColor(255, 0, 255));
    m_ui->CmbOutType->addItems(offeredOutputTypeTexts());
    // The lists start unselected with their signals blocked. The start-up's later
    // setCurrentIndex(0) on CmbTone is then a real change and runs onToneLevelChanged.
    startWithoutSelection(m_ui->CmbOutType);
    startWithoutSelection(m_ui->CmbSub);
    startWithoutSelection(m_ui->CmbTone);
    m_ui->Picture2->installEventFilter(this);
    setupConnections();
}

PageConvert::~PageConvert() = default;

void PageConvert::setupConnections()
{
    connect(m_ui->CmbTone, &QComboBox::currentIndexChanged, this, &PageConvert::onToneLevelChanged);
    connect(m_ui->ChTone, &QCheckBox::toggled, this, &PageConvert::onToneToggled);
    connect(m_ui->ChComp, &QCheckBox::toggled, this, &PageConvert::onCompToggled);
    connect(m_ui->ChCompOnly, &QCheckBox::toggled, this, &PageConvert::onCompOnlyToggled);
    connect(m_ui->ChAudio, &QCheckBox::toggled, this, &PageConvert::onAudioToggled);
    connect(m_ui->ChSubTitle, &QCheckBox::toggled, this, &PageConvert::onSubTitleToggled);
    connect(m_ui->ChDateMod, &QCheckBox::toggled, this, &PageConvert::onDateModToggled);
    connect(m_ui->ChModDate, &QCheckBox::toggled, this, &PageConvert::onModDateToggled);
    connect(m_ui->ChHToV, &QCheckBox::toggled, this, &PageConvert::onHToVToggled);
}

bool PageConvert::eventFilter(QObject *watched, QEvent *event)
{
    // The click is consumed only while Picture2 is enabled; on a disabled box the event passes on.
    if (watched == m_ui->Picture2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_ui->Picture2->isEnabled()) {
        pickPadColour();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PageConvert::onToneLevelChanged(int index)
{
    // -1 comes when the list is cleared or deselected; the last level and filter are kept then.
    if (index < 0)
        return;
    m_pitchLevel = index;
    m_pitchFilterArg = vtr::pitchFilterArg(index, kShownSampleRate);
}

void PageConvert::onToneToggled()
{
    const bool on = m_ui->ChTone->isChecked();
    m_ui->CmbTone->setEnabled(on);
    // Every toggle, on or off, puts the level back to entry 0, which keeps the pitch.
    m_ui->CmbTone->setCurrentIndex(0);
    if (on) {
        m_ui->ChSubTitle->setChecked(false);
        m_ui->ChAudio->setChecked(false);
        m_ui->ChCompOnly->setChecked(false);
    }
}

void PageConvert::onCompToggled()
{
    const bool on = m_ui->ChComp->isChecked();
    // Every toggle, ticking or unticking, resets the quality boxes to TQ 0 and TCRF 22.
    m_ui->TQ->setText(QStringLiteral("0"));
    m_ui->TCRF->setText(QStringLiteral("22"));
    m_ui->UpDown3->setEnabled(on);
    m_ui->UpDown4->setEnabled(on);
    // Compression only depends on compression: it is unticked on every toggle and can be used only
    // while ChComp is ticked.
    m_ui->ChCompOnly->setChecked(false);
    m_ui->ChCompOnly->setEnabled(on);
    if (on) {
        m_ui->ChSubTitle->setChecked(false);
        m_ui->ChAudio->setChecked(false);
    }
}

void PageConvert::onCompOnlyToggled()
{
    const bool on = m_ui->ChCompOnly->isChecked();
    // While compression only is ticked, the output type cannot be chosen; unticking it makes the
    // list usable again.
    m_ui->CmbOutType->setEnabled(!on);
    if (on) {
        m_ui->ChSubTitle->setChecked(false);
        m_ui->ChAudio->setChecked(false);
        m_ui->ChTone->setChecked(false);
    }
}

void PageConvert::onAudioToggled()
{
    if (!m_ui->ChAudio->isChecked())
        return;
    m_ui->ChSubTitle->setChecked(false);
    m_ui->ChComp->setChecked(false);
    m_ui->ChCompOnly->setChecked(false);
    m_ui->ChTone->setChecked(false);
}

void PageConvert::onSubTitleToggled()
{
    const bool on = m_ui->ChSubTitle->isChecked();
    // Every toggle selects entry 1 of CmbSub, whether the box is ticked or unticked.
    m_ui->CmbSub->setCurrentIndex(1);
    m_ui->CmbSub->setEnabled(on);
    if (on) {
        m_ui->ChAudio->setChecked(false);
        m_ui->ChComp->setChecked(false);
        m_ui->ChCompOnly->setChecked(false);
        m_ui->ChTone->setChecked(false);
    }
}

void PageConvert::onDateModToggled()
{
    // ChDateMod and ChModDate exclude each other. Unticking one leaves the other as it is.
    if (m_ui->ChDateMod->isChecked())
        m_ui->ChModDate->setChecked(false);
}

void PageConvert::onModDateToggled()
{
    if (m_ui->ChModDate->isChecked())
        m_ui->ChDateMod->setChecked(false);
}

void PageConvert::onHToVToggled()
{
    m_ui->Frame7->setEnabled(m_ui->ChHToV->isChecked());
    // Every toggle, on or off, ticks ChSizeMe.
    m_ui->ChSizeMe->setChecked(true);
}

// The pad colour of the portrait conversion. Cancelling keeps the colour.
void PageConvert::pickPadColour()
{
    const QColor chosen = ui::Dialogs::color(this, boxColour(m_ui->Picture2));
    if (chosen.isValid())
        setBoxColour(m_ui->Picture2, chosen);
}

} // namespace vtr
