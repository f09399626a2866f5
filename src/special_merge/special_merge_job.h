#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/media_row.h"
#include "job_runner/row_status.h"
#include "special_merge/disk_guard.h"
#include "special_merge/merge_modes.h"
#include "special_merge/merge_steps.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vtr {

class JobRunner;

// What the merge job reads of the special-merge window, filled once per run.
struct SpecialMergeOptions {
    MergeMode mode = MergeMode::FixedAd;
    QStringList heads; // CmbHeads
    int headIndex = 0; // its selected entry
    QStringList ends;  // CmbEnds
    int endIndex = 0;
    bool keepDir = false;       // ChKeepDir
    InsertPointRule insert;     // TPos(0), TPos(1), TStep, ChPercent
    int headLimit = 0;          // CmbHeadL, seconds (0 = whole clip)
    int endLimit = 0;           // CmbEndL
    bool headsAndTails = false; // ChHE
    bool adBefore = false;      // ChHead
    bool adAfter = false;       // ChEnd
    int setVideoKbps = 0;       // SetVideoKbps
    bool keepBitrate = false;   // ChKeepBit
    bool skipExisting = false;  // ChOmit
    // TQ, the output type, MergeCompressArgs, CmbComp, OutSize, AudioRateHz,
    // AudioKbps, AudioVolume, the main window's ChSpeed and accelerator, the
    // user's private temp folder.
    EncodeSettings encode;
};

// The answers to the questions asked before the rows.
struct MergeAnswers {
    bool randomClip = false;       // "音频采用随机选取吗？"
    bool replaceSound = false;     // "音频替换原视频的音频？"
    bool audioBesideVideo = false; // the three-way box of SameNameAudioMode: Yes
    QString sameNameFolder;        // the output folder as it stood after No or Cancel
};

// What the job needs of the windows around it: the main window's rows,
// status cells, status bar, progress bar, stop button and output folder,
// and this window's clip lists. The window implements it; tests fake it.
class MergeHost {
public:
    virtual ~MergeHost() = default;
    virtual QList<MediaRow> rows() const = 0;
    virtual int currentRow() const = 0;
    virtual bool batch() const = 0;           // the main window's ChBat
    virtual QString outputFolder() const = 0; // LOutDir
    virtual void chooseOutputFolder() = 0;    // CmdOut's picker
    virtual void selectRow(int row) = 0;
    virtual void setStatusCell(int row, const QString &text, const QString &toolTip) = 0;
    virtual void setStatusPanel(const QString &text) = 0; // panel 4
    virtual void setProgress(int percent) = 0;            // PB
    virtual bool stopRequested() const = 0;               // CmdStop no longer shown
    virtual void selectClip(bool tailList, int index) = 0;
    virtual LowSpaceAnswer askLowSpace(const QString &message) = 0;
    virtual void openFolder(const QString &folder) = 0;
};

struct MergeRunResult {
    int merged = 0; // rows started (over every pass)
    int failed = 0;
    bool stopped = false;
    bool cancelled = false; // the disk guard's Cancel
};

// The merge job: the row range, the clip of each row by the mode's rule, the
// passes, one merge procedure per row, progress, the stop between rows and
// the disk guard after each row. Questions are asked before, by the window.
class SpecialMergeJob {
public:
    SpecialMergeJob(MergeHost &host, JobRunner &runner, SpecialMergeOptions options, MergeAnswers answers);

    // The next number in [0, 1) of the run's generator (clock-seeded by default).
    void setRandomSource(std::function<double()> random) { m_random = std::move(random); }
    void setFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }
    // What the job reads of a main file or a clip; MediaInfo by default.
    // Each file is probed once per run, on a thread of its own while the
    // calling thread's event loop turns.
    using FileProbe = std::function<ShapeAndSize(const QString &path)>;
    void setFileProbe(FileProbe probe) { m_probe = std::move(probe); }

    MergeRunResult run();

    // The cache of clip segments; emptied at the start of each run.
    const SegmentCache &segmentCache() const { return m_cache; }

private:
    RowStatus mergeRow(int index, const MediaRow &row, const QString &outFolder, bool *skipped);
    RowStatus videoAdRow(int index, const MediaRow &row, const QString &outFolder, const MediaShape &main,
                         double duration);
    RowStatus audioFitRow(const MediaRow &row, const QString &outFolder, const QString &audio, bool mix,
                          const MediaShape &main, double duration);
    RowStatus audioJoinRow(int index, const MediaRow &row, const QString &outFolder, double duration);
    RowStatus failed(const QString &stage, const QString &detail) const;
    int videoKbps(const QString &path, QString *error);
    ShapeAndSize probed(const QString &path);
    bool cutOff(const QString &path);
    void reuseSegments(MergeSteps &steps);
    QString outputPathFor(const MediaRow &row, const QString &outFolder) const;
    void choose(bool tail, int index);

    MergeHost &m_host;
    JobRunner &m_runner;
    SpecialMergeOptions m_o;
    MergeAnswers m_answers;
    std::function<double()> m_random;
    FreeSpaceProbe m_freeSpace;
    SegmentCache m_cache;
    FileProbe m_probe;
    QHash<QString, ShapeAndSize> m_probed; // every file read in this run
    QString m_outputFolder;
    int m_padDigits = 1;
    int m_headIndex = 0;
    int m_endIndex = 0;
    QString m_baseName; // output base name of the row being merged
};

} // namespace vtr
