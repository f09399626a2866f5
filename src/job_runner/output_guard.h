#pragma once

#include "shared/file_set.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vtr {

// Where outputs may go. Paths are compared as isSameFile (shared/file_set.h) does,
// so different spellings of one file ("/./", "..", a linked folder) and two
// names of one file (a hard link, another letter case on a volume that
// ignores case) count as one.

// Empty when the output folder can take the outputs, else the message to show:
// an empty caption or a folder that does not exist (never the file system root
// in its place).
QString outputFolderProblem(const QString &folder);

// Empty when a step may write this output, else why not: an empty path, a
// relative path, a folder that does not exist, or a file that is one of the
// protected inputs.
QString outputRefusal(const QString &output, const FileSet &protectedInputs);
// Why a step may not write over an output that an earlier step of the same
// run wrote (it is no source, so the source text would mislead).
QString sameRunOutputRefusal(const QString &output);

// folder + "/" + name, with one separator between them; empty (no path, which
// every step refuses) when the folder is empty or blank.
QString pathInFolder(const QString &folder, const QString &name);

// The path itself when it names none of the protected files; otherwise the
// first of "<base>_1.<ext>", "<base>_2.<ext>", ... that names none of them.
// Keeps a job from writing over a source file, or over an output an earlier
// step of the run wrote (the runner's protected files hold both).
QString avoidProtectedPath(const QString &path, const FileSet &protectedPaths);
// The same rule with the taken names told by a test.
QString avoidTakenPath(const QString &path, const std::function<bool(const QString &)> &isTaken);

} // namespace vtr
