#pragma once

#include "job_runner/job_types.h"
#include "job_runner/jobs/job_precheck.h"
#include "job_runner/media_row.h"
#include "job_runner/row_status.h"

#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace Ui {
class FVantorclip;
class PageFakeMtv;
class PageMerge;
class PageSplit;
class PageWatermark;
} // namespace Ui

namespace vtr {

class JobRunner;
class MatchLists;
class SideLists;
struct JobControls;
struct RunValues;

// The job of one row, with its options read once before the first row.
using RowJob = std::function<RowStatus(const MediaRow &)>;

// What a row job is made from: the controls its options are read from, the
// run, and the two places where a row shows what it used.
struct RowJobContext {
    const JobControls &controls;
    JobRunner &runner;
    RunValues &run;
    SideLists &sides;             // the fake MTV selects the entries a row drew
    Ui::PageWatermark &watermark; // the text watermark shows each row's text
};

// What choosing a job type in CmbType may set: its page and the crop row.
struct PageSetup {
    Ui::FVantorclip &main;
    Ui::PageSplit &split;
    Ui::PageFakeMtv &fakeMtv;
    Ui::PageMerge &merge;
    Ui::PageWatermark &watermark;
    QWidget *textLabel;                  // the text watermark's label LSY on the preview (may be null)
    std::function<void()> regionChanged; // the preview follows the first watermark box
};

// How a run goes over its work.
enum class RunPass {
    EachRow,         // the current row, or every row with ChBat ticked
    Merge,           // every row in one pass (the window's merge loop)
    SubtitleEntries, // the subtitle-job list's entries instead of the grid
};

// One job type: everything the window does differently for it.
struct JobTypeRow {
    JobType type;
    // What choosing the type in CmbType sets on its page and the crop row.
    void (*chosen)(const PageSetup &) = nullptr;
    RunPass pass = RunPass::EachRow;
    // The row job (RunPass::EachRow); none: the rows stay as they are.
    RowJob (*rowJob)(const RowJobContext &) = nullptr;
    // Its "精确裁剪" box, for a job that cuts pieces: a run without it asks
    // first, a run with it needs the 64-bit tool too.
    bool (*preciseCut)(const JobControls &) = nullptr;
    // Its input checks before a run (job_precheck.h); none: no checks.
    QList<PrecheckFailure> (*check)(const PrecheckFacts &) = nullptr;
    // The side inputs it reads besides the grid's files.
    QStringList (*sideInputs)(const SideLists &, const MatchLists &) = nullptr;
    // The run reads the keyword files of the fake-MTV page (after the checks).
    bool readsKeywords = false;
};

// The row of a job type. The rows stand in the order of CmbType's entries,
// which is also the order of SSTab1's pages.
const JobTypeRow &jobTypeRow(JobType type);
// The job type of CmbType's entry (and SSTab1's page) at index; none for an
// index outside the list.
std::optional<JobType> jobTypeAt(int index);
int jobTypeIndex(JobType type);

} // namespace vtr
