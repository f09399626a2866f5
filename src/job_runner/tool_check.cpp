#include "job_runner/tool_check.h"

#include "job_runner/tool_copy.h"
#include "shared/app_state.h"
#include "shared/tool_runner.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace vtr {

namespace {
constexpr int kVersionRunMs = 5000;

QMutex &goodMutex()
{
    static QMutex mutex;
    return mutex;
}

// The copies whose "-version" run went well in this program run, as they were then.
QHash<QString, FileStamp> &goodCopies()
{
    static QHash<QString, FileStamp> good;
    return good;
}

enum class VersionRun { Ok, Failed, NoAnswerYet };

// One "-version" run through the tool runner; the event loop keeps running
// while it waits. Only this run is judged: another process of the same name
// (a job of another copy, a leftover) neither holds the wait up nor turns a
// good copy into a missing one. A copy that started and has not answered
// within the limit is slow (a loaded machine), not missing.
VersionRun runsWell(const QString &toolName, const QString &workDir)
{
    ToolRunner runner{QString()};
    QElapsedTimer timer;
    timer.start();
    if (!runner.start(toolName, QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-version")}, workDir)) {
        runner.takeResults();
        return VersionRun::Failed;
    }
    runner.wait(toolName, {}, [&] { return !runner.ownRunRunning(toolName) || timer.elapsed() >= kVersionRunMs; });
    const bool answered = !runner.ownRunRunning(toolName);
    runner.stopAll(); // a run that outlived the limit
    const QList<ToolRunResult> results = runner.takeResults();
    if (!answered)
        return VersionRun::NoAnswerYet;
    return !results.isEmpty() && results.constFirst().ok() ? VersionRun::Ok : VersionRun::Failed;
}
} // namespace

void refreshToolCopies(const QString &installDir, const QString &workDir)
{
    if (installDir.isEmpty() || workDir.isEmpty())
        return;
    for (const QString &exe : {kToolExe, kToolExe64}) {
        const QString stem = QFileInfo(exe).completeBaseName();
        const QString from = QDir(installDir).filePath(stem + QStringLiteral(".dll"));
        if (QFileInfo(from).isFile())
            refreshRunnableCopy(from, QDir(workDir).filePath(exe));
    }
}

QStringList missingTools(const QString &workDir, const QStringList &toolNames)
{
    QStringList missing;
    for (const QString &name : toolNames) {
        const QFileInfo info(QDir(workDir).filePath(name));
        if (workDir.isEmpty() || !info.isFile() || !info.isExecutable() || info.size() == 0) {
            missing += name;
            continue;
        }
        const QString key = info.absoluteFilePath();
        const FileStamp now = fileStamp(info);
        {
            const QMutexLocker lock(&goodMutex());
            const auto it = goodCopies().constFind(key);
            if (it != goodCopies().constEnd() && *it == now)
                continue;
        }
        const VersionRun run = runsWell(name, workDir);
        if (run == VersionRun::Failed)
            missing += name;
        if (run != VersionRun::Ok)
            continue; // a slow copy is run again at the next check
        const QMutexLocker lock(&goodMutex());
        goodCopies().insert(key, now);
    }
    return missing;
}

QString missingToolsMessage(const QStringList &toolNames)
{
    return QStringLiteral("本机缺失资源文件【") + toolNames.join(QStringLiteral("、"))
           + QStringLiteral("】，须立即下载资源文件，或者重新下载安装包覆盖安装方能正常使用！");
}

QString toolDownloadQuestion(const QStringList &toolNames)
{
    return missingToolsMessage(toolNames) + QStringLiteral("\r\n") + QStringLiteral("立即下载资源文件？");
}

QString toolPackageMessage(const QStringList &toolNames)
{
    // The media tool is the system's ffmpeg, which its package brings.
    return QStringLiteral("本机缺失资源文件【") + toolNames.join(QStringLiteral("、"))
           + QStringLiteral("】，请先用系统的软件包管理器安装 ffmpeg 软件包")
           + QStringLiteral("（例如：sudo apt-get install ffmpeg），然后重新安装本程序！");
}

} // namespace vtr
