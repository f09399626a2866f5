#pragma once

#include <QString>

namespace vtr::platform {

// Opens a folder or a web page with the desktop's default handler.
bool openFolder(const QString &folder);
bool openUrl(const QString &url);
// Shows a file in the file manager (selected where the desktop supports it).
bool showFileInFolder(const QString &file);

} // namespace vtr::platform
