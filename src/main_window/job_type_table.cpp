/*
 * Holds one row per job type, in the order of CmbType's entries and SSTab1's pages. The row gives
 * what choosing the type resets on the pages, how it goes over its work, how its row job is built,
 * and which precise-cut box, input checks and side inputs belong to it. Each row-job builder reads
 * its options from the controls once, when the job is built, and captures them by value. It keeps
 * the runner, run values, side lists or watermark text box by reference or pointer, so those must
 * outlive the returned RowJob. The lookups map between a list index and a job type by position in
 * the table.
 */
#include "main_window/job_type_table.h"

#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"
#include "ui_page_watermark.h"

#include "job_runner/jobs/convert_job.h"
#include "job_runner/jobs/crop_trim_job.h"
#include "job_runner/jobs/fake_mtv_job.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/jobs/watermark_job.h"
#include "job_runner/run_values.h"
#include "main_window/convert_controls.h"
#include "main_window/crop_trim_controls.h"
#include "main_window/fake_mtv_controls.h"
#include "main_window/job_controls.h"
#include "main_window/match_lists.h"
#include "main_window/page_common.h"
#include "main_window/side_lists.h"
#include "main_window/split_controls.h"
#include "main_window/watermark_controls.h"
#include "shared/app_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>

#include <array>
#include <memory>

