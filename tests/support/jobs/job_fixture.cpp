/*
 * Runs one job step through a fresh JobRunner in a test's work folder, and builds media rows from
 * paths, either with given numbers or with what the probe finds.
 */
#include "job_fixture.h"

#include "job_runner/job_runner.h"
#include "job_runner/tool_check.h"

#include <QDir>
#include <QFileInfo>

namespace vtr::test {

StepOutcome runJobStep(const JobStep &step, const QString &workDir, const QStringList &protectedInputs)
{
    // Both tool copies must be runnable there; if either is not, both are refreshed from the app
    // folder.
    if (!QFileInfo(QDir(workDir).filePath(kToolExe)).isExecutable()
        || !QFileInfo(QDir(workDir).filePath(kToolExe64)).isExecutable())
        refreshToolCopies(appDir(), workDir);
    JobRunner runner(workDir, {});
    runner.setProtectedInputs(protectedInputs);
    runner.beginJob();
    runner.beginRow();
    return runner.runStep(step);
}

MediaRow mediaRow(const QString &path, double duration, int width, int height)
{
    const QFileInfo info(path);
    // For "/w/a.b.mp4" this gives the name "a.b", the extension "mp4" and the folder "/w".
    return {info.completeBaseName(), info.suffix(), info.absolutePath(), width, height, duration};
}

MediaRow probedRow(const QString &path)
{
    return withProbeFacts(mediaRow(path), GetDurationAndVideoSize(path));
}

} // namespace vtr::test
