/*
 * Builds the crop and trim page and gathers its four cut boxes so that reCut can return them by
 * index. Ticking the middle cut unticks head and tail; ticking head or tail unticks the middle
 * cut.
 */
#include "main_window/page_crop_trim.h"

#include "ui_page_crop_trim.h"

#include "main_window/page_common.h"

namespace vtr {

namespace {
const QString kCutDefault = QStringLiteral("3000");
} // namespace

PageCropTrim::PageCropTrim(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageCropTrim>())
{
    m_ui->setupUi(this);
    m_reCut = {m_ui->TReCut0, m_ui->TReCut1, m_ui->TReCut2, m_ui->TReCut3};
    startWithoutSelection(m_ui->CmbCut);
    setupConnections();
}

PageCropTrim::~PageCropTrim() = default;

QLineEdit *PageCropTrim::reCut(int index) const
{
    // An index outside 0 to 3 gives nullptr instead of reading past the array, so callers must
    // check the result.
    return index >= 0 && index < int(m_reCut.size()) ? m_reCut[index] : nullptr;
}

void PageCropTrim::setupConnections()
{
    connect(m_ui->ChReHead, &QCheckBox::toggled, this, &PageCropTrim::onReHeadToggled);
    connect(m_ui->ChReEnd, &QCheckBox::toggled, this, &PageCropTrim::onReEndToggled);
    connect(m_ui->ChReMid, &QCheckBox::toggled, this, &PageCropTrim::onReMidToggled);
}

void PageCropTrim::onReHeadToggled()
{
    const bool on = m_ui->ChReHead->isChecked();
    // Every toggle refills the box with 3000, so unticking and ticking again loses a value that
    // was typed in.
    m_ui->TReCut0->setText(kCutDefault);
    m_ui->TReCut0->setEnabled(on);
    if (on)
        m_ui->ChReMid->setChecked(false);
}

void PageCropTrim::onReEndToggled()
{
    const bool on = m_ui->ChReEnd->isChecked();
    m_ui->TReCut1->setText(kCutDefault);
    m_ui->TReCut1->setEnabled(on);
    if (on)
        m_ui->ChReMid->setChecked(false);
}

void PageCropTrim::onReMidToggled()
{
    const bool on = m_ui->ChReMid->isChecked();
    for (QLineEdit *box : {m_ui->TReCut2, m_ui->TReCut3}) {
        box->setText(kCutDefault);
        box->setEnabled(on);
    }
    if (on) {
        m_ui->ChReHead->setChecked(false);
        m_ui->ChReEnd->setChecked(false);
    }
}

} // namespace vtr
