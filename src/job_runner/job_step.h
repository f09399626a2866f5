#pragma once

#include "job_runner/row_status.h"
#include "shared/app_state.h"
#include "shared/tool_command.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vtr {

// One step of a job: one or more runs of the same tool, started back to back
// in the work folder and waited for together (most steps have one command).
struct JobStep {
    QString toolName = kToolExe;   // VtrMediaTool.exe, or VtrMediaTool64.exe for precise cuts
    QList<ToolCommand> commands;
    // Fixed-name files the step makes anew (names relative to the work folder
    // or absolute): removed before the step runs, so nothing stale is taken
    // for its result.
    QStringList tempFiles;
    // Shown after the stage text at each poll. Empty: the size of the first
    // output of the last command, in sizeUnit.
    QString progressText;
    SizeUnit sizeUnit = SizeUnit::Mb;
    // After a run that went well every output must exist and hold data; off
    // for outputs that are patterns (picture sequences).
    bool expectOutputs = true;
};

} // namespace vtr