namespace vtr {

namespace {

// Types that do not use the crop row pass false here, so the size-cut and percent boxes stay
// unticked and greyed out on their pages.
void untick(QCheckBox *box, bool enabled)
{
    box->setChecked(false);
    box->setEnabled(enabled);
}

// Split starts unmuted, at normal speed and at the size list's first entry, and keeps the size-cut
// and percent boxes usable but unticked.
void chooseSplit(const PageSetup &p)
{
    p.split.ChMute->setChecked(false);
    p.main.ChSpeed->setChecked(false);
    p.split.CmbSize->setCurrentIndex(0);
    untick(p.main.ChSizeCut, true);
    untick(p.split.ChPercent, true);
}

void chooseFakeMtv(const PageSetup &p)
{
    // Fake MTV starts with 30 in TMax, a white colour box, and ChB and ChMatch ticked.
    p.fakeMtv.TMax->setText(QStringLiteral("30"));
    setBoxColour(p.fakeMtv.LColor, Qt::white);
    p.fakeMtv.ChB->setChecked(true);
    untick(p.main.ChSizeCut, false);
    untick(p.split.ChPercent, false);
    p.fakeMtv.ChMatch->setChecked(true);
}

void chooseMerge(const PageSetup &p)
{
    p.merge.ChAllSame->setChecked(true);
    p.merge.CmbVSize->setEditText(QStringLiteral("1920x1080"));
    untick(p.main.ChSizeCut, false);
    untick(p.split.ChPercent, false);
}

void chooseCropTrim(const PageSetup &p)
{
    untick(p.main.ChSizeCut, true);
    untick(p.split.ChPercent, true);
}

// Both watermark rectangles start at the top left corner, 5 % wide and high.
void chooseWatermark(const PageSetup &p)
{
    const Ui::PageWatermark &w = p.watermark;
    const std::array<QLineEdit *, 4> first = {w.TSY0, w.TSY1, w.TSY2, w.TSY3};
    const std::array<QLineEdit *, 4> second = {w.TSY4, w.TSY5, w.TSY6, w.TSY7};
    static const std::array<const char *, 4> rect = {"0", "0", "5", "5"};
    for (size_t i = 0; i < rect.size(); ++i)
        first[i]->setText(QLatin1String(rect[i]));
    // The label is optional; without it only the boxes are reset.
    if (p.textLabel)
        p.textLabel->setVisible(true);
    for (size_t i = 0; i < rect.size(); ++i)
        second[i]->setText(QLatin1String(rect[i]));
    untick(p.main.ChSizeCut, false);
    // The preview is told only after both rectangles are written, so it follows the final values.
    if (p.regionChanged)
        p.regionChanged();
}

RowJob splitRowJob(const RowJobContext &c)
{
    // The split options are copied when the job is built, so changing the page during the run does
    // not change later rows.
    return [&runner = c.runner, &run = c.run, o = splitOptionsFromControls(c.controls)](const MediaRow &row) {
        return runSplitRow(runner, row, o, run);
    };
}

RowJob cropTrimRowJob(const RowJobContext &c)
{
    // The work folder is taken from the application state once, when the job is built.
    return [&runner = c.runner, &run = c.run, o = cropTrimOptionsFromControls(c.controls, appState().workDir)](
               const MediaRow &row) { return runCropTrimRow(runner, row, o, run); };
}

RowJob convertRowJob(const RowJobContext &c)
{
    // The convert job keeps no run values; whatever it needs from them is read into its options
    // here.
    return [&runner = c.runner, o = convertOptionsFromControls(c.controls, c.run)](const MediaRow &row) {
        return runConvertRow(runner, row, o);
    };
}

RowJob watermarkRowJob(const RowJobContext &c)
{
    // The side-list path is set before any row runs, so every row of this run sees the colour
    // block as picture 1.
    WatermarkOptions o = watermarkOptionsFromControls(c.controls);
    // The colour block is this run's picture 1, and the label names it from
    // now on.
    if (o.colorBlock)
        c.sides.setPath(SideLists::Pick::Watermark1, QDir(o.workDir).filePath(kColourBlockFile));
    // The text box is kept as a pointer to the page's widget, so each row writes into the live
    // page.
    return [&runner = c.runner, text = c.watermark.TSYTxt, o = std::move(o),
            w = watermarkWork(c.controls)](const MediaRow &row) {
        // The text watermark taken from a row's file shows in the page's text box.
        if (o.addText && o.textFrom != 0)
            text->setPlainText(watermarkText(o.textFrom, o.text, row.name, QFileInfo(row.inputPath()).lastModified()));
        return runWatermarkRow(runner, row, o, w);
    };
}

RowJob fakeMtvRowJob(const RowJobContext &c)
{
    // The random draws of one run come from one generator seeded from the clock.
    auto random = std::make_shared<QRandomGenerator>(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    return [&runner = c.runner, &sides = c.sides, random,
            o = fakeMtvOptionsFromControls(c.controls, c.run)](const MediaRow &row) {
        FakeMtvDraw drawn;
        const RowStatus status = runFakeMtvRow(
            runner, row, o, [random] { return random->generateDouble(); }, &drawn);
        // The lists show the entries the row used.
        if (drawn.audio >= 0)
            sides.selectAudio(drawn.audio);
        if (drawn.lyrics >= 0)
            sides.selectLyrics(drawn.lyrics);
        return status;
    };
}

bool splitPreciseCut(const JobControls &c)
{
    return c.split.ChCutAcc->isChecked();
}

bool cropTrimPreciseCut(const JobControls &c)
{
    return c.cropTrim.ChCutAcc2->isChecked();
}

QStringList fakeMtvInputs(const SideLists &sides, const MatchLists &)
{
    // The audio files come first, then the lyrics files, then the prefix and suffix paths.
    return sides.audioFiles() + sides.lyricsFiles()
           + QStringList{sides.path(SideLists::Pick::Prefix), sides.path(SideLists::Pick::Suffix)};
}

QStringList subtitleBurnInputs(const SideLists &, const MatchLists &lists)
{
    QStringList inputs;
    // Each entry adds three paths, in the order video, subtitle, audio.
    for (const SubtitleJobEntry &entry : lists.subtitleJobs())
        inputs += {entry.video, entry.subtitle, entry.audio};
    return inputs;
}

// In the order of CmbType and SSTab1.
const std::array<JobTypeRow, 8> kJobTypes = {{
    {.type = JobType::Split, .chosen = &chooseSplit, .rowJob = &splitRowJob, .preciseCut = &splitPreciseCut},
    {.type = JobType::FakeMtv,
     .chosen = &chooseFakeMtv,
     .rowJob = &fakeMtvRowJob,
     .check = &fakeMtvChecks,
     .sideInputs = &fakeMtvInputs,
     .readsKeywords = true},
    {.type = JobType::Merge, .chosen = &chooseMerge, .pass = RunPass::Merge},
    {.type = JobType::CropTrim,
     .chosen = &chooseCropTrim,
     .rowJob = &cropTrimRowJob,
     .preciseCut = &cropTrimPreciseCut,
     .check = &cropTrimChecks},
    {.type = JobType::Watermark, .chosen = &chooseWatermark, .rowJob = &watermarkRowJob, .check = &watermarkChecks},
    {.type = JobType::SubtitleBurn,
     .pass = RunPass::SubtitleEntries,
     .check = &subtitleBurnChecks,
     .sideInputs = &subtitleBurnInputs},
    {.type = JobType::Convert, .rowJob = &convertRowJob},
    // The advertising page: no job of its own.
    {.type = JobType::AdInsert},
}};

} // namespace

std::optional<JobType> jobTypeAt(int index)
{
    // Any index outside the eight rows, including -1 from an empty combo box, gives no type.
    if (index < 0 || index >= int(kJobTypes.size()))
        return std::nullopt;
    return kJobTypes[size_t(index)].type;
}

int jobTypeIndex(JobType type)
{
    // This is a linear search, and the first row with the type wins. It gives -1 when no row has
    // the type.
    for (size_t i = 0; i < kJobTypes.size(); ++i) {
        if (kJobTypes[i].type == type)
            return int(i);
    }
    return -1;
}

const JobTypeRow &jobTypeRow(JobType type)
{
    return kJobTypes[size_t(jobTypeIndex(type))];
}

} // namespace vtr
