// The cutting job on 100 cues of a generated 2-minute clip through the real
// job (cue reader, piece commands, job runner), against the same tool
// command lines run one after another from a shell. Prints the wall times,
// the median of the rounds' job/shell ratios and the job's own CPU time.
//
// Arguments: rounds (3). Run it in its own PID namespace (as root:
// `unshare --pid --fork --mount-proc ./bench/bench_cut_job`): the job waits
// for its tool by name, so other tool processes would lengthen its waits.
#include "job_runner/job_runner.h"
#include "job_runner/tool_check.h"
#include "pairing/cut_job.h"
#include "shared/app_state.h"
#include "support/measure.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace vtr;

namespace {

constexpr int kCues = 100;

QString srtTime(qint64 ms)
{
    return QStringLiteral("00:%1:%2,%3")
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing runJob(const QString &work, const CutJobInput &input)
{
    JobRunner runner(work, work + QStringLiteral("/logs"));
    const double cpu0 = bench::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    const CutJobResult result = runCutJob(runner, input, {});
    const Timing t{clock.nsecsElapsed() / 1e9, bench::cpuSeconds() - cpu0};
    if (result.piecesMade != kCues || result.piecesFailed != 0)
        std::fprintf(stderr, "job: %d pieces, %d failed\n", result.piecesMade, result.piecesFailed);
    return t;
}

// The job's own command lines, built the same way, run by a shell.
Timing runShell(const QString &work, const CutJobInput &input)
{
    const PairEntry &pair = input.pairs.first();
    const PairFields fields = pairFieldsFor(pair, input.outputFolder);
    QDir().mkpath(fields.pieceFolder);
    const QList<SubtitleCue> cues = ParseSubtitleCues(pair.subtitle).cues;
    CutJobState state;
    QStringList lines;
    for (qsizetype j = 0; j < cues.size(); ++j) {
        const CuePieces pieces = BuildCuePieces(fields, cues.at(j), nullptr, input.options(), state);
        for (const CuePiece &p : pieces.runs)
            lines += QStringLiteral("./") + kToolExe + u' ' + p.command.text();
    }
    const double wall = bench::runShellLines(work, lines);
    if (wall < 0)
        std::fprintf(stderr, "shell run failed\n");
    return {wall, 0};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString work = bench::freshFolder(dir.path(), QStringLiteral("work"));
    refreshToolCopies(test::appDir(), work);

    test::ClipSpec shape;
    shape.seconds = 120;
    shape.width = 320;
    shape.height = 180;
    shape.extra = {QStringLiteral("-preset"), QStringLiteral("veryfast")};
    const QString clip = test::makeClip(dir.path(), QStringLiteral("film.mp4"), shape);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    // 100 cues of 0.8 s, one every 1.15 s.
    QString srt;
    for (int i = 0; i < kCues; ++i) {
        const qint64 start = 500 + 1150LL * i;
        srt +=
            QStringLiteral("%1\r\n%2 --> %3\r\nline %1\r\n\r\n").arg(i + 1).arg(srtTime(start), srtTime(start + 800));
    }
    const QString srtPath = dir.filePath(QStringLiteral("film.srt"));
    QFile f(srtPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(srt.toUtf8()) < 0)
        return 1;
    f.close();

    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3);
    CutJobInput input;
    input.pairs = {{clip, srtPath}};
    input.batch = true;
    input.options = [] { return CutOptions{false, false, 2}; };
    QList<double> jobWalls, shellWalls, ratios, cpuMs;
    for (int i = 0; i < rounds; ++i) {
        // Alternate the order, so neither side always finds warm caches.
        Timing job, shell;
        for (int side = 0; side < 2; ++side) {
            input.outputFolder = bench::freshFolder(dir.path(), QStringLiteral("out"));
            if ((side == 0) == (i % 2 == 0))
                shell = runShell(work, input);
            else
                job = runJob(work, input);
        }
        jobWalls += job.wall;
        shellWalls += shell.wall;
        ratios += job.wall / shell.wall;
        cpuMs += 1000 * job.cpu;
    }
    std::printf("%d cues, %d rounds\njob %.2f s, shell %.2f s (medians)\n", kCues, rounds, bench::median(jobWalls),
                bench::median(shellWalls));
    std::printf("job/shell: median of the rounds' ratios %.3f (", bench::median(ratios));
    for (const double r : ratios)
        std::printf(" %.3f", r);
    std::printf(" )\njob CPU: %.0f ms (%.2f %% of its wall time)\n", bench::median(cpuMs),
                bench::median(cpuMs) / 10 / bench::median(jobWalls));
    return 0;
}
