#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vtr {

// Free space on the volume that holds a path, in bytes; no value when the
// volume cannot be read (a path that does not exist, a gone network share).
using FreeSpaceProbe = std::function<std::optional<qint64>(const QString &path)>;
FreeSpaceProbe systemFreeSpaceProbe();

// The root of the volume that holds a path ("/" or "/media/usb"): what a
// drive letter names elsewhere. Empty when it cannot be found.
QString volumeRootOf(const QString &path);

// The folder below its volume: "/home/u/clips" on the volume "/home" gives
// "u/clips", on "/" "home/u/clips". Empty for the volume's root itself.
QString pathBelowVolume(const QString &folder, const QString &volumeRoot);

// The output folder of a row with "保持原目录": the output folder followed by
// the row's folder below its volume.
QString keptFolder(const QString &outputFolder, const QString &rowFolder);

// Less than 100 MB left (bytes / 1024 / 1024 below 100).
inline constexpr qint64 kLowSpaceMb = 100;
bool isLowSpace(qint64 freeBytes);

// The warning shown after a row when the output volume is nearly full.
QString lowSpaceMessage(const QString &volumeRoot);

// What the user chose in that warning.
enum class LowSpaceAnswer { ChangeFolder, FreeSpace, Cancel };

} // namespace vtr
