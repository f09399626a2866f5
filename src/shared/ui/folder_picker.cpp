/*
 * Chooses the start folder (the given one, or the root of the install folder's volume) and shows
 * the folder dialog. The pick is then normalized against the install folder, taken from app state
 * when set, else from the platform default.
 */
#include "shared/ui/folder_picker.h"

#include "platform/paths.h"
#include "shared/app_state.h"
#include "shared/folder_path.h"
#include "shared/ui/dialogs.h"

#include <QStorageInfo>

namespace vtr::ui {

QString BrowseForFolder(QWidget *parent, const QString &title, const QString &startFolder)
{
    const QString installDir = appState().installDir.isEmpty() ? platform::installDir() : appState().installDir;
    const QString start = pickerStartFolder(startFolder, QStorageInfo(installDir).rootPath());
    return normalizePickedFolder(Dialogs::folder(parent, title, start), installDir);
}

} // namespace vtr::ui
