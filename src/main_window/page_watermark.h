#pragma once

#include <QWidget>

#include <array>
#include <memory>

class QLineEdit;

namespace Ui {
class PageWatermark;
}

namespace vtr {

// The watermark page ("加/去水印"): two picture watermarks with their
// rectangles (TSY0 to TSY7: left, top, width, height in percent), the text
// watermark settings (Frame3) and the logo-removal settings (Frame6).
class PageWatermark : public QWidget {
    Q_OBJECT
public:
    explicit PageWatermark(QWidget *parent = nullptr);
    ~PageWatermark() override;

    Ui::PageWatermark *ui() const { return m_ui.get(); }
    QLineEdit *tsy(int index) const;

private:
    std::unique_ptr<Ui::PageWatermark> m_ui;
    std::array<QLineEdit *, 8> m_tsy {};
};

} // namespace vtr
