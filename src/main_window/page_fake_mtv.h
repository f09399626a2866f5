#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class PageFakeMtv;
}

namespace vtr {

// The fake-MTV page ("伪MTV制作"): audio and lyrics lists, keyword files,
// name separator, lyrics font and colour with their preview.
class PageFakeMtv : public QWidget {
    Q_OBJECT
public:
    explicit PageFakeMtv(QWidget *parent = nullptr);
    ~PageFakeMtv() override;

    Ui::PageFakeMtv *ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::PageFakeMtv> m_ui;
};

} // namespace vtr
