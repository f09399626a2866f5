#pragma once

#include <QString>

namespace vtr {

// Folder to open the folder dialog at: the given folder with one trailing "/",
// or the root of the install folder's volume when none is given.
QString pickerStartFolder(const QString &startFolder, const QString &volumeRoot);

// The folder dialog's answer as callers use it: empty stays empty (cancelled);
// otherwise the path with one trailing "/" and no doubled separators. A path
// that names no existing folder gives the install folder instead, written the
// same way.
QString normalizePickedFolder(const QString &chosen, const QString &installDir);

} // namespace vtr
