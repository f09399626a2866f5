#pragma once

#include "main_window/status_panel.h"
#include "update/install_guard.h"

#include <QMainWindow>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace Ui {
class FVantorclip;
}

namespace vtr {

class ExecuteHandler;
class FramePreview;
class InputFilters;
class WindowBoxes;
class MatchLists;
class MediaList;
class OptionPages;
class PairWindowLink;
class SideLists;
class SpecialMergeLink;
struct JobControls;

// The main window: the media grid, the job-type pages and the execute button.
class FVantorclip : public QMainWindow {
    Q_OBJECT
public:
    explicit FVantorclip(QWidget *parent = nullptr);
    ~FVantorclip() override;

    // The start-up steps before the window shows. False when this copy must
    // end at once (another copy runs, or the work folder is not private to
    // the user).
    bool load();
    // The program's exit status when load() ended it: 0 when the user's
    // answer or another copy's run ends it, non-zero when the work folder
    // cannot be used (a start that failed).
    int refusedStartStatus() const { return m_refusedStartStatus; }
    // The start-up steps that need not hold up the first paint: the layouts
    // of the tabs not shown at start, tool copies, font lists, the first-run acceleration test (started on a worker; the
    // accelerator boxes stay disabled until it ends) and the version check.
    // Runs once, by itself right after the first paint.
    void finishStartup();
    bool accelerationTestRunning() const { return m_accelThread != nullptr; }
    // Returns once a running acceleration test has ended (at once when none runs).
    void waitForAccelerationTest();

    Ui::FVantorclip *ui() const { return m_ui.get(); }
    OptionPages *pages() const { return m_pages; }
    MediaList *mediaList() const { return m_mediaList; }
    ExecuteHandler *executeHandler() const { return m_execute; }
    FramePreview *framePreview() const { return m_preview; }
    SideLists *sideLists() const { return m_sideLists; }
    MatchLists *matchLists() const { return m_matchLists; }
    SpecialMergeLink *specialMerge() const { return m_specialMerge; }
    PairWindowLink *pairWindowLink() const { return m_pairLink; }
    // The controls the option readers read.
    JobControls jobControls() const;

    // Status bar panels 1 to 4 (3: file count, 4: status).
    void setStatusPanel(int panel, const QString &text);
    QString statusPanel(int panel) const;

    // How long each start-up wait for an updater inside its swap lasts
    // (tests shorten it).
    void setUpdateLockWait(int ms) { m_updateLockWaitMs = ms; }
    // Runs in load() after the work folder is fixed, just before the second
    // wait (tests take the lock there, as an updater starting in between).
    void setBeforeSecondUpdateWait(std::function<void()> hook) { m_beforeSecondUpdateWait = std::move(hook); }

    // When false, closing skips the question (used when the program must end).
    void setAskBeforeClose(bool ask) { m_askBeforeClose = ask; }

    // A request from the system to end (SIGTERM, SIGINT, SIGHUP) quits the
    // program from whichever window is open, without a question: open dialogs
    // close as if cancelled, a running job (the main window's run, the special
    // merge, the pairing window's cutting) stops first, as with its stop
    // button, and then every window closes and the event loop ends.
    void quitOnTerminationRequest();
    // What such a request does, at once.
    void quitWithoutQuestions();

Q_SIGNALS:
    // The window has been painted for the first time.
    void firstPainted();
    // The first-run acceleration test has ended and its result is shown.
    void accelerationSettled();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool refuseSecondCopy();
    bool fixFolders();
    void fixTempFolder();
    void checkVersion();
    void copyToolFiles();
    void writeGridHeader();
    void fillFontLists();
    void startAccelerationTest();
    void setupPreviewAndBoxes();

    std::unique_ptr<Ui::FVantorclip> m_ui;
    StatusPanels m_panels;
    ExecuteHandler *m_execute = nullptr;
    MediaList *m_mediaList = nullptr;
    OptionPages *m_pages = nullptr;
    FramePreview *m_preview = nullptr;
    WindowBoxes *m_boxes = nullptr;
    InputFilters *m_filters = nullptr;
    SideLists *m_sideLists = nullptr;
    MatchLists *m_matchLists = nullptr;
    SpecialMergeLink *m_specialMerge = nullptr;
    PairWindowLink *m_pairLink = nullptr;
    int m_updateLockWaitMs = kUpdateLockWaitMs;
    std::function<void()> m_beforeSecondUpdateWait;
    bool m_askBeforeClose = true;
    int m_refusedStartStatus = 0;
    bool m_painted = false;
    bool m_startupFinished = false;
    bool m_accelTestPending = false;
    QThread *m_accelThread = nullptr;
    std::atomic_bool m_accelCancel = false;
};

} // namespace vtr
