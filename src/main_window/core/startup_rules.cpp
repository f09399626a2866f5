/*
 * Builds the fixed texts and paths used at start-up: the media filter, the work and private
 * temporary folder paths, the messages for a refused folder, the font list entries, and the media
 * grid's header with its column widths.
 */
#include "main_window/core/startup_rules.h"

#include <QDir>
#include <QFileInfo>

namespace vtr {

QString mediaFilterText()
{
    return QStringLiteral("*.mpeg;*.wmv;*.divx;*.dat;*.mpx;*.asf;*.avi;*.mov;")
           + QStringLiteral("*.mpg;*.rm;*.rmvb;*.mp4;*.mkv;*.webm;*.ogg;*.vob;*.mka;*.mks;*.ogm;*.mpgv;*.mpv;*.m1v;")
           + QStringLiteral("*.m2v;*.qt;*.ra;*.ifo;*.dts;*.ape;*.mac;*.au;*.iff;*.svx8;*.sv16;")
           + QStringLiteral(
               "*.paf;*.sd2;*.irca;*.w64;*.mat;*.pvf;*.xi;*.sds;*.avr;*.flv|其他文件(慎用，可能出错或无结果)|*.*");
}

QString workDirFor(const QString &installDir, const QString &programData, bool hasProgramData)
{
    QString install = QDir::cleanPath(installDir);
    if (!hasProgramData)
        return install;
    // A root install folder has no last component, so the work folder is then ProgramData itself.
    // With ProgramData "/pd", install "/" gives "/pd" and install "/opt/app/" gives "/pd/app".
    const QString component = install == QLatin1String("/") ? QString() : QFileInfo(install).fileName();
    const QString base = QDir::cleanPath(programData);
    return component.isEmpty() ? base : base + u'/' + component;
}

QString privateTempFolder(const QString &tempVolume, uint userId)
{
    // Each user id gets its own folder name on the shared volume; for user 1000, the name ends in
    // "-1000".
    return QDir::cleanPath(tempVolume) + QStringLiteral("/Vantorclip-Tmp-") + QString::number(userId);
}

namespace {

QString folderProblem(platform::FolderCheck check)
{
    using platform::FolderCheck;
    switch (check) {
    // A private folder has no problem to name and gives an empty line; the return after the switch
    // covers values outside the enum.
    case FolderCheck::Private:
        break;
    case FolderCheck::Link:
        return QStringLiteral("它是一个符号链接。");
    case FolderCheck::OtherOwner:
        return QStringLiteral("它属于其他用户。");
    case FolderCheck::OpenToOthers:
        return QStringLiteral("其他用户可以写入它。");
    case FolderCheck::NotAFolder:
        return QStringLiteral("同名的文件已存在，它不是目录。");
    case FolderCheck::Missing:
    case FolderCheck::CannotCreate:
        return QStringLiteral("无法创建它。");
    }
    return {};
}

} // namespace

QString workFolderRefusedText(const QString &path, platform::FolderCheck check)
{
    return QStringLiteral("工作目录不安全，程序不能使用：\r\n") + path + QStringLiteral("\r\n") + folderProblem(check)
           + QStringLiteral("\r\n工作目录必须是本用户自己的目录，且只有本用户可以写入。"
                            "请删除它或改正它的权限，然后重新启动程序。");
}

QString tempFolderRefusedText(const QString &path, platform::FolderCheck check)
{
    return QStringLiteral("临时目录不安全，程序不使用它：\r\n") + path + QStringLiteral("\r\n") + folderProblem(check)
           + QStringLiteral("\r\n需要临时目录的合并功能将不能使用。"
                            "请删除它或改正它的权限，然后重新启动程序。");
}

QStringList fontListNames(const QStringList &allFamilies, const QStringList &chineseFamilies)
{
    QStringList names;
    for (const QString &family : allFamilies) {
        // The first character is lower-cased, so Latin initials of either case are dropped; a
        // family starting with a digit or a CJK character stays.
        if (family.isEmpty() || family.startsWith(u'@'))
            continue;
        const QChar first = family.at(0).toLower();
        if (first >= u'a' && first <= u'z')
            continue;
        names.append(family);
    }
    if (names.isEmpty())
        names = chineseFamilies;
    return names;
}

int preferredFontIndex(const QStringList &names)
{
    // The preferred names are tried in order, so the first one wins whenever both are listed,
    // wherever each stands in the list.
    for (const QString &preferred : {QStringLiteral("微软雅黑"), QStringLiteral("Noto Sans CJK SC")}) {
        const int i = names.indexOf(preferred);
        if (i >= 0)
            return i;
    }
    return 0;
}

QStringList gridHeader()
{
    return {QStringLiteral("文件名"), QStringLiteral("类型"), QStringLiteral("路径"), QStringLiteral("宽"),
            QStringLiteral("高"),     QStringLiteral("时长"), QStringLiteral("状态")};
}

QList<int> gridColumnTwips()
{
    // Seven widths, one per header entry, in the column order kColName..kColStatus.
    return {1800, 500, 1600, 500, 500, 700, 3200};
}

} // namespace vtr
