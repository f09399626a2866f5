#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class PageConvert;
}

namespace vtr {

// The conversion page ("视频转压提"). Compression and pitch change may be
// combined; audio extraction, subtitle extraction and the compression modes
// exclude one another.
class PageConvert : public QWidget {
    Q_OBJECT
public:
    explicit PageConvert(QWidget *parent = nullptr);
    ~PageConvert() override;

    Ui::PageConvert *ui() const { return m_ui.get(); }

    // The chosen pitch level (the entry of CmbTone; 0 keeps the pitch).
    int pitchLevel() const { return m_pitchLevel; }
    // The pitch filter text as shown for 44100 Hz sources (empty until a
    // level is chosen). The jobs build the filter for each source's own rate.
    const QString &pitchFilterArg() const { return m_pitchFilterArg; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupConnections();
    void onToneLevelChanged(int index);
    void onToneToggled();
    void onCompToggled();
    void onCompOnlyToggled();
    void onAudioToggled();
    void onSubTitleToggled();
    void onDateModToggled();
    void onModDateToggled();
    void onHToVToggled();
    void pickPadColour();

    std::unique_ptr<Ui::PageConvert> m_ui;
    int m_pitchLevel = 0;
    QString m_pitchFilterArg;
};

} // namespace vtr
