// Adding files to the media list: milliseconds per file through the list's own
// add path (open dialog answered by a script, each file probed and listed),
// against one mediainfo command-line process reading the same files.
// Arguments: number of files (500), rounds (5); medians are printed.
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/core/startup_rules.h"
#include "shared/app_state.h"
#include "shared/media_probe.h"
#include "shared/ui/dialogs.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// CPU seconds (user + system) of this process, or of its ended children.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    const int rounds = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5);

    QTemporaryDir tmp;
    const QString clip = vtr::test::makeClip(tmp.path(), QStringLiteral("source.mp4"));
    if (clip.isEmpty()) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = tmp.filePath(QStringLiteral("clip %1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::copy(clip, path))
            return 1;
        files << path;
    }

    vtr::appState().mediaFilter = vtr::mediaFilterText();
    const QString mediainfo = QStandardPaths::findExecutable(QStringLiteral("mediainfo"));
    QList<double> listTimes, probeTimes, cliTimes, ratios, listCpu, cliCpu;
    for (int round = 0; round < rounds; ++round) {
        // A fresh window each round, so every round lists the files anew.
        vtr::FVantorclip window;
        auto *list = window.findChild<vtr::MediaList *>();
        vtr::ui::DialogScript script;
        script.answers = {files, QVariant::fromValue(vtr::ui::Answer::Ok)};
        vtr::ui::Dialogs::setScript(&script);

        QElapsedTimer timer;
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        timer.start();
        list->addFromDialog();
        const double listMs = timer.nsecsElapsed() / 1e6;
        listCpu << (cpuSeconds(RUSAGE_SELF) - cpu0) * 1000;
        vtr::ui::Dialogs::setScript(nullptr);
        if (list->rowCount() != count) {
            std::fprintf(stderr, "listed %d of %d files\n", list->rowCount(), count);
            return 1;
        }

        // The list's probe without the list, to tell the probe's share from the list's.
        timer.restart();
        for (const QString &file : files)
            vtr::GetDurationAndVideoSize(file);
        const double probeMs = timer.nsecsElapsed() / 1e6;

        double cliMs = -1;
        if (!mediainfo.isEmpty()) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            const double childCpu0 = cpuSeconds(RUSAGE_CHILDREN);
            timer.restart();
            process.start(mediainfo, files);
            if (!process.waitForFinished(600000) || process.exitCode() != 0) {
                std::fprintf(stderr, "mediainfo failed\n");
                return 1;
            }
            cliMs = timer.nsecsElapsed() / 1e6;
            cliCpu << (cpuSeconds(RUSAGE_CHILDREN) - childCpu0) * 1000;
            ratios << listMs / cliMs;
        }
        std::printf("round %d: media list %.0f ms, probe alone %.0f ms, mediainfo CLI %.0f ms\n", round + 1, listMs,
                    probeMs, cliMs);
        listTimes << listMs;
        probeTimes << probeMs;
        cliTimes << cliMs;
    }

    const double listMs = median(listTimes);
    const double probeMs = median(probeTimes);
    std::printf("media list:    %d files in %.0f ms, %.3f ms per file (median of %d)\n", count, listMs, listMs / count,
                rounds);
    std::printf("probe alone:   %d files in %.0f ms, %.3f ms per file\n", count, probeMs, probeMs / count);
    if (mediainfo.isEmpty()) {
        std::printf("mediainfo CLI not found (apt-get install mediainfo): no comparison\n");
        return 0;
    }
    const double cliMs = median(cliTimes);
    std::printf("mediainfo CLI: %d files in %.0f ms, %.3f ms per file (one process)\n", count, cliMs, cliMs / count);
    std::printf("ratio media list / mediainfo: %.2f, median of the rounds' ratios %.2f (target <= 1.5)\n",
                listMs / cliMs, median(ratios));
    // CPU time is less at the mercy of other work on the machine than wall time.
    std::printf("CPU time: media list %.0f ms, mediainfo CLI %.0f ms, ratio %.2f\n", median(listCpu),
                median(cliCpu), median(listCpu) / median(cliCpu));
    return 0;
}
