#pragma once

#include "special_merge/window/favmerge.h"
#include "special_merge/window/main_window_link.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace Ui {
class FVantorclip;
}

namespace vtr {

class MediaList;
class StatusPanels;

// The main window's link to the special merge: the "特殊合并" box (WindowBoxes)
// hands over to the special-merge window beside the main window, the execute
// button's row loop runs its merge job, and closing that window hands the main
// window back. The main window wires the boxes and the execute button to it.
class SpecialMergeLink : public QObject, public MainWindowLink {
    Q_OBJECT
public:
    SpecialMergeLink(QWidget &window, Ui::FVantorclip &ui, MediaList &list, StatusPanels &panels);
    ~SpecialMergeLink() override;

    FAVMerge *mergeWindow() const { return m_merge; }
    // The hand-over from the "特殊合并" box: the window loaded, shown and placed.
    void showMergeWindow();
    // The execute button's hand-over: the window hidden, the job run, the
    // window shown (unless it was closed meanwhile); nothing while the
    // window is not open. True when the merge was stopped.
    bool runFromExecuteButton();
    bool mergeWindowOpen() const { return m_open; }
    // The main window's batch box copied into the merge window's own.
    void copyBatch(bool on);

    QList<MediaRow> rows() const override;
    int currentRow() const override;
    bool batch() const override;
    QString outputFolder() const override;
    void chooseOutputFolder() override;
    void selectRow(int row) override;
    void setStatusCell(int row, const QString &text, const QString &toolTip) override;
    void setStatusPanel(const QString &text) override;
    void setProgress(int percent) override;
    bool stopRequested() const override;
    void selectClip(bool tailList, int index) override;
    LowSpaceAnswer askLowSpace(const QString &message) override;
    void openFolder(const QString &folder) override;
    void clearMediaList() override;
    void setExecuteEnabled(bool enabled) override;
    QStringList pickFiles(const QString &title, const QString &filter) override;
    void setFileCountPanel(const QString &text) override;
    void setMediaListEnabled(bool enabled) override;
    void setSubfolders(bool on) override;
    bool accelerate() const override;
    AccelOptions accelOptions() const override;
    void returnToMain() override;

private:
    QWidget &m_window;
    Ui::FVantorclip &m_ui;
    MediaList &m_list;
    StatusPanels &m_panels;
    QPointer<FAVMerge> m_merge;
    bool m_open = false; // shown and not yet handed back
};

} // namespace vtr
