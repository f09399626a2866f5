#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// Empty when the output folder can take the outputs, else the message to show:
// an empty caption or a folder that does not exist (never the file system root
// in its place).
QString outputFolderProblem(const QString &folder);

// Empty when a step may write this output, else why not: an empty path, a
// relative path, a folder that does not exist, or a file that is one of the
// protected inputs (compared in canonical form, so different spellings of one
// file are caught).
QString outputRefusal(const QString &output, const QStringList &protectedInputs);

} // namespace vtr
