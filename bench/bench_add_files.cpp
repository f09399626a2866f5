// Adding files as the user waits for it: the main window shown on a real X
// server, "添加文件(&A)..." pressed with the open dialog answered by the
// script, until the message "文件添加完毕！" (answered by the script) -
// against one mediainfo process reading the same files (`mediainfo f1 ...
// fN`, one core). The files are distinct short clips (their lengths and
// colours differ), made once into a cache folder and kept for later runs.
//
// Prints the medians of both sides, the median of the rounds' ratios, the
// CPU time and the UI's longest stall (a 10 ms timer's worst lateness); then
// the memory of a fresh program process after adding `rows` clips.
//
// Arguments: files (1000), rounds (5), rows for the memory figure (5000; 0
// skips it). The cache folder is $VTR_BENCH_CACHE or ~/.cache/vantorclip-bench.
// Run it on a real X server in its own PID namespace:
//   unshare --pid --fork --mount-proc xvfb-run -a -s '-screen 0 1600x1000x24' ./bench/bench_add_files
#include "ui_fvantorclip.h"

#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "shared/ui/dialogs.h"
#include "support/measure.h"
#include "support/shown_window.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace vtr;
using ui::Answer;

namespace {

constexpr int kClipsPerRun = 25; // outputs of one ffmpeg run
constexpr int kParallelRuns = 4;

QString cacheFolder()
{
    const QString env = qEnvironmentVariable("VTR_BENCH_CACHE");
    return QDir(env.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/vantorclip-bench") : env)
        .filePath(QStringLiteral("clips"));
}

QString clipPath(const QString &folder, int i)
{
    return QDir(folder).filePath(QStringLiteral("clip %1.mp4").arg(i, 5, 10, QLatin1Char('0')));
}

// One ffmpeg run that makes the clips first .. first + kClipsPerRun - 1: the
// run's own colour and tone, each clip its own length.
QStringList clipRunArgs(const QString &folder, int first, int count)
{
    const quint32 colour = (static_cast<quint32>(first / kClipsPerRun) * 2654435761U) & 0xFFFFFFU;
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("color=c=0x%1:s=160x90:r=10").arg(colour, 6, 16, QLatin1Char('0')),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=22050").arg(200 + first / kClipsPerRun % 800)};
    for (int i = first; i < first + count; ++i)
        args << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a")
             << QStringLiteral("-t") << QString::number(0.4 + 0.04 * (i % kClipsPerRun), 'f', 2)
             << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("32k") << clipPath(folder, i);
    return args;
}

// The first `count` clips of the cache, made where missing.
QStringList cachedClips(int count)
{
    const QString folder = cacheFolder();
    QDir().mkpath(folder);
    QList<int> missingRuns;
    for (int first = 0; first < count; first += kClipsPerRun)
        for (int i = first; i < std::min(count, first + kClipsPerRun); ++i)
            if (QFileInfo(clipPath(folder, i)).size() == 0) {
                missingRuns << first;
                break;
            }
    if (!missingRuns.isEmpty())
        std::printf("making %lld clip batches in %s\n", static_cast<long long>(missingRuns.size()), qPrintable(folder));
    std::vector<std::unique_ptr<QProcess>> running;
    const auto reap = [&](std::size_t keep) {
        while (running.size() > keep) {
            running.front()->waitForFinished(-1);
            running.erase(running.begin());
        }
    };
    for (const int first : missingRuns) {
        reap(kParallelRuns - 1);
        auto p = std::make_unique<QProcess>();
        p->start(test::ffmpegPath(), clipRunArgs(folder, first, kClipsPerRun));
        running.push_back(std::move(p));
    }
    reap(0);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        if (QFileInfo(clipPath(folder, i)).size() == 0)
            return {};
        files << clipPath(folder, i);
    }
    return files;
}

struct Add {
    double wall = -1;
    double cpu = 0;
    double workerCpu = 0; // the probe workers (child processes)
    double stallMs = 0;
};

// A fresh main window; the files added through its add button. afterAdd
// runs once the add is over, with the window still there.
Add addThroughWindow(const QStringList &files, const std::function<void()> &afterAdd = {})
{
    ui::DialogScript script;
    ui::Dialogs::setScript(&script);
    Add a;
    {
        FVantorclip window;
        if (!bench::showMainWindow(window))
            return a;
        script.answers = {files, QVariant::fromValue(Answer::Ok)};
        bench::StallMeter stall;
        stall.start();
        const double cpu0 = bench::cpuSeconds();
        const double workerCpu0 = bench::childrenCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        window.ui()->CmdAdd->click();
        a.wall = clock.nsecsElapsed() / 1e9;
        a.cpu = bench::cpuSeconds() - cpu0;
        a.workerCpu = bench::childrenCpuSeconds() - workerCpu0;
        a.stallMs = stall.stop();
        if (afterAdd)
            afterAdd();
        if (window.mediaList()->rowCount() != files.size()
            || script.shownMessages != QStringList{QStringLiteral("文件添加完毕！")}) {
            std::fprintf(stderr, "listed %d of %lld files\n", window.mediaList()->rowCount(),
                         static_cast<long long>(files.size()));
            a.wall = -1;
        }
        window.setAskBeforeClose(false);
    }
    ui::Dialogs::setScript(nullptr);
    return a;
}

double mediainfoRun(const QString &mediainfo, const QStringList &files, double &cpu)
{
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(mediainfo, files);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    const double wall = clock.nsecsElapsed() / 1e9;
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6
          + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
    return wall;
}

// The memory figure, in a process of its own: "--rows N" adds N clips to a
// fresh window and prints the resident memory afterwards.
int memoryRun(int rows)
{
    const QStringList files = cachedClips(rows);
    if (files.isEmpty())
        return 1;
    const double before = bench::residentMiB();
    // The probe workers' memory, looked at while they run.
    double workerMax = 0;
    double workersTotal = 0;
    double workersShare = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        double total = 0;
        double share = 0;
        for (const qint64 pid : test::childProcesses(QStringLiteral("VtrProbe"))) {
            const double mib = std::max(0.0, bench::residentMiB(pid));
            workerMax = std::max(workerMax, mib);
            total += mib;
            share += std::max(0.0, bench::proportionalMiB(pid));
        }
        workersTotal = std::max(workersTotal, total);
        workersShare = std::max(workersShare, share);
    });
    sample.start(50);
    // The program after the add, its workers counted: at once, and after a
    // short while.
    double programAfter = 0;
    QList<double> workersLeft; // MiB resident, at once and 500 ms later
    QList<int> workersLeftCount;
    const auto workersNow = [&] {
        double mib = 0;
        const QList<qint64> pids = test::childProcesses(QStringLiteral("VtrProbe"));
        for (const qint64 pid : pids)
            mib += std::max(0.0, bench::residentMiB(pid));
        workersLeft << mib;
        workersLeftCount << static_cast<int>(pids.size());
    };
    const Add a = addThroughWindow(files, [&] {
        sample.stop();
        workersNow();
        QTest::qWait(500);
        workersNow();
        programAfter = bench::residentMiB();
    });
    if (a.wall < 0)
        return 1;
    std::printf("rows %d: resident %.1f MiB before the window, %.1f MiB at the end (peak %.1f MiB); "
                "add %.2f s, longest UI stall %.1f ms\n"
                "  probe workers (sampled every 50 ms): at most %.1f MiB resident each, %.1f MiB together, "
                "%.1f MiB together counting shared pages once (proportional set size)\n",
                rows, before, bench::residentMiB(), bench::peakResidentMiB(), a.wall, a.stallMs, workerMax,
                workersTotal, workersShare);
    std::printf("  after the add: program %.1f MiB resident; probe workers left %d (%.1f MiB) at once, %d (%.1f MiB) "
                "500 ms later; program and workers %.1f MiB (target: within 10 MiB of the program alone)\n",
                programAfter, workersLeftCount.value(0), workersLeft.value(0), workersLeftCount.value(1),
                workersLeft.value(1), programAfter + workersLeft.value(1));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString cache = cacheFolder(); // before HOME-based places move
    qputenv("VTR_BENCH_CACHE", QFile::encodeName(QFileInfo(cache).path()));
    QTemporaryDir dir;
    bench::keepProgramStateIn(dir.path());
    QApplication app(argc, argv);
    if (!bench::setUpProgram("bench_add_files"))
        return 1;
    if (argc > 2 && qstrcmp(argv[1], "--rows") == 0)
        return memoryRun(QString::fromLocal8Bit(argv[2]).toInt());

    const int count = std::max(2, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000);
    const int rounds = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5);
    const int memoryRows = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5000;
    const QString mediainfo = QStandardPaths::findExecutable(QStringLiteral("mediainfo"));
    if (mediainfo.isEmpty()) {
        std::fprintf(stderr, "the mediainfo program is missing (apt-get install mediainfo)\n");
        return 1;
    }
    const QStringList files = cachedClips(count);
    if (files.isEmpty()) {
        std::fprintf(stderr, "could not make the clips\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(bench::machineLoad()));
    double ignored = 0;
    mediainfoRun(mediainfo, files, ignored); // both sides find the files in the page cache

    QList<double> walls, cliWalls, ratios, cpus, workerCpus, cliCpus, stalls;
    for (int r = 0; r < rounds; ++r) {
        Add a;
        double cli = -1;
        double cliCpu = 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (r % 2 == 0))
                cli = mediainfoRun(mediainfo, files, cliCpu);
            else
                a = addThroughWindow(files);
        }
        if (a.wall < 0 || cli < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        walls << a.wall;
        cliWalls << cli;
        ratios << a.wall / cli;
        cpus << a.cpu;
        workerCpus << a.workerCpu;
        cliCpus << cliCpu;
        stalls << a.stallMs;
    }
    std::printf("%d distinct clips, %d rounds:\n"
                "  window %.3f s, mediainfo %.3f s (medians); window/mediainfo, median of the rounds' ratios %.3f "
                "(target <= 0.25)\n"
                "  rounds' ratios:%s\n"
                "  CPU: window %.2f s, its probe workers %.2f s, mediainfo %.2f s (medians)\n"
                "  longest UI stall %.1f ms (worst round; median %.1f; target <= 50)\n",
                count, rounds, bench::median(walls), bench::median(cliWalls), bench::median(ratios),
                qPrintable(bench::listed(ratios)), bench::median(cpus), bench::median(workerCpus),
                bench::median(cliCpus), *std::max_element(stalls.begin(), stalls.end()), bench::median(stalls));
    std::fflush(stdout);

    if (memoryRows > 0) {
        // Under another file name: the program refuses a second running copy
        // of its own name (and would offer to end this one).
        const QString copy = dir.filePath(QStringLiteral("bench_add_files_rows"));
        QFile::copy(QCoreApplication::applicationFilePath(), copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(copy, {QStringLiteral("--rows"), QString::number(memoryRows)});
        child.waitForFinished(-1);
        if (child.exitCode() != 0)
            std::fprintf(stderr, "the memory run failed\n");
        std::printf("  (target: resident memory <= 100 MiB at 5,000 rows)\n");
    }
    std::printf("%s\n", qPrintable(bench::machineLoad()));
    return 0;
}
