#include "main_window/page_watermark.h"

#include "ui_page_watermark.h"

#include "main_window/page_common.h"

namespace vtr {

PageWatermark::PageWatermark(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::PageWatermark>())
{
    m_ui->setupUi(this);
    m_tsy = {m_ui->TSY0, m_ui->TSY1, m_ui->TSY2, m_ui->TSY3,
             m_ui->TSY4, m_ui->TSY5, m_ui->TSY6, m_ui->TSY7};
    const std::array<UpDown *, 8> spinners = {m_ui->UpDown20, m_ui->UpDown21, m_ui->UpDown22,
                                              m_ui->UpDown23, m_ui->UpDown24, m_ui->UpDown25,
                                              m_ui->UpDown26, m_ui->UpDown27};
    for (size_t i = 0; i < spinners.size(); ++i)
        spinners[i]->setBuddy(m_tsy[i]);
    m_ui->UpDown5->setBuddy(m_ui->TBlur);
    m_ui->UpDown6->setBuddy(m_ui->TAngle);

    setBoxColour(m_ui->LSYColor, Qt::white);
    setBoxColour(m_ui->PColor, QColor(192, 255, 255));

    startWithoutSelection(m_ui->CmbSYFrom);
    startWithoutSelection(m_ui->CmbPos);
    startWithoutSelection(m_ui->CmbTxtFrom);
}

PageWatermark::~PageWatermark() = default;

QLineEdit *PageWatermark::tsy(int index) const
{
    return index >= 0 && index < int(m_tsy.size()) ? m_tsy[index] : nullptr;
}

} // namespace vtr
