// A split job of a generated 60 s clip through the real job runner (no
// window), against the same tool command lines run one after another from a
// shell. Prints the ratio of the wall times and the program's own CPU time
// during the job as a share of its wall time.
#include "job_runner/job_runner.h"
#include "job_runner/run_values.h"
#include "job_runner/split_job.h"
#include "job_runner/tool_check.h"
#include "shared/app_state.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace vtr;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

QString freshFolder(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing runJob(const QString &work, const MediaRow &row, const SplitOptions &options)
{
    JobRunner runner(work, work + QStringLiteral("/logs"));
    runner.setProtectedInputs({row.inputPath()});
    RunValues run;
    const double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runner.beginJob();
    runner.beginRow();
    const RowStatus status = runSplitRow(runner, row, options, run);
    Timing t{clock.nsecsElapsed() / 1e9, cpuSeconds() - cpu0};
    if (status.state != RowState::Ok)
        std::fprintf(stderr, "job failed: %s\n", qPrintable(status.detail));
    return t;
}

Timing runShell(const QString &work, const MediaRow &row, const SplitOptions &options)
{
    const QString tool = splitToolName(options);
    QStringList lines;
    for (const SplitPiece &piece : splitPieces(row.duration, options))
        lines += QStringLiteral("./") + tool + u' ' + splitCommand(options, row, piece, false).text()
               + QStringLiteral(" >/dev/null 2>&1");
    QProcess shell;
    shell.setWorkingDirectory(work);
    shell.setProgram(QStringLiteral("/bin/bash"));
    shell.setArguments({QStringLiteral("-c"), lines.join(QStringLiteral(" && "))});
    QElapsedTimer clock;
    clock.start();
    shell.start();
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "shell run failed\n");
    return {clock.nsecsElapsed() / 1e9, 0};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString work = freshFolder(dir, QStringLiteral("work"));
    refreshToolCopies(test::appDir(), work);

    test::ClipSpec spec;
    spec.seconds = 60;
    spec.width = 640;
    spec.height = 360;
    spec.extra = {QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-preset"), QStringLiteral("veryfast")};
    const QString clip = test::makeClip(dir.path(), QStringLiteral("long clip.mp4"), spec);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    const MediaRow row{QStringLiteral("long clip"), QStringLiteral("mp4"), dir.path(), 640, 360, 60};

    QTextStream out(stdout);
    const int rounds = 5;
    for (const bool precise : {false, true}) {
        SplitOptions options;
        options.pieceSeconds = 10;
        options.preciseCut = precise;
        QList<double> jobWalls, shellWalls, cpuShares;
        for (int i = 0; i < rounds; ++i) {
            // Alternate the order, so neither side always finds warm caches.
            options.outputFolder = freshFolder(dir, QStringLiteral("shell"));
            Timing shell;
            Timing job;
            if (i % 2 == 0) {
                shell = runShell(work, row, options);
                options.outputFolder = freshFolder(dir, QStringLiteral("job"));
                job = runJob(work, row, options);
            } else {
                options.outputFolder = freshFolder(dir, QStringLiteral("job"));
                job = runJob(work, row, options);
                options.outputFolder = freshFolder(dir, QStringLiteral("shell"));
                shell = runShell(work, row, options);
            }
            jobWalls += job.wall;
            shellWalls += shell.wall;
            cpuShares += 100.0 * job.cpu / job.wall;
        }
        std::sort(jobWalls.begin(), jobWalls.end());
        std::sort(shellWalls.begin(), shellWalls.end());
        std::sort(cpuShares.begin(), cpuShares.end());
        const double jobWall = jobWalls[rounds / 2];
        const double shellWall = shellWalls[rounds / 2];
        out << (precise ? "precise cut" : "stream copy") << ", 60 s clip in 10 s pieces, median of " << rounds
            << ":\n"
            << "  job runner " << QString::number(jobWall, 'f', 3) << " s, shell " << QString::number(shellWall, 'f', 3)
            << " s, ratio " << QString::number(jobWall / shellWall, 'f', 3) << " (target <= 1.03)\n"
            << "  program CPU during the job " << QString::number(cpuShares[rounds / 2], 'f', 2)
            << " % of wall (target <= 2 %)\n";
        out.flush();
    }
    return 0;
}
