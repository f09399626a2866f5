// A split job of a generated 60 s clip through the real job runner (no
// window), against the same tool command lines run one after another from a
// shell. Prints the ratio of the wall times and the program's own CPU time
// during the job as a share of its wall time.
//
// Arguments: rounds (7), the number of processes the system should list
// (250): the job waits for its tool by name, and every name test walks all
// processes, so idle processes are started until /proc lists that many, as a
// desktop session would. Tool processes of the same name started by anyone
// else lengthen the job's waits (as they would for the program); the
// benchmark counts the rounds in which it saw some.
#include "job_runner/job_runner.h"
#include "job_runner/run_values.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/tool_check.h"
#include "platform/process_list.h"
#include "shared/app_state.h"
#include "shared/process_control.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vtr;

namespace {

// User and system CPU seconds of this process.
std::pair<double, double> cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6, u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6};
}

QString freshFolder(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Idle processes until the system lists `wanted` processes of this user.
// Plain spawns, not QProcess: the program's event loop does not watch the
// processes of a desktop session either.
std::vector<pid_t> fillProcessTable(int wanted)
{
    std::vector<pid_t> fillers;
    const qsizetype listed = platform::listProcesses().size();
    char sleep[] = "sleep";
    char seconds[] = "3600";
    char *args[] = {sleep, seconds, nullptr};
    for (qsizetype i = listed; i < wanted; ++i) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sleep", nullptr, nullptr, args, environ) != 0)
            break;
        fillers.push_back(pid);
    }
    return fillers;
}

void endFillers(const std::vector<pid_t> &fillers)
{
    for (const pid_t pid : fillers)
        kill(pid, SIGKILL);
    for (const pid_t pid : fillers)
        waitpid(pid, nullptr, 0);
}

// Tool processes of the job's name that this benchmark did not start.
bool foreignToolsRunning(const QString &tool)
{
    return IsProcessRunning(tool);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Timing {
    double wall = 0;
    double cpu = 0;     // user + system
    double userCpu = 0;
};

Timing runJob(const QString &work, const MediaRow &row, const SplitOptions &options)
{
    JobRunner runner(work, work + QStringLiteral("/logs"));
    runner.setProtectedInputs({row.inputPath()});
    RunValues run;
    const auto [user0, system0] = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runner.beginJob();
    runner.beginRow();
    const RowStatus status = runSplitRow(runner, row, options, run);
    const double wall = clock.nsecsElapsed() / 1e9;
    const auto [user1, system1] = cpuSeconds();
    const Timing t{wall, user1 - user0 + system1 - system0, user1 - user0};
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
    const MediaRow row{QStringLiteral("long clip"), QStringLiteral("mp4"), dir.path(), 640, 360, 60};

    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7);
    const int tableSize = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 250;
    const std::vector<pid_t> fillers = fillProcessTable(tableSize);

    QTextStream out(stdout);
    out << "processes listed for this user: " << platform::listProcesses().size() << " (" << fillers.size()
        << " idle ones started)\n";
    for (const bool precise : {false, true}) {
        SplitOptions options;
        options.pieceSeconds = 10;
        options.preciseCut = precise;
        QList<double> jobWalls, shellWalls, cpuShares, ratios, cpuMs, userMs;
        int disturbed = 0;
        for (int i = 0; i < rounds; ++i) {
            disturbed += foreignToolsRunning(splitToolName(options)) ? 1 : 0;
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
            cpuMs += 1000 * job.cpu;
            userMs += 1000 * job.userCpu;
            ratios += job.wall / shell.wall;
        }
        const double jobWall = median(jobWalls);
        const double shellWall = median(shellWalls);
        out << (precise ? "precise cut" : "stream copy") << ", 60 s clip in 10 s pieces, median of " << rounds
            << ":\n"
            << "  job runner " << QString::number(jobWall, 'f', 3) << " s, shell " << QString::number(shellWall, 'f', 3)
            << " s, ratio " << QString::number(jobWall / shellWall, 'f', 3) << ", median of the rounds' ratios "
            << QString::number(median(ratios), 'f', 3) << " (target <= 1.03)\n"
            << "  program CPU during the job " << QString::number(median(cpuShares), 'f', 2)
            << " % of wall (target <= 2 %); " << QString::number(median(cpuMs), 'f', 1) << " ms a job, "
            << QString::number(median(userMs), 'f', 1) << " ms of it user time\n"
            << "  rounds' ratios:";
        for (const double r : ratios)
            out << ' ' << QString::number(r, 'f', 3);
        out << '\n';
        if (disturbed > 0)
            out << "  note: other " << splitToolName(options) << " processes ran in " << disturbed << " of " << rounds
                << " rounds; the job waits for them too (see bench/README.md)\n";
        out.flush();
    }
    endFillers(fillers);
    return 0;
}
