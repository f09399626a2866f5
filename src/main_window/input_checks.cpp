/*
 * Before a run, reads the state of the watermark, crop, side-list and subtitle-job controls into a
 * PrecheckFacts and passes it to the job type's check function. Each failure the checks return is
 * shown in an error message, and then its action opens the place where that input is given. For a
 * job type that reads keywords, it also fills the run's prefix and suffix word lists. It returns
 * true only when no check failed.
 */
#include "main_window/input_checks.h"

#include "ui_page_crop_trim.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "job_runner/jobs/fake_mtv_job.h"
#include "job_runner/jobs/job_precheck.h"
#include "job_runner/run_values.h"
#include "main_window/job_type_table.h"
#include "main_window/match_lists.h"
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
    // The empty test comes first, so an empty path never reaches QFileInfo; a path naming a folder
    // also gives false.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

PrecheckFacts gatherFacts(const InputCheckPlaces &places)
{
    const SideLists &sides = places.sides;
    const Ui::PageWatermark &mark = places.watermark;
    const Ui::PageCropTrim &crop = places.cropTrim;
    PrecheckFacts f;
    f.subtitleJobs = places.lists.subtitleJobCount();
    f.addWatermark = mark.ChAddSY->isChecked();
    f.secondWatermark = mark.ChSY2->isChecked();
    // A watermark path that is missing or names a folder counts as no picture.
    f.watermark1Exists = isFile(sides.path(Pick::Watermark1));
    f.watermark2Exists = isFile(sides.path(Pick::Watermark2));
    f.audios = static_cast<int>(sides.audioFiles().size());
    f.prefixExists = isFile(sides.path(Pick::Prefix));
    const QString folder = sides.path(Pick::LyricsFolder);
    // Only files count, so a folder that holds nothing but subfolders reads as empty.
    f.lyricsFolderHasFiles = !folder.isEmpty() && !QDir(folder).entryList(QDir::Files).isEmpty();
    f.lyrics = static_cast<int>(sides.lyricsFiles().size());
    // Any one of the four crop ticks is enough.
    f.anyCropMode = crop.ChReHead->isChecked() || crop.ChReEnd->isChecked() || crop.ChReMid->isChecked()
                    || crop.ChFrame->isChecked();
    return f;
}

void act(const InputCheckPlaces &places, PrecheckAction action)
{
    // The handlers themselves, not the buttons: a button clicked in code does
    // nothing while it is disabled.
    SideLists &sides = places.sides;
    switch (action) {
    case PrecheckAction::FocusMatch:
        places.subtitle.CmdMatch->setFocus();
        break;
    case PrecheckAction::PickWatermark1:
        sides.pick(Pick::Watermark1);
        break;
    case PrecheckAction::PickWatermark2:
        sides.pick(Pick::Watermark2);
        break;
    case PrecheckAction::AddAudios:
        sides.addAudios();
        break;
    case PrecheckAction::PickPrefix:
        sides.pick(Pick::Prefix);
        break;
    case PrecheckAction::PickLyricsFolder:
        sides.pick(Pick::LyricsFolder);
        break;
    case PrecheckAction::AddLyrics:
        sides.addLyrics();
        break;
    case PrecheckAction::TickCropHead:
        places.cropTrim.ChReHead->setChecked(true);
        break;
    }
}

} // namespace

bool runInputChecks(const InputCheckPlaces &places, const JobTypeRow &type, RunValues &run)
{
    // A type without a check function gets no failures, so its run always goes on.
    const QList<PrecheckFailure> failures = type.check ? type.check(gatherFacts(places)) : QList<PrecheckFailure>{};
    // Each failure's action follows its own message, so with two failures both messages appear and
    // both places open in turn.
    for (const PrecheckFailure &failure : failures) {
        ui::Dialogs::message(&places.window, failure.message, ui::Icon::Error, ui::Buttons::Ok, ui::Answer::Ok);
        act(places, failure.action);
    }
    // The keyword lists are read whether or not a check failed; the return value alone decides if
    // the run goes on.
    if (type.readsKeywords) {
        const SideLists &sides = places.sides;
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
