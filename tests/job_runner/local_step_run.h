#pragma once

// Runs a job step with the system's media tool for the tests of the step
// builders: the step's preparation, its argument list (no shell) in the work
// folder, and the refusal of an output that is one of its inputs.

#include "job_runner/tool_step.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vtr::test {

struct StepRun {
    int exitCode = -1;
    QString log;
    QString refusal;
};

inline StepRun runStepLocally(const ToolStep &step, const QString &workDir)
{
    StepRun result;
    const QStringList outputs = step.command.outputs();
    for (const QString &out : outputs)
        for (const QString &in : step.command.inputs())
            if (namesSameFile(out, in))
                result.refusal = QStringLiteral("output is an input: ") + out;
    if (!result.refusal.isEmpty())
        return result;
    if (!prepareToolStep(step, &result.refusal))
        return result;
    result.refusal.clear();

    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpegPath(), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")}
                                    + step.command.arguments());
    if (!process.waitForStarted(10000))
        return result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.log = QString::fromUtf8(process.readAll());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// File names of a folder, sorted, without "." and "..".
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace vtr::test
