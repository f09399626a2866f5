#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class PageMerge;
}

namespace vtr {

// The merge page ("视频合并"): same-source mode, output name and output size.
class PageMerge : public QWidget {
    Q_OBJECT
public:
    explicit PageMerge(QWidget *parent = nullptr);
    ~PageMerge() override;

    Ui::PageMerge *ui() const { return m_ui.get(); }

private:
    void setupConnections();
    void onAllSameToggled();

    std::unique_ptr<Ui::PageMerge> m_ui;
};

} // namespace vtr
