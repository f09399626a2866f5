#pragma once

#include "job_runner/jobs/subtitle_job_entry.h"
#include "shared/pair_entry.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QListWidget;
class QWidget;

namespace Ui {
class FVantorclip;
class PageSplit;
class PageSubtitle;
} // namespace Ui

namespace vtr {

class SideLists;

// The two lists that join a media file with a subtitle file: the subtitle
// job's work list List1 (built row by row with "配对" from the video label
// LSubVFile and the subtitle page's side lists, counted in LMatch) and the
// paired list List2 of the pairing window, which "配对入列表" opens.
//
// Each row keeps its paths as separate item data; the TAB-joined text is
// only what the list shows.
class MatchLists : public QObject {
    Q_OBJECT
public:
    MatchLists(QWidget &mainWindow, Ui::FVantorclip &main, Ui::PageSubtitle &subtitle, Ui::PageSplit &split,
               SideLists &sides);

    // The pairing window's link, set by the window: show returns false when
    // there is no pairing window to show (the pairing mode then ends at
    // once); setRunEnabled enables or disables its run button "分割(&C)".
    void setPairWindow(std::function<bool()> show, std::function<void(bool)> setRunEnabled)
    {
        m_showPairWindow = std::move(show);
        m_setPairRunEnabled = std::move(setRunEnabled);
    }

    // CmdMatch Click: one row from LSubVFile, the selected subtitle and the
    // selected audio (or none); refused with a message while the subtitle
    // list is empty or the video is no existing file.
    void matchClicked();
    // List1 DblClick: removes the selected row; nothing without one.
    void subtitleJobsDoubleClicked();
    // List1 MouseUp: the right button asks "清空列表？" and clears.
    void subtitleJobsMouseUp(Qt::MouseButton button);
    // LSubVFile DblClick: the video picked in a dialog.
    void pickSubtitleVideo();
    // The video of the next row (a grid click puts the row's file here).
    void setSubtitleVideo(const QString &path);
    QString subtitleVideo() const { return m_video; }

    QList<SubtitleJobEntry> subtitleJobs() const;
    int subtitleJobCount() const;
    int selectedSubtitleJob() const; // -1 when none
    void selectSubtitleJob(int index);
    // The job's status of a row; the row's paths stay as they are.
    void setSubtitleJobStatus(int index, const QString &status, const QString &detail);

    // CmdPair Click: locks the job controls, sets PairMode, clears List2,
    // shows the pairing window and hides the main window.
    void pairClicked();
    // The pairing window's close: unlocks, clears PairMode, shows the main window.
    void leavePairMode();
    // List2 DblClick: removes the selected pair (nothing without one).
    void pairsDoubleClicked();
    // List2 MouseUp: the right button asks "清空已配对的列表？" and clears;
    // any button then brings the pairing window's run button up to date.
    void pairsMouseUp(Qt::MouseButton button);

    QList<PairEntry> pairs() const;
    void appendPair(const PairEntry &pair);
    void clearPairs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListWidget *list1() const;
    QListWidget *list2() const;
    void updateMatchCount();
    void updatePairRunButton();
    void setPairControlsEnabled(bool on);
    // An entry's text from its paths; the subtitle jobs (List1) add the
    // status, or the audio while there is none.
    void showEntry(QListWidget *list, int row) const;

    QWidget &m_mainWindow;
    Ui::FVantorclip &m_main;
    Ui::PageSubtitle &m_subtitle;
    Ui::PageSplit &m_split;
    SideLists &m_sides;
    std::function<bool()> m_showPairWindow;
    std::function<void(bool)> m_setPairRunEnabled;
    QString m_video;
    QString m_videoCaption; // LSubVFile's initial caption
};

} // namespace vtr
