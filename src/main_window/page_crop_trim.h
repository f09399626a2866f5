#pragma once

#include <QWidget>

#include <array>
#include <memory>

class QLineEdit;

namespace Ui {
class PageCropTrim;
}

namespace vtr {

// The crop and trim page ("视频裁剪"): head, tail and middle cuts, video to
// pictures and the crop presets. Head and tail trimming may be combined;
// cutting out a middle span excludes both.
class PageCropTrim : public QWidget {
    Q_OBJECT
public:
    explicit PageCropTrim(QWidget *parent = nullptr);
    ~PageCropTrim() override;

    Ui::PageCropTrim *ui() const { return m_ui.get(); }
    // TReCut0 to TReCut3: head cut, tail cut, middle start, middle length (ms).
    QLineEdit *reCut(int index) const;

private:
    void setupConnections();
    void onReHeadToggled();
    void onReEndToggled();
    void onReMidToggled();

    std::unique_ptr<Ui::PageCropTrim> m_ui;
    std::array<QLineEdit *, 4> m_reCut{};
};

} // namespace vtr
