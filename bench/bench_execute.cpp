// The split job as the user waits for it: the main window shown on a real X
// server, a 60 s clip added through "添加文件(&A)...", then "执行(&P)" pressed
// (its gates included: the precise-cut question, the tool copies and their
// check) until the finishing message, which the script answers. Against the
// same six command lines run one after another from a shell. Stream copy and
// precise cut, 10 s pieces.
//
// Prints per mode the medians of the job and the shell, the median of the
// rounds' job/shell ratios, the program's CPU time as a share of the job's
// wall time and the UI's longest stall during the job (a 10 ms timer's
// worst lateness, in a further run of the job per round, since the timer
// costs CPU of its own). Each round also runs the job once without reading
// its outputs (the runner's check of what the tool left), for the same
// figures without that check.
//
// Then the merge (视频合并) of ten 4 s 640x360 clips, added through the
// same button, normalised (同源视频 unticked) and by stream copy: the UI's
// longest stall during each run (the merge reads its parts before and
// between its tool runs). The stream copy also against its one command line
// run from a shell (the list file written beforehand), alternating, in runs
// without the stall meter; and against the same command started by this
// process's own tool runner, as the job starts it (the tool's own wall time
// swings with the CPU it lands on, by more than the job adds, so that ratio
// is the job's own cost).
//
// Arguments: rounds (7), the number of processes the system should list
// (250; idle ones are started, as in a desktop session, since the job waits
// for its tool by name), the modes ("copy", "precise", "merge" (normalised),
// "merge-copy", or all when left out; one mode alone is handy under a
// profiler). Run it on a real X server in its own PID namespace:
//   unshare --pid --fork --mount-proc xvfb-run -a -s '-screen 0 1600x1000x24' ./bench/bench_execute
#include "ui_fvantorclip.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"

#include "job_runner/jobs/split_job.h"
#include "job_runner/output_check.h"
#include "job_runner/tool_check.h"
#include "main_window/fvantorclip.h"
#include "job_runner/jobs/merge_job.h"
#include "main_window/job_controls.h"
#include "main_window/media_list.h"
#include "main_window/merge_controls.h"
#include "main_window/option_pages.h"
#include "main_window/page_merge.h"
#include "main_window/page_split.h"
#include "main_window/split_controls.h"
#include "shared/app_state.h"
#include "shared/process_control.h"
#include "shared/tool_runner.h"
#include "shared/text_file.h"
#include "shared/ui/dialogs.h"
#include "support/measure.h"
#include "support/shown_window.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace vtr;
using ui::Answer;

