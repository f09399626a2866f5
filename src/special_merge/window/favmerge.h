#pragma once

#include "special_merge/merge_modes.h"
#include "special_merge/special_merge_job.h"

#include <QDateTime>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace vtr {

class MainWindowLink;

// The controls of the special-merge window, by the names the program uses.
struct FAVMergeUi {
    QCheckBox *ChSub = nullptr;
    QCheckBox *ChKeepDir = nullptr;
    QLabel *LProg = nullptr;
    QTimer *Timer1 = nullptr;
    QPushButton *CmdDo = nullptr;        // hidden run button
    QPushButton *CmdShut = nullptr;      // hidden
    QPushButton *CmdAddFiles = nullptr;  // hidden
    QPushButton *CmdReadFiles = nullptr; // hidden
    QCheckBox *ChBat = nullptr;          // hidden copy of the main window's batch box
    QGroupBox *Frame1 = nullptr;
    QComboBox *CmbOps = nullptr;
    QComboBox *CmbHeads = nullptr;
    QPushButton *CmdAdds = nullptr;
    QPushButton *CmdClear1 = nullptr;
    QComboBox *CmbEnds = nullptr;
    QPushButton *CmdAdds2 = nullptr;
    QPushButton *CmdClear2 = nullptr;
    QLineEdit *TPos0 = nullptr;
    QLineEdit *TPos1 = nullptr;
    QCheckBox *ChPercent = nullptr;
    QLineEdit *TStep = nullptr;
    QSpinBox *UpDStep = nullptr;
    QLineEdit *TQ = nullptr;
    QSpinBox *UpDown1 = nullptr;
    QComboBox *CmbOutConvType = nullptr;
    QComboBox *CmbConvAudio = nullptr;
    QLineEdit *TComp = nullptr;
    QSpinBox *UpDComp = nullptr;
    QComboBox *CmbHeadL = nullptr;
    QComboBox *CmbEndL = nullptr;
    QCheckBox *ChHE = nullptr;
    QCheckBox *ChHead = nullptr;
    QCheckBox *ChEnd = nullptr;
    QComboBox *CmbComp = nullptr;
    QCheckBox *ChNoConv = nullptr;
    QCheckBox *ChSetBit = nullptr;
    QLineEdit *TBits = nullptr;
    QCheckBox *ChSize = nullptr;
    QComboBox *CmbSize = nullptr;
    QCheckBox *ChKeepBit = nullptr;
    QCheckBox *ChAuBitRate = nullptr;
    QLineEdit *TAuBitrate = nullptr;
    QCheckBox *ChAuFPSBit = nullptr;
    QLineEdit *TAudioFPS = nullptr;
    QCheckBox *ChAuVol2 = nullptr;
    QLineEdit *TAudioVol2 = nullptr;
    QCheckBox *ChBitRate = nullptr;
    QLineEdit *TBitRate = nullptr;
    QCheckBox *ChOmit = nullptr;
    QCheckBox *ChCopy = nullptr;
    QCheckBox *ChVer = nullptr;
};

// The special-merge window "音视频合并、特殊合并": the mode, the ad lists, the
// options, and the merge job that the main window's execute button starts.
class FAVMerge : public QWidget {
    Q_OBJECT
public:
    explicit FAVMerge(MainWindowLink &side, QWidget *parent = nullptr);
    ~FAVMerge() override;

    FAVMergeUi *ui() { return &m_ui; }
    MergeMode mode() const;

    // The load step: lists, first mode, first size and types, compression 1.
    void load();
    // The merge job (CmdDo's click): entry checks, questions, the rows, the
    // end question. Returns when the job has ended.
    void runMergeJob();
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

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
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

    MainWindowLink &m_side;
    FAVMergeUi m_ui;
    QDateTime m_jobStart;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    FreeSpaceProbe m_freeSpace;
    std::function<double()> m_random;
    MergeRunResult m_lastResult;
    bool m_settingUp = false;
};

} // namespace vtr
