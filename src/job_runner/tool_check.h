#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// Copies the install folder's VtrMediaTool.dll and VtrMediaTool64.dll to the
// runnable VtrMediaTool.exe and VtrMediaTool64.exe in the work folder. Each
// copy is made beside the target and then swapped in, so a copy that fails
// leaves the older runnable copy as it was.
void refreshToolCopies(const QString &installDir, const QString &workDir);

// The tools (of the given names) whose runnable copy in the work folder is
// missing, not executable, or does not run (a "-version" run that does not end
// well within a few seconds).
QStringList missingTools(const QString &workDir, const QStringList &toolNames);

// The message for missing tools.
QString missingToolsMessage(const QStringList &toolNames);
// The question that offers the download of the media tool.
QString toolDownloadQuestion(const QStringList &toolNames);
// The message when the tools are still missing: the system package to install.
QString toolPackageMessage(const QStringList &toolNames);

} // namespace vtr
