#include "main_window/page_merge.h"

#include "ui_page_merge.h"

namespace vtr {

PageMerge::PageMerge(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageMerge>())
{
    m_ui->setupUi(this);
    setupConnections();
}

PageMerge::~PageMerge() = default;

void PageMerge::setupConnections()
{
    connect(m_ui->ChAllSame, &QCheckBox::toggled, this, &PageMerge::onAllSameToggled);
}

// Same-source videos are joined as they are; only other videos get a new size.
void PageMerge::onAllSameToggled()
{
    m_ui->CmbVSize->setEnabled(!m_ui->ChAllSame->isChecked());
}

} // namespace vtr
