/*
 * Builds the subtitle page's designer form into the widget, which owns it.
 */
#include "main_window/page_subtitle.h"

#include "ui_page_subtitle.h"

namespace vtr {

PageSubtitle::PageSubtitle(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageSubtitle>())
{
    m_ui->setupUi(this);
}

PageSubtitle::~PageSubtitle() = default;

} // namespace vtr
