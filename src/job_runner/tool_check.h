#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// The one way to the runnable copies (start-up, the acceleration test and
// every run): the install folder's VtrMediaTool.dll and VtrMediaTool64.dll
// become VtrMediaTool.exe and VtrMediaTool64.exe in the work folder through
// refreshRunnableCopy(), so an identical copy is kept (its bytes are compared
// once per program run) and a copy that fails leaves the older one.
void refreshToolCopies(const QString &installDir, const QString &workDir);

// The tools (of the given names) whose runnable copy in the work folder is
// missing, not executable, or does not run (a "-version" run through the tool
// runner that cannot start or ends badly). A run still going after a few
// seconds is a slow tool on a loaded machine, not a missing one: it is ended
// and the copy counts as there. A copy that ran well is not run again in this
// program run while its size and times stay.
QStringList missingTools(const QString &workDir, const QStringList &toolNames);

// The message for missing tools.
QString missingToolsMessage(const QStringList &toolNames);
// The question that offers the download of the media tool.
QString toolDownloadQuestion(const QStringList &toolNames);
// The message when the tools are still missing: the system package to install.
QString toolPackageMessage(const QStringList &toolNames);

} // namespace vtr
