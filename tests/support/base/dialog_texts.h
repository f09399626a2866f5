#pragma once

// The program's message texts that tests of several units compare with, one
// copy each (written out here, never taken from the program, so that a
// changed text shows).

#include <QString>

namespace vtr::test {

// The questions and notes of the message boxes.
inline const QString kFinished = QStringLiteral("处理完毕！  要打开输出目录吗？");
inline const QString kMergeFinishedQuestion = QStringLiteral("媒体合并完毕！要打开输出目录吗？");
inline const QString kPreciseHint =
    QStringLiteral("如果裁剪后所得的片段时间分割不精确，请启用【精确裁剪】功能！\r\n是否继续？");
inline const QString kStopQuestion = QStringLiteral("终止操作？");
inline const QString kBackToMainQuestion = QStringLiteral("返回主界面？");
inline const QString kQuitQuestion = QStringLiteral("关闭程序？");
inline const QString kClearListQuestion = QStringLiteral("清空列表？");
inline const QString kFilesAdded = QStringLiteral("文件添加完毕！");
inline const QString kUpdateThroughButton = QStringLiteral("请通过程序的【更新】按钮进行更新升级！");
// The updater, started by hand, finished an update cut off inside its swap.
inline const QString kInterruptedUpdateFinished = QStringLiteral("上次中断的更新升级已完成！");

// A start that finds an update journal it cannot act on (in the install folder dir).
inline QString journalSetAsideText(const QString &dir)
{
    return QStringLiteral("安装目录【") + dir
           + QStringLiteral("】中的更新升级记录文件不可信，已改名为【.VtrUpdate-journal-rejected】搁置，"
                            "未据此做任何更改！");
}
// An install left unsettled, with the update archive in its folder.
inline QString unsettledUpdateText(const QString &dir)
{
    return QStringLiteral("安装目录【") + dir
           + QStringLiteral("】中的更新升级未完成，且无法安全地自动恢复，程序不能启动！\r\n"
                            "请人工解压更新升级文件包【Vantorclip.rar】到该目录覆盖所有文件，"
                            "再删除该目录中的.VtrUpdate-journal、.VtrUpdate-staging和"
                            ".VtrUpdate-backup，然后重新启动程序。");
}
// The same without the archive: where it can be downloaded again (the
// download folder's address, ending with "/").
inline QString unsettledUpdateTextWithoutArchive(const QString &dir, const QString &downloadFolder)
{
    return QStringLiteral("安装目录【") + dir
           + QStringLiteral("】中的更新升级未完成，且无法安全地自动恢复，程序不能启动！\r\n"
                            "该目录中已没有更新升级文件包，请重新下载更新升级文件包【")
           + downloadFolder + QStringLiteral("Vantorclip.rar】，解压到该目录覆盖所有文件（或重新下载安装包【")
           + downloadFolder
           + QStringLiteral("Vantorclip_Setup.rar】覆盖安装），再删除该目录中的.VtrUpdate-journal、"
                            ".VtrUpdate-staging和.VtrUpdate-backup，然后重新启动程序。");
}

// Leftover folders of an update that never began its swap that cannot be
// removed (names: "【.VtrUpdate-staging】" and the like, joined).
inline QString stuckLeftoverText(const QString &dir, const QString &names)
{
    return QStringLiteral("安装目录【") + dir + QStringLiteral("】中有无法删除的更新升级临时目录") + names
           + QStringLiteral("（一次未开始替换文件的更新升级所留，其中没有需要保留的文件），更新升级无法进行。\r\n"
                            "请恢复该目录的读写权限（或以有权限的用户）将它删除后，再进行更新升级。");
}
// The same for leftover folders deeper than the program can hold folders open.
inline QString tooDeepLeftoverText(const QString &dir, const QString &names)
{
    return QStringLiteral("安装目录【") + dir + QStringLiteral("】中有无法删除的更新升级临时目录") + names
           + QStringLiteral("（一次未开始替换文件的更新升级所留，其中没有需要保留的文件），更新升级无法进行。\r\n"
                            "该目录的子目录层级过深（超出了程序能同时打开的文件数），程序无法将它删除，"
                            "请人工将它删除后，再进行更新升级。");
}
// A journal that cannot be trusted and could not be set aside.
inline QString journalNotSetAsideText(const QString &dir)
{
    return QStringLiteral("安装目录【") + dir
           + QStringLiteral("】中的更新升级记录文件【.VtrUpdate-journal】不可信，且无法改名为"
                            "【.VtrUpdate-journal-rejected】搁置（该名称已被占用且无法删除），未据此做任何更改，"
                            "程序不能启动！\r\n请删除该目录中的.VtrUpdate-journal和.VtrUpdate-journal-rejected，"
                            "然后重新启动程序。");
}

// What a job still lacks before it may start.
inline const QString kNoAudioList = QStringLiteral("音频文件列表未添加！");
inline const QString kNoPrefixFile = QStringLiteral("前缀来源txt文件未指定！");
inline const QString kNoLyricsFolder = QStringLiteral("LRC歌词来源目录未指定！");

} // namespace vtr::test
