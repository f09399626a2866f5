#pragma once

#include "platform/paths.h"

#include <QString>
#include <QStringList>

namespace vtr {

// The media filter of the open dialogs (its description is put in front by the dialog).
QString mediaFilterText();

// The work folder: programData + "/" + the install folder's last component when
// the system has a ProgramData folder, else the install folder itself.
QString workDirFor(const QString &installDir, const QString &programData, bool hasProgramData);

// The user's own temporary folder on the chosen temporary volume: a name of
// this user's (the volume, such as /tmp, is shared by every user), made
// private by the start-up.
QString privateTempFolder(const QString &tempVolume, uint userId);

// The message for a work or temporary folder the start-up refuses: what the
// folder is for, its path, what is wrong with it and what to do.
QString workFolderRefusedText(const QString &path, platform::FolderCheck check);
QString tempFolderRefusedText(const QString &path, platform::FolderCheck check);

// Font names for the font lists: names starting with "@" or with a Latin letter
// are left out. Every CJK family on Linux has a Latin name, so when that leaves
// nothing, the families that can write Simplified Chinese are offered instead.
QStringList fontListNames(const QStringList &allFamilies, const QStringList &chineseFamilies);
// The entry to select first: the preferred family when listed, else 0.
int preferredFontIndex(const QStringList &names);

// Grid header and column widths (twips) of the media grid.
QStringList gridHeader();
QList<int> gridColumnTwips();

} // namespace vtr
