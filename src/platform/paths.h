#pragma once

#include <QString>

namespace vtr::platform {

// Folder of the running executable (the install folder).
QString installDir();
// Lets tests run the start-up against another install folder.
void setInstallDirOverride(const QString &dir);
// Parent of the install folder, standing in for %ProgramFiles%.
QString programFilesDir();
// The ProgramData value: the environment variable when set, else the user's
// XDG data folder. Never empty.
QString programDataDir();
bool programDataFromEnvironment();
// The user's desktop folder.
QString desktopDir();
// Creates the folder with every missing level; a newly made leaf is private (0700).
bool makePrivateDir(const QString &path);
// Writable folder whose volume has the most free space (user cache, /var/tmp,
// /tmp, first wins on a tie), or empty when none is usable.
QString bestTempFolder();
// File name of the running program ("Vantorclip").
QString programFileName();

} // namespace vtr::platform
