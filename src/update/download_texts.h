#pragma once

#include <QString>

namespace vtr {

// Result codes of a download, in the numbering of the URL-moniker results the
// program has always reported (0 is success).
namespace bind {
inline constexpr qint32 kOk = 0;
inline constexpr qint32 kInvalidUrl = qint32(0x800C0002);
inline constexpr qint32 kCannotConnect = qint32(0x800C0004);
inline constexpr qint32 kResourceNotFound = qint32(0x800C0005);
inline constexpr qint32 kObjectNotFound = qint32(0x800C0006);
inline constexpr qint32 kDownloadFailure = qint32(0x800C0008);
inline constexpr qint32 kAuthenticationRequired = qint32(0x800C0009);
inline constexpr qint32 kConnectionTimeout = qint32(0x800C000B);
inline constexpr qint32 kUnknownProtocol = qint32(0x800C000D);
inline constexpr qint32 kSecurityProblem = qint32(0x800C000E);
inline constexpr qint32 kCannotLoadData = qint32(0x800C000F);
inline constexpr qint32 kRedirectFailed = qint32(0x800C0014);
inline constexpr qint32 kAborted = qint32(0x80004004); // cancelled or timed out
} // namespace bind

// The text of a download result code ("下载失败！"); unknown codes, an
// aborted download among them, read "未知错误，或用户取消，或者超时！".
QString BindErrorText(qint32 code);

// Kilobytes as the progress texts write them: bytes / 1024, rounded to two
// decimals (halves to even), without trailing zeros (126413 -> "123.45").
QString kilobyteText(qint64 bytes);

// "文件正在下载中...123.45kb/2048kb"
QString transferText(qint64 bytesIn, qint64 totalBytes);
// "正在检查文件下载相关信息中...连接中0kb"
QString connectingText(qint64 totalBytes);

// The fraction done, rounded to 4 decimals, for the progress bar (0 to 1).
double progressFraction(qint64 bytesIn, qint64 totalBytes);

inline const QString kCheckingText = QStringLiteral("正在检查文件下载相关信息中...");
inline const QString kCacheDroppedText = QStringLiteral("正在检查文件下载相关信息中...删除缓存文件");

} // namespace vtr
