// Adding files to the media list: milliseconds per file through the list's own
// add path (open dialog answered by a script, each file probed and listed),
// against one mediainfo command-line process reading the same files.
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/startup_rules.h"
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

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;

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
    vtr::FVantorclip window;
    auto *list = window.findChild<vtr::MediaList *>();
    vtr::ui::DialogScript script;
    script.answers = {files, QVariant::fromValue(vtr::ui::Answer::Ok)};
    vtr::ui::Dialogs::setScript(&script);

    QElapsedTimer timer;
    timer.start();
    list->addFromDialog();
    const double listMs = timer.nsecsElapsed() / 1e6;
    vtr::ui::Dialogs::setScript(nullptr);
    if (list->rowCount() != count) {
        std::fprintf(stderr, "listed %d of %d files\n", list->rowCount(), count);
        return 1;
    }
    std::printf("media list:    %d files in %.0f ms, %.3f ms per file\n", count, listMs, listMs / count);

    // The same probes without the list, to tell the probe's share from the list's.
    timer.restart();
    for (const QString &file : files) {
        vtr::GetMediaDuration(file);
        vtr::GetVideoSizeAndBitrate(file);
    }
    const double probeMs = timer.nsecsElapsed() / 1e6;
    std::printf("probe alone:   %d files in %.0f ms, %.3f ms per file\n", count, probeMs, probeMs / count);

    const QString mediainfo = QStandardPaths::findExecutable(QStringLiteral("mediainfo"));
    if (mediainfo.isEmpty()) {
        std::printf("mediainfo CLI not found (apt-get install mediainfo): no comparison\n");
        return 0;
    }
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    timer.restart();
    process.start(mediainfo, files);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "mediainfo failed\n");
        return 1;
    }
    const double cliMs = timer.nsecsElapsed() / 1e6;
    std::printf("mediainfo CLI: %d files in %.0f ms, %.3f ms per file (one process)\n", count, cliMs, cliMs / count);
    std::printf("ratio media list / mediainfo: %.2f (target <= 1.5)\n", listMs / cliMs);
    return 0;
}
