#include "job_runner/tool_check.h"

#include "shared/app_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <filesystem>
#include <system_error>

namespace vtr {

namespace {
constexpr int kVersionRunMs = 5000;

bool runsWell(const QString &program, const QString &workDir)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments({QStringLiteral("-hide_banner"), QStringLiteral("-version")});
    p.setWorkingDirectory(workDir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(kVersionRunMs))
        return false;
    if (!p.waitForFinished(kVersionRunMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

void refreshToolCopies(const QString &installDir, const QString &workDir)
{
    if (installDir.isEmpty() || workDir.isEmpty())
        return;
    for (const QString &exe : {kToolExe, kToolExe64}) {
        const QString stem = QFileInfo(exe).completeBaseName();
        const QString from = QDir(installDir).filePath(stem + QStringLiteral(".dll"));
        const QString to = QDir(workDir).filePath(exe);
        if (!QFileInfo(from).isFile())
            continue;
        const QString part = to + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(from, part))
            continue;
        QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Renaming over the old copy works even while a tool of that copy runs.
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(to).toStdString(), error);
        if (error)
            QFile::remove(part);
    }
}

QStringList missingTools(const QString &workDir, const QStringList &toolNames)
{
    QStringList missing;
    for (const QString &name : toolNames) {
        const QFileInfo info(QDir(workDir).filePath(name));
        if (workDir.isEmpty() || !info.isFile() || !info.isExecutable() || info.size() == 0
            || !runsWell(info.absoluteFilePath(), workDir))
            missing += name;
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
