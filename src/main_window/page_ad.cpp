/*
 * Builds the placeholder advertising page from its designer form and wires its one button to
 * ui::Dialogs::beep.
 */
#include "main_window/page_ad.h"

#include "ui_page_ad.h"

#include "shared/ui/dialogs.h"

namespace vtr {

PageAd::PageAd(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageAd>())
{
    m_ui->setupUi(this);
    connect(m_ui->CmdAd, &QPushButton::clicked, this, &ui::Dialogs::beep);
}

PageAd::~PageAd() = default;

} // namespace vtr
