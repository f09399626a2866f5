// The video ad merge of ten rows with one ad before each (an ad of another
// size, frame rate and sample rate, so it is normalised), no fixed output
// size, through the real merge job, against the same command lines run from a
// shell as the merge writes them for each row: the main and the ad segment
// started side by side and waited for, then the join; every row normalises
// the ad again. Prints the ratio of the wall times, the ratio of the CPU
// time of the whole run (the program and its tools against the shell and its
// tools) and the program's own CPU as a share of its wall time. A third run
// per round, with the main window shown on a real X server, gives the UI's
// longest stall during the merge (a 10 ms timer's worst lateness; the timer
// costs CPU of its own, so the other figures come from the runs without it).
//
// Arguments: rounds (5), rows (10). Run it on a real X server in its own PID
// namespace:
//   xvfb-run -a -s '-screen 0 1600x1000x24' unshare --pid --fork --mount-proc ./bench/bench_special_merge
#include "job_runner/job_runner.h"
#include "job_runner/tool_check.h"
#include "main_window/fvantorclip.h"
#include "shared/media_probe.h"
#include "shared/text_file.h"
#include "special_merge/special_merge_job.h"
#include "support/measure.h"
#include "support/shown_window.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace vtr;
using namespace vtr::bench;

namespace {

// The main window reduced to what the job needs: the rows, no dialogs.
class BenchHost : public MergeHost {
public:
    QList<MediaRow> rowList;
    QString outDir;
    QList<MediaRow> rows() const override { return rowList; }
    int currentRow() const override { return 0; }
    bool batch() const override { return true; }
    QString outputFolder() const override { return outDir; }
    void chooseOutputFolder() override { }
    void selectRow(int) override { }
    void setStatusCell(int, const QString &, const QString &) override { }
    void setStatusPanel(const QString &) override { }
    void setProgress(int) override { }
    bool stopRequested() const override { return false; }
    void selectClip(bool, int) override { }
    LowSpaceAnswer askLowSpace(const QString &) override { return LowSpaceAnswer::FreeSpace; }
    void openFolder(const QString &) override { }
};

// The tool's run as a shell line, every argument quoted.
QString shellLine(const ToolCommand &command)
{
    QString line = QStringLiteral("./VtrMediaTool.exe");
    for (QString arg : command.arguments())
        line += QStringLiteral(" '") + arg.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return line;
}

SpecialMergeOptions mergeOptions(const QString &ad, const QString &temp)
{
    SpecialMergeOptions o;
    o.mode = MergeMode::FixedAd;
    o.heads = {ad};
    o.adBefore = true;
    o.encode.outExt = QStringLiteral("mp4");
    o.encode.compressIndex = 1;
    o.encode.compressArgs = QStringLiteral(" -c:v libx264 -profile:v high -preset fast -crf:v 38 ");
    o.encode.tempDir = temp;
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    keepProgramStateIn(dir.path());
    QApplication app(argc, argv);
    if (!setUpProgram("bench_special_merge"))
        return 1;
    // The window the user sees while the merge runs: its thread is the job's.
    FVantorclip window;
    if (!showMainWindow(window)) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }
    const QString work = freshFolder(dir.path(), QStringLiteral("work"));
    refreshToolCopies(test::appDir(), work);
    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);
    const int rowCount = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10);

    test::ClipSpec shape;
    shape.seconds = 4;
    shape.width = 640;
    shape.height = 360;
    shape.extra = {QStringLiteral("-preset"), QStringLiteral("veryfast")};
    const QString first = test::makeClip(dir.path(), QStringLiteral("main 0.mp4"), shape);
    test::ClipSpec adShape;
    adShape.seconds = 2;
    adShape.width = 320;
    adShape.height = 240;
    adShape.rate = 30;
    adShape.sampleRate = 22050;
    adShape.color = QStringLiteral("blue");
    const QString ad = test::makeClip(dir.path(), QStringLiteral("ad.mp4"), adShape);
    if (first.isEmpty() || ad.isEmpty()) {
        std::fprintf(stderr, "could not make the clips\n");
        return 1;
    }
    // Ten main files of one size: each row its own file, one ad command for all.
    QStringList mains{first};
    QList<MediaRow> rows{{QStringLiteral("main 0"), QStringLiteral("mp4"), dir.path(), 640, 360, 4}};
    for (int i = 1; i < rowCount; ++i) {
        const QString name = QStringLiteral("main %1").arg(i);
        mains += dir.filePath(name + QStringLiteral(".mp4"));
        QFile::copy(first, mains.last());
        rows += MediaRow{name, QStringLiteral("mp4"), dir.path(), 640, 360, 4};
    }

    // The shell runs, row by row, the commands the merge writes for the row.
    const QString shellTemp = freshFolder(dir.path(), QStringLiteral("shell_tmp"));
    const QString shellOut = dir.filePath(QStringLiteral("shell"));
    const SpecialMergeOptions shellOptions = mergeOptions(ad, shellTemp);
    QStringList script;
    QString listPath;
    QByteArray list;
    for (int i = 0; i < rowCount; ++i) {
        VideoAdRow v;
        v.mainPath = mains.at(i);
        v.adPath = ad;
        v.outputPath = shellOut + QStringLiteral("/main %1.mp4").arg(i);
        v.duration = GetMediaShape(v.mainPath)->seconds;
        v.width = 640;
        v.height = 360;
        v.main = *GetMediaShape(v.mainPath);
        v.ad = *GetMediaShape(ad);
        v.adBefore = true;
        v.videoKbps = GetVideoBitrate(v.mainPath).value_or(0);
        v.encode = shellOptions.encode;
        const MergeSteps steps = videoAdSteps(v);
        QStringList segments;
        for (const ToolCommand &c : steps.segments.commands)
            segments += shellLine(c) + QStringLiteral(" >/dev/null 2>&1 &");
        script += segments.join(u' ') + QStringLiteral(" wait; ") + shellLine(steps.join.commands.first())
                  + QStringLiteral(" >/dev/null 2>&1 || exit 1");
        listPath = steps.join.concatListPath;
        list.clear();
        concatListBytes(steps.join.concatEntries, &list);
    }

    QList<double> jobWalls, shellWalls, wallRatios, jobCpus, shellCpus, cpuRatios, shares, stalls;
    const QString loadBefore = machineLoad();
    for (int i = 0; i < rounds; ++i) {
        const auto runShell = [&](double *cpu) {
            freshFolder(dir.path(), QStringLiteral("shell"));
            // Every row's concat list names the same two segments.
            QFile listFile(listPath);
            if (listFile.open(QIODevice::WriteOnly)) {
                listFile.write(list);
                listFile.close();
            }
            const double cpu0 = childrenCpuSeconds();
            QElapsedTimer clock;
            clock.start();
            QProcess shell;
            shell.setWorkingDirectory(work);
            shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script.join(u'\n')});
            shell.waitForFinished(-1);
            const double wall = clock.nsecsElapsed() / 1e9;
            if (shell.exitCode() != 0)
                std::fprintf(stderr, "shell run failed\n");
            *cpu = childrenCpuSeconds() - cpu0;
            return wall;
        };
        const auto runJob = [&](double *cpu, double *share, StallMeter *stall = nullptr) {
            BenchHost host;
            host.rowList = rows;
            host.outDir = freshFolder(dir.path(), QStringLiteral("job"));
            JobRunner runner(work, {});
            runner.beginJob();
            SpecialMergeJob job(host, runner, mergeOptions(ad, freshFolder(dir.path(), QStringLiteral("job_tmp"))), {});
            const double own0 = cpuSeconds();
            const double tools0 = childrenCpuSeconds();
            QElapsedTimer clock;
            clock.start();
            if (stall)
                stall->start();
            const MergeRunResult r = job.run();
            const double wall = clock.nsecsElapsed() / 1e9;
            if (stall)
                stalls += stall->stop();
            if (r.failed > 0)
                std::fprintf(stderr, "job failed\n");
            const double own = cpuSeconds() - own0;
            *cpu = own + childrenCpuSeconds() - tools0;
            *share = 100.0 * own / wall;
            return wall;
        };
        double shellWall = 0, jobWall = 0, shellCpu = 0, jobCpu = 0, share = 0;
        if (i % 2 == 0) {
            shellWall = runShell(&shellCpu);
            jobWall = runJob(&jobCpu, &share);
        } else {
            jobWall = runJob(&jobCpu, &share);
            shellWall = runShell(&shellCpu);
        }
        StallMeter stall;
        double meteredCpu = 0, meteredShare = 0;
        runJob(&meteredCpu, &meteredShare, &stall);
        jobWalls += jobWall;
        shellWalls += shellWall;
        wallRatios += jobWall / shellWall;
        jobCpus += jobCpu;
        shellCpus += shellCpu;
        cpuRatios += jobCpu / shellCpu;
        shares += share;
    }
    QTextStream out(stdout);
    out << "video ad merge, " << rowCount << " rows of a 4 s 640x360 clip, one 2 s ad before each (normalised), "
        << "median of " << rounds << " alternated rounds:\n"
        << "  wall: merge job " << QString::number(median(jobWalls), 'f', 3) << " s, shell "
        << QString::number(median(shellWalls), 'f', 3) << " s, median of the rounds' ratios "
        << QString::number(median(wallRatios), 'f', 3) << " (target <= 1.00); rounds:" << listed(wallRatios) << '\n'
        << "  CPU of the run, program and tools: merge job " << QString::number(median(jobCpus), 'f', 2) << " s, shell "
        << QString::number(median(shellCpus), 'f', 2) << " s, median ratio "
        << QString::number(median(cpuRatios), 'f', 3) << " (target <= 0.85); rounds:" << listed(cpuRatios) << '\n'
        << "  program's own CPU " << QString::number(median(shares), 'f', 2)
        << " % of the job's wall (target <= 2 %); rounds:" << listed(shares) << '\n'
        << "  longest UI stall " << QString::number(*std::max_element(stalls.begin(), stalls.end()), 'f', 1)
        << " ms (worst round; median " << QString::number(median(stalls), 'f', 1)
        << "; target <= 50); rounds:" << listed(stalls) << '\n'
        << "  " << loadBefore << " before, " << machineLoad() << " after\n";
    window.setAskBeforeClose(false);
    return 0;
}
