#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// Files of the download folder (appended to DownloadBaseUrl).
inline const QString kUpdateArchiveName = QStringLiteral("Vantorclip.rar");
inline const QString kSetupArchiveName = QStringLiteral("Vantorclip_Setup.rar");
inline const QString kToolResourceName = QStringLiteral("VirOduro.dll");
inline const QString kIndexPageName = QStringLiteral("Index.html");
// The updater, in the install folder.
inline const QString kRebooterExe = QStringLiteral("VtrRebooter.exe");
// The program's executable in the install folder, which the updater restarts.
inline const QString kProgramExe = QStringLiteral("Vantorclip");
// The download page that the label LAd opens.
inline const QString kSoftwareSiteUrl = QStringLiteral("https://www.vantorclip.invalid/download.html");

// Captions of the download window.
QString resourceDownloadCaption(const QString &windowCaption); // "....资源文件下载中..."
QString updateDownloadCaption(const QString &windowCaption);   // "....升级文件下载中..."

// Where the update archive is put: the install folder when the user can
// write there (a per-user install, which the updater can update in place),
// else the work folder (a system-wide install, which only the package
// manager updates).
QString archiveFolder(const QString &installDir, const QString &workDir, bool installWritable);

// The updater's arguments: the archive, "1" (restart the program after the
// update), the program title and the main window's caption.
QStringList rebooterArguments(const QString &archivePath, const QString &title, const QString &caption);

// The home page of the download folder (status bar panel "主页").
QString indexPageUrl(const QString &downloadBaseUrl);

// Texts of the update.
inline const QString kUpdateFailedText = QStringLiteral("更新升级文件包下载失败，请稍后重试！");
QString updateReadyText();

} // namespace vtr
