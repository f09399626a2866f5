// The video ad merge with a head and a tail clip (another size and frame
// rate than the main clip, so both are normalised) of a generated 60 s main
// clip through the real merge job, against the same tool command lines run
// from a shell: the three segments started together and waited for, then the
// join. Prints the ratio of the wall times and the program's own CPU time
// during the job as a share of its wall time.
//
// Arguments: rounds (3).
#include "job_runner/job_runner.h"
#include "shared/text_file.h"
#include "job_runner/tool_check.h"
#include "shared/media_probe.h"
#include "special_merge/special_merge_job.h"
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

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString freshFolder(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// The main window reduced to what the job needs: one row, no dialogs.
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

SpecialMergeOptions mergeOptions(const QString &head, const QString &tail, const QString &temp)
{
    SpecialMergeOptions o;
    o.mode = MergeMode::FixedHeadTail;
    o.heads = {head};
    o.ends = {tail};
    o.headsAndTails = true;
    o.encode.outExt = QStringLiteral("mp4");
    o.encode.compressIndex = 1;
    o.encode.compressArgs = QStringLiteral(" -c:v libx264 -profile:v high -preset fast -crf:v 38 ");
    o.encode.tempDir = temp;
    return o;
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
    shape.extra = {QStringLiteral("-preset"), QStringLiteral("veryfast")};
    const QString main = test::makeClip(dir.path(), QStringLiteral("main clip.mp4"), shape);
    test::ClipSpec ad;
    ad.seconds = 3;
    ad.width = 320;
    ad.height = 240;
    ad.rate = 30;
    ad.sampleRate = 22050;
    ad.color = QStringLiteral("blue");
    const QString head = test::makeClip(dir.path(), QStringLiteral("head.mp4"), ad);
    ad.color = QStringLiteral("green");
    const QString tail = test::makeClip(dir.path(), QStringLiteral("tail.mp4"), ad);
    if (main.isEmpty() || head.isEmpty() || tail.isEmpty()) {
        std::fprintf(stderr, "could not make the clips\n");
        return 1;
    }
    MediaRow row{QStringLiteral("main clip"), QStringLiteral("mp4"), dir.path(), 640, 360, 60};

    // The shell runs the commands the job builds for this row.
    const QString shellTemp = freshFolder(dir, QStringLiteral("shell_tmp"));
    VideoAdRow v;
    v.mainPath = main;
    v.adPath = head;
    v.tailPath = tail;
    v.duration = GetMediaShape(main)->seconds;
    v.width = 640;
    v.height = 360;
    v.main = *GetMediaShape(main);
    v.ad = *GetMediaShape(head);
    v.tail = *GetMediaShape(tail);
    v.headsAndTails = true;
    v.videoKbps = GetVideoBitrate(main).value_or(0);
    v.encode.outExt = QStringLiteral("mp4");
    v.encode.compressIndex = 1;
    v.encode.compressArgs = mergeOptions(head, tail, shellTemp).encode.compressArgs;
    v.encode.tempDir = shellTemp;

    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3);
    QList<double> jobWalls, shellWalls, ratios, cpuShares;
    QTextStream out(stdout);
    for (int i = 0; i < rounds; ++i) {
        const QString shellOut = freshFolder(dir, QStringLiteral("shell"));
        v.outputPath = shellOut + QStringLiteral("/main clip.mp4");
        const MergeSteps steps = videoAdSteps(v);
        QStringList segments;
        for (const ToolCommand &c : steps.segments.commands)
            segments += QStringLiteral("./VtrMediaTool.exe ") + c.text() + QStringLiteral(" >/dev/null 2>&1 &");
        QByteArray list;
        concatListBytes(steps.join.concatEntries, &list);
        QFile listFile(steps.join.concatListPath);

        const auto runShell = [&] {
            QElapsedTimer clock;
            clock.start();
            QProcess shell;
            shell.setWorkingDirectory(work);
            shell.start(QStringLiteral("/bin/bash"),
                        {QStringLiteral("-c"), segments.join(u' ') + QStringLiteral(" wait")});
            shell.waitForFinished(-1);
            if (listFile.open(QIODevice::WriteOnly)) {
                listFile.write(list);
                listFile.close();
            }
            shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("./VtrMediaTool.exe ")
                                                                                + steps.join.commands.first().text()
                                                                                + QStringLiteral(" >/dev/null 2>&1")});
            shell.waitForFinished(-1);
            if (shell.exitCode() != 0)
                std::fprintf(stderr, "shell join failed\n");
            return clock.nsecsElapsed() / 1e9;
        };
        const auto runJob = [&] {
            BenchHost host;
            host.rowList = {row};
            host.outDir = freshFolder(dir, QStringLiteral("job"));
            JobRunner runner(work, {});
            runner.beginJob();
            SpecialMergeJob job(host, runner, mergeOptions(head, tail, freshFolder(dir, QStringLiteral("job_tmp"))),
                                {});
            const double cpu0 = cpuSeconds();
            QElapsedTimer clock;
            clock.start();
            const MergeRunResult r = job.run();
            const double wall = clock.nsecsElapsed() / 1e9;
            if (r.failed > 0)
                std::fprintf(stderr, "job failed\n");
            cpuShares += 100.0 * (cpuSeconds() - cpu0) / wall;
            return wall;
        };
        double shellWall = 0;
        double jobWall = 0;
        if (i % 2 == 0) {
            shellWall = runShell();
            jobWall = runJob();
        } else {
            jobWall = runJob();
            shellWall = runShell();
        }
        jobWalls += jobWall;
        shellWalls += shellWall;
        ratios += jobWall / shellWall;
    }
    out << "video ad merge, head and tail normalised, 60 s main clip, median of " << rounds << ":\n"
        << "  merge job " << QString::number(median(jobWalls), 'f', 3) << " s, shell "
        << QString::number(median(shellWalls), 'f', 3) << " s, median of the rounds' ratios "
        << QString::number(median(ratios), 'f', 3) << " (target <= 1.03)\n"
        << "  program CPU during the job " << QString::number(median(cpuShares), 'f', 2)
        << " % of wall (target <= 2 %); rounds' ratios:";
    for (const double r : ratios)
        out << ' ' << QString::number(r, 'f', 3);
    out << '\n';
    return 0;
}
