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
// What the file system says of a folder that holds the program's private
// files (the runnable tool copies, temporary files).
enum class FolderCheck {
    Private, // a real folder of the user's that nobody else may write to
    Missing,
    NotAFolder,
    Link,         // a symbolic link, whatever it points to
    OtherOwner,   // owned by another user
    OpenToOthers, // its group or everybody may write to it
    CannotCreate,
};

// The user id that private folders must belong to.
uint currentUserId();

// Looks at the folder itself (lstat: a link is never followed) and tells
// whether it is private to the user `owner`.
FolderCheck checkPrivateDir(const QString &path, uint owner = currentUserId());

// Creates a missing folder (missing parents as mkdir -p does, the folder
// itself with mode 0700), then checks it as checkPrivateDir does. An
// existing folder is never changed: one that is not private is reported,
// not repaired, since another user may already have put files into it.
FolderCheck makePrivateDir(const QString &path, uint owner = currentUserId());
// Writable folder whose volume has the most free space (user cache, /var/tmp,
// /tmp, first wins on a tie), or empty when none is usable.
QString bestTempFolder();
// File name of the running program ("Vantorclip").
QString programFileName();

} // namespace vtr::platform