namespace {

constexpr int kPieces = 6;
constexpr int kMergeParts = 10;
constexpr int kMergeType = 2;

struct Round {
    double wall = -1;
    double cpu = 0;
    double stallMs = 0;
};

int filesIn(const QString &folder)
{
    return static_cast<int>(QDir(folder).entryList(QDir::Files).size());
}

Round runJob(FVantorclip &window, ui::DialogScript &script, bool precise, const QString &out, bool meterStalls)
{
    window.ui()->LOutDir->setText(out);
    script.answers.clear();
    script.shownMessages.clear();
    if (!precise)
        script.answers << QVariant::fromValue(Answer::Yes); // go on without the precise cut
    script.answers << QVariant::fromValue(Answer::No);      // do not open the output folder
    bench::StallMeter stall;
    if (meterStalls)
        stall.start();
    const double cpu0 = bench::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    window.ui()->CmdDo->click();
    Round r;
    r.wall = clock.nsecsElapsed() / 1e9;
    r.cpu = bench::cpuSeconds() - cpu0;
    if (meterStalls)
        r.stallMs = stall.stop();
    if (filesIn(out) != kPieces || script.shownMessages.isEmpty()
        || !script.shownMessages.constLast().startsWith(QStringLiteral("处理完毕"))) {
        std::fprintf(stderr, "job: %d pieces; messages: %s\n", filesIn(out),
                     qPrintable(script.shownMessages.join(QStringLiteral(" | "))));
        r.wall = -1;
    }
    return r;
}

// The job's command lines, built from the page as the job builds them.
QStringList shellLines(FVantorclip &window, const QString &out)
{
    SplitOptions options = splitOptionsFromControls(window.jobControls());
    options.outputFolder = out;
    const MediaRow row = window.mediaList()->row(0);
    QStringList lines;
    for (const SplitPiece &piece : splitPieces(row.duration, options))
        lines += QStringLiteral("./") + splitToolName(options) + u' ' + splitCommand(options, row, piece, false).text();
    return lines;
}

// One merge of the rows through the window into a fresh folder: its wall
// time (-1 when it failed) and, with the meter, the longest stall.
Round runMerge(FVantorclip &window, ui::DialogScript &script, const QString &dir, bool meterStalls)
{
    const QString out = bench::freshFolder(dir, QStringLiteral("merge_out"));
    window.ui()->LOutDir->setText(out);
    script.answers = {QVariant::fromValue(Answer::No)};
    script.shownMessages.clear();
    bench::StallMeter stall;
    if (meterStalls)
        stall.start();
    QElapsedTimer clock;
    clock.start();
    window.ui()->CmdDo->click();
    Round r;
    r.wall = clock.nsecsElapsed() / 1e9;
    if (meterStalls)
        r.stallMs = stall.stop();
    if (filesIn(out) != 1 || script.shownMessages != QStringList{QStringLiteral("处理完毕！  要打开输出目录吗？")}) {
        std::fprintf(stderr, "merge: %d files; messages: %s\n", filesIn(out),
                     qPrintable(script.shownMessages.join(QStringLiteral(" | "))));
        r.wall = -1;
    }
    return r;
}

// The stream copy's one step as the job builds it, into a fresh folder, its
// list file written in the work folder; none when it cannot be built.
std::optional<JobStep> streamCopyStep(FVantorclip &window, const QString &dir, const QString &work)
{
    MergeOptions options = mergeOptionsFromControls(window.jobControls(), work);
    options.outputFolder = bench::freshFolder(dir, QStringLiteral("merge_out"));
    const StepPlan plan = streamCopyMergeSteps(options, window.mediaList()->rows());
    if (!plan.ok() || !writeConcatList(plan.steps.first().concatListPath, plan.steps.first().concatEntries))
        return std::nullopt;
    return plan.steps.first();
}

// That step's command line run from a shell in the work folder: its wall time.
double runStreamCopyShell(FVantorclip &window, const QString &dir, const QString &work)
{
    const std::optional<JobStep> step = streamCopyStep(window, dir, work);
    if (!step)
        return -1;
    return bench::runShellLines(work, {QStringLiteral("./") + kToolExe + u' ' + step->commands.first().text()});
}

// The same command started by a tool runner of this process, as the job
// starts its tool: its wall time.
double runStreamCopyToolAlone(FVantorclip &window, const QString &dir, const QString &work)
{
    const std::optional<JobStep> step = streamCopyStep(window, dir, work);
    if (!step)
        return -1;
    ToolRunner tools(QDir(dir).filePath(QStringLiteral("alone_logs")));
    QElapsedTimer clock;
    clock.start();
    const ToolRunResult result = tools.run(kToolExe, step->commands.first(), work);
    const double wall = clock.nsecsElapsed() / 1e9;
    return result.ok() ? wall : -1;
}

// The merge of the rows through the window, `rounds` times with the stall
// meter; by stream copy also alternating with the shell and with the tool
// started alone, without the meter.
struct MergeFigures {
    QList<double> stalls, jobWalls, shellWalls, ratios, aloneWalls, aloneRatios;
};
bool mergeRounds(FVantorclip &window, ui::DialogScript &script, const QString &dir, bool sameSource, int rounds,
                 MergeFigures &f)
{
    window.ui()->CmbType->setCurrentIndex(kMergeType);
    Ui::PageMerge *page = window.pages()->merge()->ui();
    page->ChAllSame->setChecked(sameSource);
    page->CmbVSize->setEditText(QStringLiteral("640x360"));
    page->TMergeName->setText(QStringLiteral("joined"));
    const QString work = appState().workDir;
    for (int i = 0; i < rounds; ++i) {
        if (sameSource) {
            double job = -1;
            double shell = -1;
            double alone = -1;
            // The three in a rotating order.
            for (int side = 0; side < 3; ++side) {
                switch ((side + i) % 3) {
                case 0:
                    shell = runStreamCopyShell(window, dir, work);
                    break;
                case 1:
                    job = runMerge(window, script, dir, false).wall;
                    break;
                default:
                    alone = runStreamCopyToolAlone(window, dir, work);
                    break;
                }
            }
            if (job < 0 || shell < 0 || alone < 0)
                return false;
            f.jobWalls += job;
            f.shellWalls += shell;
            f.ratios += job / shell;
            f.aloneWalls += alone;
            f.aloneRatios += job / alone;
        }
        const Round metered = runMerge(window, script, dir, true);
        if (metered.wall < 0)
            return false;
        f.stalls += metered.stallMs;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    bench::keepProgramStateIn(dir.path());
    QApplication app(argc, argv);
    if (!bench::setUpProgram("bench_execute"))
        return 1;
    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7);
    const int processes = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 250;
    const QString modes = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    test::ClipSpec shape;
    shape.seconds = 60;
    shape.width = 640;
    shape.height = 360;
    shape.extra = {QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-preset"), QStringLiteral("veryfast")};
    const QString clip = test::makeClip(dir.path(), QStringLiteral("long clip.mp4"), shape);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    const bench::ProcessFiller filler(processes);
    std::printf("%s; %d idle processes started\n", qPrintable(bench::machineLoad()), filler.started());

    ui::DialogScript script;
    ui::Dialogs::setScript(&script);
    FVantorclip window;
    if (!bench::showMainWindow(window)) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }
    script.answers = {QStringList{clip}, QVariant::fromValue(Answer::Ok)};
    window.ui()->CmdAdd->click();
    if (window.mediaList()->rowCount() != 1) {
        std::fprintf(stderr, "the clip was not added\n");
        return 1;
    }
    const QString work = appState().workDir;

    for (const bool precise : {false, true}) {
        if (!modes.isEmpty() && modes != (precise ? QStringLiteral("precise") : QStringLiteral("copy")))
            continue;
        window.pages()->split()->ui()->ChCutAcc->setChecked(precise);
        if (shellLines(window, dir.path()).size() != kPieces) {
            std::fprintf(stderr, "the page does not give %d pieces\n", kPieces);
            return 1;
        }
        QList<double> jobWalls, shellWalls, ratios, cpuShares, cpuMs, stalls, uncheckedRatios, uncheckedShares,
            uncheckedMs;
        for (int i = 0; i < rounds; ++i) {
            // Rotate the order, so no side always finds warm caches. The
            // stall meter's timer wakes the UI thread a hundred times a
            // second, which costs CPU of its own: stalls are measured in a
            // run of their own, wall and CPU in one without the meter.
            Round job, unchecked;
            double shell = -1;
            for (int turn = 0; turn < 3; ++turn) {
                const QString out = bench::freshFolder(dir.path(), QStringLiteral("out"));
                switch ((turn + i) % 3) {
                case 0:
                    shell = bench::runShellLines(work, shellLines(window, out));
                    break;
                case 1:
                    job = runJob(window, script, precise, out, false);
                    break;
                default:
                    setOutputReadsSkipped(true);
                    unchecked = runJob(window, script, precise, out, false);
                    setOutputReadsSkipped(false);
                    break;
                }
            }
            const Round metered =
                runJob(window, script, precise, bench::freshFolder(dir.path(), QStringLiteral("out")), true);
            if (job.wall < 0 || unchecked.wall < 0 || shell < 0 || metered.wall < 0) {
                std::fprintf(stderr, "a run failed\n");
                return 1;
            }
            job.stallMs = metered.stallMs;
            jobWalls += job.wall;
            shellWalls += shell;
            ratios += job.wall / shell;
            cpuShares += 100 * job.cpu / job.wall;
            cpuMs += 1000 * job.cpu;
            stalls += job.stallMs;
            uncheckedRatios += unchecked.wall / shell;
            uncheckedShares += 100 * unchecked.cpu / unchecked.wall;
            uncheckedMs += 1000 * unchecked.cpu;
        }
        std::printf("%s, 60 s clip in 10 s pieces, %d rounds:\n"
                    "  window %.3f s, shell %.3f s (medians); job/shell, median of the rounds' ratios %.3f "
                    "(target <= 1.03)\n"
                    "  rounds' ratios:%s\n"
                    "  program CPU %.2f %% of the job's wall time (median; target <= 2 %%), %.1f ms per job "
                    "(median; %.2f %% of the shell's wall)\n"
                    "  longest UI stall %.1f ms (worst round; median %.1f; target <= 50)\n"
                    "  without the output check: job/shell %.3f, program CPU %.2f %% of the job's wall, %.1f ms "
                    "per job (medians)\n",
                    precise ? "precise cut" : "stream copy", rounds, bench::median(jobWalls), bench::median(shellWalls),
                    bench::median(ratios), qPrintable(bench::listed(ratios)), bench::median(cpuShares),
                    bench::median(cpuMs), bench::median(cpuMs) / 10 / bench::median(shellWalls),
                    *std::max_element(stalls.begin(), stalls.end()), bench::median(stalls),
                    bench::median(uncheckedRatios), bench::median(uncheckedShares), bench::median(uncheckedMs));
        std::fflush(stdout);
    }

    // The merges, of clips of their own added through the add button.
    QStringList parts;
    test::ClipSpec partShape;
    partShape.seconds = 4;
    partShape.width = 640;
    partShape.height = 360;
    partShape.extra = {QStringLiteral("-preset"), QStringLiteral("veryfast")};
    for (const bool sameSource : {false, true}) {
        if (!modes.isEmpty() && modes != (sameSource ? QStringLiteral("merge-copy") : QStringLiteral("merge")))
            continue;
        if (parts.isEmpty()) {
            for (int i = 0; i < kMergeParts; ++i) {
                partShape.tone = 440 + 100 * i;
                parts += test::makeClip(dir.path(), QStringLiteral("part %1.mp4").arg(i), partShape);
            }
            window.mediaList()->clear();
            script.answers = {QVariant::fromValue(parts), QVariant::fromValue(Answer::Ok)};
            window.ui()->CmdAdd->click();
            if (parts.contains(QString()) || window.mediaList()->rowCount() != kMergeParts) {
                std::fprintf(stderr, "the merge's clips were not added\n");
                return 1;
            }
        }
        MergeFigures f;
        if (!mergeRounds(window, script, dir.path(), sameSource, rounds, f)) {
            std::fprintf(stderr, "a merge failed\n");
            return 1;
        }
        std::printf("%s merge, %d clips of 4 s 640x360, %d rounds:\n"
                    "  longest UI stall %.1f ms (worst round; median %.1f; target <= 50); rounds:%s\n",
                    sameSource ? "stream-copy" : "normalised", kMergeParts, rounds,
                    *std::max_element(f.stalls.begin(), f.stalls.end()), bench::median(f.stalls),
                    qPrintable(bench::listed(f.stalls)));
        if (sameSource)
            std::printf("  window %.3f s, shell %.3f s (medians); job/shell, median of the rounds' ratios %.3f "
                        "(target <= 1.1)\n"
                        "  rounds' ratios:%s\n",
                        bench::median(f.jobWalls), bench::median(f.shellWalls), bench::median(f.ratios),
                        qPrintable(bench::listed(f.ratios)));
        if (sameSource)
            std::printf("  the tool alone, started by this process's tool runner: %.3f s (median); job/tool alone, "
                        "median of the rounds' ratios %.3f\n"
                        "  rounds' ratios:%s\n",
                        bench::median(f.aloneWalls), bench::median(f.aloneRatios),
                        qPrintable(bench::listed(f.aloneRatios)));
        std::fflush(stdout);
    }
    std::printf("%s\n", qPrintable(bench::machineLoad()));
    window.setAskBeforeClose(false);
    ui::Dialogs::setScript(nullptr);
    return 0;
}
