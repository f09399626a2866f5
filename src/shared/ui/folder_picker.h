#pragma once

#include <QString>

class QWidget;

namespace vtr::ui {

// Lets the user choose a folder (with a new-folder button), starting at the
// given folder or, when it is empty, at the root of the install folder's
// volume. Returns the folder ending in "/", the install folder when the choice
// names no existing folder, or the empty text on cancel.
QString BrowseForFolder(QWidget *parent, const QString &title, const QString &startFolder);

} // namespace vtr::ui
