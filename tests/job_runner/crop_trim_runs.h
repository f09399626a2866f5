#pragma once

// Runs the steps of the crop page's builders with the system's media tool,
// the way the runner does: stale files removed, the tool started in the work
// folder with the step's argument list (no shell), several starts back to
// back and one wait for all of them.

#include "job_runner/trim_job.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <memory>
#include <vector>

namespace vtr::test {

// Names that have broken command lines, list files and picture patterns.
inline QStringList hostileNames()
{
    return {
        QStringLiteral("with blanks  two"),
        QStringLiteral("it's"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("50% off"),
        QStringLiteral("x%d%06d"),
        QStringLiteral("a:b"),
        QStringLiteral("a,b"),
        QStringLiteral("[1] x"),
        QStringLiteral("a;b"),
        QStringLiteral("$HOME $(id)"),
        QStringLiteral("-y leading"),
        QStringLiteral("中文 视频"),
    };
}

// Starts every step back to back, then waits for all. True when each ended
// with exit code 0; the tool's output of a failed run goes to *log.
inline bool runTogether(const QList<CropTrimStep> &steps, const QString &workDir, QString *log = nullptr)
{
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const CropTrimStep &step : steps) {
        for (const QString &stale : step.removeBefore)
            QFile::remove(stale);
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setWorkingDirectory(workDir);
        // Both tool names are copies of the same program here.
        p->start(ffmpegPath(), step.command.arguments());
        p->closeWriteChannel();
        runs.push_back(std::move(p));
    }
    bool ok = true;
    for (auto &p : runs) {
        const bool ended = p->waitForFinished(60000);
        const bool good = ended && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        if (!good && log)
            *log += QString::fromUtf8(p->readAll()).right(1500) + u'\n';
        ok = ok && good;
        if (!ended) {
            p->kill();
            p->waitForFinished();
        }
    }
    return ok;
}

inline bool runStep(const CropTrimStep &step, const QString &workDir, QString *log = nullptr)
{
    return runTogether({step}, workDir, log);
}

// A clip with a key frame every 5 frames and no B-frames, so stream copies
// cut within a frame.
inline QString makeCutClip(const QString &dir, const QString &fileName, double seconds, int width = 64,
                           int height = 48)
{
    ClipSpec spec;
    spec.seconds = seconds;
    spec.width = width;
    spec.height = height;
    // An odd frame size cannot go through the H.264 encoder: use MPEG-4 part 2.
    if (width % 2 || height % 2)
        spec.extra = {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("5")};
    else
        spec.extra = {QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-bf"), QStringLiteral("0")};
    return makeClip(dir, fileName, spec);
}

// The file names in a folder, sorted.
inline QStringList namesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace vtr::test
