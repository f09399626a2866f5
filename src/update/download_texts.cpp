/*
 * Turns download result codes and byte counts into the texts and the fraction that the progress
 * display shows. Values are rounded halves-to-even with roundHalfEven and written by numberText.
 */
#include "update/download_texts.h"

#include "shared/numbers.h"

#include <QHash>

#include <cmath>

namespace vtr {

QString BindErrorText(qint32 code)
{
    // Keys are unsigned, so a negative qint32 code is looked up by its bit pattern; the table is
    // built once.
    static const QHash<quint32, QString> texts = {
        {0x800C0002, QStringLiteral("非法Url地址！")},        {0x800C0003, QStringLiteral("无会话！")},
        {0x800C0004, QStringLiteral("无法连接！")},           {0x800C0005, QStringLiteral("资源不存在！")},
        {0x800C0006, QStringLiteral("文件未找到！")},         {0x800C0007, QStringLiteral("文件不存在！")},
        {0x800C0008, QStringLiteral("下载失败！")},           {0x800C0009, QStringLiteral("认证失败！")},
        {0x800C000A, QStringLiteral("无合法媒介！")},         {0x800C000B, QStringLiteral("连接超时")},
        {0x800C000C, QStringLiteral("非法请求！")},           {0x800C000D, QStringLiteral("未知的数据传输协议！")},
        {0x800C000E, QStringLiteral("密码有误！")},           {0x800C000F, QStringLiteral("无法加载数据！")},
        {0x800C0010, QStringLiteral("无法初始化对象！")},     {0x800C0011, QStringLiteral("默认动作！")},
        {0x800C0013, QStringLiteral("未知操作动作和请求！")}, {0x800C0014, QStringLiteral("重新定向失败！")},
        {0x800C0015, QStringLiteral("切换到指定目录！")},     {0x800C0016, QStringLiteral("无法锁定请求！")},
        {0x800C0100, QStringLiteral("拒绝下载！")},           {0x800C0200, QStringLiteral("结果换取中！")},
        {0x800C0300, QStringLiteral("无法替换SFP文件！")},
    };
    return texts.value(static_cast<quint32>(code), QStringLiteral("未知错误，或用户取消，或者超时！"));
}

QString kilobyteText(qint64 bytes)
{
    // 126413 bytes: 126413 * 100 / 1024 = 12345.02, rounded to 12345 hundredths, giving 123.45.
    const qint64 hundredths = roundHalfEven(static_cast<double>(bytes) * 100.0 / 1024.0);
    return numberText(static_cast<double>(hundredths) / 100.0);
}

QString transferText(qint64 bytesIn, qint64 totalBytes)
{
    return QStringLiteral("文件正在下载中...") + kilobyteText(bytesIn) + QStringLiteral("kb/")
           + kilobyteText(totalBytes) + QStringLiteral("kb");
}

QString connectingText(qint64 totalBytes)
{
    // A negative total is shown as 0.
    return kCheckingText + QStringLiteral("连接中") + kilobyteText(qMax<qint64>(totalBytes, 0)) + QStringLiteral("kb");
}

double progressFraction(qint64 bytesIn, qint64 totalBytes)
{
    // An unknown or zero total gives 0; bytesIn is clamped to 0..totalBytes, so the result stays
    // within 0..1.
    if (totalBytes <= 0)
        return 0.0;
    const double fraction =
        static_cast<double>(qBound<qint64>(0, bytesIn, totalBytes)) / static_cast<double>(totalBytes);
    // 1 of 3 bytes: 0.33333 * 10000 = 3333.33, rounded to 3333, giving 0.3333.
    return static_cast<double>(roundHalfEven(fraction * 10000.0)) / 10000.0;
}

} // namespace vtr
