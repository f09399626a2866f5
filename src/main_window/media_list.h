#pragma once

#include "main_window/core/media_rows.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QTableWidget;
class QWidget;

namespace Ui {
class FVantorclip;
}

namespace vtr {

class StatusPanels;

// The media grid MSF and the controls that fill it: "添加文件(&A)..." (CmdAdd),
// "自动加载(R)..." (CmdReadFiles with ChSub), the input and output folder
// buttons, the stop button and the grid's clicks. Each file is probed for its
// picture size and duration as it is added.
class MediaList : public QObject {
    Q_OBJECT
public:
    MediaList(QWidget &mainWindow, Ui::FVantorclip &main, StatusPanels &panels);

    // CmdAdd: files chosen in the open dialog.
    void addFromDialog();
    // CmdReadFiles: the folder of LInDir, with its subfolders when ChSub is ticked.
    void scanInputFolder();
    // Adds the matching files of one folder and, on request, of all its
    // subfolders, depth first. A folder reached twice (through a link) is
    // scanned once.
    void scanFolder(const QString &folder, bool includeSubfolders);
    // Adds the matching files found directly in one folder.
    void addFolderFiles(const QString &folder);
    // CmdIn / CmdOut.
    void chooseInputFolder();
    void chooseOutputFolder();
    // CmdStop: asks, then sets the stop flag.
    void requestStop();
    // MSF click: the current row becomes the subtitle job's video.
    void gridClicked();
    // MSF mouse-up: right button with Shift/Ctrl/Alt deletes the current row,
    // without a modifier it offers to clear the list.
    void gridMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    // Probes one file and adds its row at the end of the list; the new row's index.
    int addFile(const QString &path);
    // Adds a row whose facts are known and draws it; the new row's index.
    int appendRow(const MediaRow &row);
    // Probes the files in worker processes (in parallel) and adds their rows in
    // the given order, a batch at a time on a short timer, until all are in
    // or the stop flag is set (no row follows a stop). afterBatch(added) runs
    // after each batch, before fileAdded of its rows.
    void addFiles(const QStringList &paths, const std::function<void(int added)> &afterBatch);

    // The rows, in grid order. The grid only shows them.
    const QList<MediaRow> &rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // The row at index (an empty row for an index out of range).
    const MediaRow &row(int index) const;
    QString fullPath(int index) const { return row(index).inputPath(); }
    // Removes every row.
    void clear();
    // The status cell of a row and its tool tip.
    void setStatus(int index, const QString &text, const QString &detail = {});
    QString status(int index) const;
    bool busy() const { return m_busy; }
    // A run holds the window (its lock, its stop button over the execute
    // button, its stop request). Files may be added all the same: the
    // loops then leave the run's controls, stop button and stop request as
    // they are, and the run keeps to the rows it started with.
    void setRunActive(bool active) { m_runActive = active; }
    // The main buttons (Frame5) that a long add locks; the stop button stays out.
    QList<QWidget *> buttonFrame() const;

Q_SIGNALS:
    // A file's row was added and the status texts were written.
    void fileAdded(int row);
    // The list wants the current row previewed (crop or watermark page in use).
    void previewRequested();
    // A click on a row: its file is the subtitle job's next video.
    void subtitleVideoPicked(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *grid() const;
    void drawRow(int index);
    void removeRow(int index);
    void showCurrentAndScroll(int row);
    void updateFileCount();
    void enableRunButton();
    void previewWhenWanted();
    void scanFolderOnce(const QString &folder, bool includeSubfolders, QSet<QString> &visited, QStringList &found);
    QStringList folderFiles(const QString &folder) const;
    void showAddProgress(int added);
    QString pickFolder(const QString &title) const;
    // The stop button of a loop that adds files, and its stop request
    // cleared; inside a run both are the run's.
    void showStopButton();
    void hideStopButton();

    QWidget &m_mainWindow;
    Ui::FVantorclip &m_main;
    StatusPanels &m_panels;
    QList<MediaRow> m_rows;
    QStringList m_status; // the status cell of each row
    QStringList m_statusDetail;
    bool m_busy = false;
    bool m_runActive = false;
    bool m_askingStop = false; // rows wait while the stop question is open
};

} // namespace vtr
