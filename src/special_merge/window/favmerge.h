#pragma once

#include "special_merge/merge_modes.h"
#include "special_merge/special_merge_job.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QTimer;

namespace Ui {
class FAVMerge;
}

namespace vtr {

class MainWindowLink;

// The special-merge window "音视频合并、特殊合并": the mode, the ad lists, the
// options, and the merge job that the main window's execute button starts.
class FAVMerge : public QWidget {
    Q_OBJECT
public:
    explicit FAVMerge(MainWindowLink &side, QWidget *parent = nullptr);
    ~FAVMerge() override;

    Ui::FAVMerge *ui() const { return m_ui.get(); }
    MergeMode mode() const;

    // The load step: lists, first mode, first size and types, compression 1.
    void load();
    // The merge job (CmdDo's click): entry checks, questions, the rows, the
    // end question. Returns when the job has ended: true when it was stopped.
    // Closing the window meanwhile stops it; the window hands back after it.
    bool runMergeJob();
    // The options as the job reads them when it starts.
    SpecialMergeOptions optionsFromControls();
    // The elapsed-time label's text for a start time.
    static QString elapsedCaption(const QDateTime &start, const QDateTime &now);

    // Screen size used for "当前屏幕分辨率" (the primary screen unless set).
    void setScreenSize(int width, int height);
    // Replaces the free-space probe of the disk guard and the random source (tests).
    void setFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }
    void setRandomSource(std::function<double()> random) { m_random = std::move(random); }
    const MergeRunResult &lastResult() const { return m_lastResult; }

    // The hidden copy of the main window's batch box.
    void setBatchCopy(bool on);
    // Selects an entry of the ad (head) list or the tail list; an index out of the list is ignored.
    void selectClip(bool tailList, int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupControls();
    void connectControls();
    void applyModeSetup();
    void addToList(bool tail);
    void clearList(bool tail);
    void updateClearButton(bool tail);
    void onValueBoxClicked(QCheckBox *box);
    void onKeepBitClicked();
    void onPositionClicked(QCheckBox *box);
    void onPercentClicked();
    void onPositionEdited(bool start);
    void followLimit();
    void onCompChanged();
    void validateBox(QLineEdit *box);
    void validateSize();
    void lockInsertPoint(bool locked);
    void setChecked(QCheckBox *box, bool on); // runs the box's click behaviour on a change
    bool askQuestions(MergeAnswers *answers);
    void lock(bool locked);
    // After an add or a run: the close asked for meanwhile hands back now.
    void closeIfAsked();

    MainWindowLink &m_side;
    std::unique_ptr<Ui::FAVMerge> m_ui;
    QTimer *m_timer1 = nullptr; // elapsed time, one tick a second while the job runs
    // The ad (head) and tail lists' paths; the combos show them in the same order.
    QStringList m_heads;
    QStringList m_ends;
    QDateTime m_jobStart;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    FreeSpaceProbe m_freeSpace;
    std::function<double()> m_random;
    MergeRunResult m_lastResult;
    bool m_settingUp = false;
    int m_busy = 0;            // an add or the merge job runs (an add may run inside the job's checks)
    bool m_running = false;    // the merge job's rows run
    bool m_closeAsked = false; // closed meanwhile: the window hands back when it is idle again
};

} // namespace vtr
