#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class PageAd;
}

namespace vtr {

// The advertising page ("嵌入广告"): a placeholder without options.
class PageAd : public QWidget {
    Q_OBJECT
public:
    explicit PageAd(QWidget *parent = nullptr);
    ~PageAd() override;

    Ui::PageAd *ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::PageAd> m_ui;
};

} // namespace vtr
