// Preview latency: from a row chosen for the preview (the grid's double
// click) to its frame shown in the preview box, through the main window's own
// path, against the same frame grab run from a shell (sh -c "ffmpeg ...").
// Arguments: rounds (9); medians are printed.
#include "job_runner/tool_check.h"
#include "main_window/frame_preview.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/preview_box.h"
#include "shared/app_state.h"
#include "test_support.h"

#include "ui_fvantorclip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Sorts its own copy and takes the element at size/2, so for an even count it gives the upper
// middle one: {3, 1, 2, 4} sorts to {1, 2, 3, 4} and index 2 gives 3; an empty list gives -1.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// Wraps the text in single quotes and turns each quote inside into '\'' (close, escaped quote,
// reopen), so "it's" becomes 'it'\''s' and the shell passes it as one argument.
QString shellQuoted(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return u'\'' + out + u'\'';
}

} // namespace

int main(int argc, char *argv[])
{
    // A platform set by the caller is kept; otherwise the offscreen one lets the bench run without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument gives 0 from toInt, so std::max makes it one round.
    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 9);

    QTemporaryDir tmp;
    vtr::test::ClipSpec shape;
    shape.seconds = 5;
    shape.width = 1280;
    shape.height = 720;
    const QString clip = vtr::test::makeClip(tmp.path(), QStringLiteral("source.mp4"), shape);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    const QString work = tmp.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    vtr::refreshToolCopies(vtr::test::appDir(), work);
    vtr::appState().workDir = work;

    vtr::FVantorclip window;
    window.show();
    window.ui()->CmbType->setCurrentIndex(4);
    window.mediaList()->addFile(clip);
    // The warm-up below previews the current row, so the only row is made current first.
    window.ui()->MSF->setCurrentCell(0, 0);
    vtr::FramePreview *preview = window.framePreview();
    // The first grab also fills the system's caches; it is not counted.
    QSignalSpy shown(preview, &vtr::FramePreview::previewShown);
    preview->previewCurrentRow();
    // A timeout or a signal whose first argument is false means no frame was shown.
    if (!shown.wait(30000) || !shown.last().first().toBool()) {
        std::fprintf(stderr, "the preview showed no frame\n");
        return 1;
    }

    const QString shellFrame = tmp.filePath(QStringLiteral("shell.bmp"));
    // -y lets each round overwrite the same shell.bmp, and -update 1 writes the single frame as
    // one image file.
    const QString command = QStringLiteral("%1 -ss 1 -t 0.001 -i %2 -y -q:v 0 -vframes 1 -update 1 %3")
                                .arg(shellQuoted(vtr::test::ffmpegPath()), shellQuoted(clip), shellQuoted(shellFrame));
    QList<double> previewTimes, shellTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        // Cleared so that last() below is this round's signal, not an earlier one.
        shown.clear();
        timer.start();
        // The grid's double click on the row.
        Q_EMIT window.ui()->MSF->cellDoubleClicked(0, 0);
        if (!shown.wait(30000) || !shown.last().first().toBool()) {
            std::fprintf(stderr, "the preview showed no frame\n");
            return 1;
        }
        QCoreApplication::processEvents(); // the box repaints with the frame
        const double previewMs = timer.nsecsElapsed() / 1e6;

        QProcess shell;
        // Both streams go to the null device, so nothing has to read the tool's output while it
        // runs.
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.setStandardErrorFile(QProcess::nullDevice());
        timer.restart();
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        // waitForFinished returns false on the 30 s timeout, and a nonzero exit code also counts
        // as a failed grab.
        if (!shell.waitForFinished(30000) || shell.exitCode() != 0) {
            std::fprintf(stderr, "the shell grab failed\n");
            return 1;
        }
        const double shellMs = timer.nsecsElapsed() / 1e6;
        std::printf("round %d: preview %.0f ms, shell grab %.0f ms, ratio %.2f\n", round + 1, previewMs, shellMs,
                    previewMs / shellMs);
        previewTimes << previewMs;
        shellTimes << shellMs;
        ratios << previewMs / shellMs;
    }
    std::printf("preview (row chosen to frame shown): %.0f ms median of %d\n", median(previewTimes), rounds);
    std::printf("shell frame grab:                    %.0f ms median\n", median(shellTimes));
    // This is the median of the per-round ratios, which can differ from the ratio of the two
    // medians above it.
    std::printf("median of the rounds' ratios: %.2f (target <= 1.2)\n", median(ratios));
    return 0;
}
