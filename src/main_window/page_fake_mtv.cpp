#include "main_window/page_fake_mtv.h"

#include "ui_page_fake_mtv.h"

#include "main_window/page_common.h"

namespace vtr {

PageFakeMtv::PageFakeMtv(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageFakeMtv>())
{
    m_ui->setupUi(this);
    m_ui->UpDown1->setBuddy(m_ui->TMax);
    setBoxColour(m_ui->LColor, Qt::white);

    // The lyrics preview: white text on a dark ground, like burnt-in lyrics.
    QFont font = m_ui->LPre->font();
    font.setPointSizeF(20.25);
    font.setBold(true);
    m_ui->LPre->setFont(font);
    QPalette palette = m_ui->LPre->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_ui->LPre->setPalette(palette);
    setBoxColour(m_ui->LPre, Qt::black);
}

PageFakeMtv::~PageFakeMtv() = default;

} // namespace vtr
