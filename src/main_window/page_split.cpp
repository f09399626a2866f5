/*
 * Builds the split page and keeps its split modes apart. Equal parts (ChDivNum) and spans from a
 * file (ChDivFrom) untick each other. The segment length list can be used only while neither of
 * them is ticked.
 */
#include "main_window/page_split.h"

#include "ui_page_split.h"

#include "main_window/page_common.h"

namespace vtr {

PageSplit::PageSplit(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageSplit>())
{
    m_ui->setupUi(this);
    startWithoutSelection(m_ui->CmbSegLength);
    startWithoutSelection(m_ui->CmbSize);
    setupConnections();
}

PageSplit::~PageSplit() = default;

void PageSplit::setupConnections()
{
    connect(m_ui->ChDivNum, &QCheckBox::toggled, this, &PageSplit::onDivNumToggled);
    connect(m_ui->ChDivFrom, &QCheckBox::toggled, this, &PageSplit::onDivFromToggled);
}

void PageSplit::updateSegLengthEnabled()
{
    m_ui->CmbSegLength->setEnabled(!m_ui->ChDivNum->isChecked() && !m_ui->ChDivFrom->isChecked());
}

// Equal parts.
void PageSplit::onDivNumToggled()
{
    // Each toggle, on or off, resets the part count to 2. It then asks for the box's range check,
    // as if the box had been left.
    m_ui->TDivNum->setText(QStringLiteral("2"));
    updateSegLengthEnabled();
    if (m_ui->ChDivNum->isChecked())
        m_ui->ChDivFrom->setChecked(false);
    Q_EMIT rangeCheckRequested(m_ui->TDivNum);
}

// Spans from a file: the paired list becomes usable.
void PageSplit::onDivFromToggled()
{
    m_ui->Frame4->setEnabled(m_ui->ChDivFrom->isChecked());
    updateSegLengthEnabled();
    if (m_ui->ChDivFrom->isChecked())
        m_ui->ChDivNum->setChecked(false);
}

} // namespace vtr
