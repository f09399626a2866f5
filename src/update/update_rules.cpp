/*
 * Small helpers of the update with no state: window captions, the folder for the archive, the
 * updater's arguments, the home page URL and the message shown when the archive is ready.
 */
#include "update/update_rules.h"

#include <QDir>

namespace vtr {

QString resourceDownloadCaption(const QString &windowCaption)
{
    return windowCaption + QStringLiteral("....资源文件下载中...");
}

QString updateDownloadCaption(const QString &windowCaption)
{
    return windowCaption + QStringLiteral("....升级文件下载中...");
}

QString archiveFolder(const QString &installDir, const QString &workDir, bool installWritable)
{
    // The work folder is used only when the install folder is not writable and a work folder is
    // known; an empty work folder falls back to the install folder.
    return installWritable || workDir.isEmpty() ? installDir : workDir;
}

QStringList rebooterArguments(const QString &archivePath, const QString &title, const QString &caption)
{
    // Native separators hand the updater the path in the platform's own form.
    return {QDir::toNativeSeparators(archivePath), QStringLiteral("1"), title, caption};
}

QString indexPageUrl(const QString &downloadBaseUrl)
{
    QString url = downloadBaseUrl;
    // Example: a base "x" gives "x/Index.html", and a base "x/" gives the same.
    if (!url.endsWith(u'/'))
        url += u'/';
    return url + kIndexPageName;
}

QString updateReadyText()
{
    return QStringLiteral("更新升级文件包下载完毕！即将自动解压覆盖原文件以完成更新升级！") + QStringLiteral("\r\n")
           + QStringLiteral("如果自动解压以完成更新升级失败，请人工右键选中的【Vantorclip.rar】，")
           + QStringLiteral("\r\n") + QStringLiteral("执行解压到当前文件夹下覆盖所有即可成功完成更新升级！");
}

} // namespace vtr
