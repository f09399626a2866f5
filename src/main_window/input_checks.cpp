#include "main_window/input_checks.h"

#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "job_runner/jobs/fake_mtv_job.h"
#include "job_runner/jobs/job_precheck.h"
#include "job_runner/run_values.h"
#include "main_window/fvantorclip.h"
#include "main_window/match_lists.h"
#include "main_window/option_pages.h"
#include "main_window/page_crop_trim.h"
#include "main_window/page_fake_mtv.h"
#include "main_window/page_subtitle.h"
#include "main_window/page_watermark.h"
#include "main_window/side_lists.h"
#include "shared/text_file.h"
#include "shared/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace vtr {

namespace {

using Pick = SideLists::Pick;

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

PrecheckFacts gatherFacts(const FVantorclip &window, JobType type)
{
    const SideLists &sides = *window.sideLists();
    const Ui::PageWatermark &mark = *window.pages()->watermark()->ui();
    const Ui::PageCropTrim &crop = *window.pages()->cropTrim()->ui();
    PrecheckFacts f;
    f.type = type;
    f.subtitleJobs = window.matchLists()->subtitleJobCount();
    f.addWatermark = mark.ChAddSY->isChecked();
    f.secondWatermark = mark.ChSY2->isChecked();
    f.watermark1Exists = isFile(sides.path(Pick::Watermark1));
    f.watermark2Exists = isFile(sides.path(Pick::Watermark2));
    f.audios = static_cast<int>(sides.audioFiles().size());
    f.prefixExists = isFile(sides.path(Pick::Prefix));
    const QString folder = sides.path(Pick::LyricsFolder);
    f.lyricsFolderHasFiles = !folder.isEmpty() && !QDir(folder).entryList(QDir::Files).isEmpty();
    f.lyrics = static_cast<int>(sides.lyricsFiles().size());
    f.anyCropMode = crop.ChReHead->isChecked() || crop.ChReEnd->isChecked() || crop.ChReMid->isChecked()
                    || crop.ChFrame->isChecked();
    return f;
}

void act(FVantorclip &window, PrecheckAction action)
{
    SideLists &sides = *window.sideLists();
    const Ui::PageFakeMtv &mtv = *window.pages()->fakeMtv()->ui();
    switch (action) {
    case PrecheckAction::FocusMatch:
        window.pages()->subtitle()->ui()->CmdMatch->setFocus();
        break;
    case PrecheckAction::PickWatermark1:
        sides.pick(Pick::Watermark1);
        break;
    case PrecheckAction::PickWatermark2:
        sides.pick(Pick::Watermark2);
        break;
    case PrecheckAction::AddAudios:
        mtv.CmdAudios->click();
        break;
    case PrecheckAction::PickPrefix:
        mtv.CmdHead->click();
        break;
    case PrecheckAction::PickLyricsFolder:
        sides.pick(Pick::LyricsFolder);
        break;
    case PrecheckAction::AddLyrics:
        mtv.CmdLrc->click();
        break;
    case PrecheckAction::TickCropHead:
        window.pages()->cropTrim()->ui()->ChReHead->setChecked(true);
        break;
    }
}

} // namespace

bool runInputChecks(FVantorclip &window, int type, RunValues &run)
{
    const auto jobType = static_cast<JobType>(type);
    const QList<PrecheckFailure> failures = JobPrecheck(gatherFacts(window, jobType));
    for (const PrecheckFailure &failure : failures) {
        ui::Dialogs::message(&window, failure.message, ui::Icon::Error, ui::Buttons::Ok, ui::Answer::Ok);
        act(window, failure.action);
    }
    if (jobType == JobType::FakeMtv) {
        const SideLists &sides = *window.sideLists();
        // A keyword file that is not there or cannot be read gives empty words.
        const auto words = [&sides](Pick which) {
            const QString path = sides.path(which);
            return keywordEntries(isFile(path) ? ReadTextFile(path) : QString());
        };
        run.prefixWords = words(Pick::Prefix);
        run.suffixWords = words(Pick::Suffix);
    }
    return failures.isEmpty();
}

} // namespace vtr
