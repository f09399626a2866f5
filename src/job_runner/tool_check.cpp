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

// One "-version" run through the tool runner; the event loop keeps running
// while it waits.
bool runsWell(const QString &toolName, const QString &workDir)
{
    ToolRunner runner{QString()};
    QElapsedTimer timer;
    timer.start();
    if (!runner.start(toolName, QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-version")}, workDir)) {
        runner.takeResults();
        return false;
    }
    const ToolRunner::WaitEnd end =
        runner.wait(toolName, {}, [&] { return timer.elapsed() >= kVersionRunMs; });
    if (end == ToolRunner::WaitEnd::Stopped)
        runner.stopAll();
    const QList<ToolRunResult> results = runner.takeResults();
    return end == ToolRunner::WaitEnd::ToolGone && !results.isEmpty() && results.constFirst().ok();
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
        if (!runsWell(name, workDir)) {
            missing += name;
            continue;
        }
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

} // namespace vtr
