#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class PageSplit;
}

namespace vtr {

// The split page ("视频分割"): piece length, equal parts, output size and the
// paired list. A fixed piece length, equal parts and spans from a file exclude
// one another.
class PageSplit : public QWidget {
    Q_OBJECT
public:
    explicit PageSplit(QWidget *parent = nullptr);
    ~PageSplit() override;

    Ui::PageSplit *ui() const { return m_ui.get(); }

Q_SIGNALS:
    // The range check of a box should run now (the box's own check on leaving).
    void rangeCheckRequested(QWidget *box);

private:
    void setupConnections();
    void onDivNumToggled();
    void onDivFromToggled();
    void updateSegLengthEnabled();

    std::unique_ptr<Ui::PageSplit> m_ui;
};

} // namespace vtr
