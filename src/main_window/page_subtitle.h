#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class PageSubtitle;
}

namespace vtr {

// The subtitle page ("视频字幕"): video label, subtitle and audio lists and the
// subtitle-job list List1.
class PageSubtitle : public QWidget {
    Q_OBJECT
public:
    explicit PageSubtitle(QWidget *parent = nullptr);
    ~PageSubtitle() override;

    Ui::PageSubtitle *ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::PageSubtitle> m_ui;
};

} // namespace vtr
