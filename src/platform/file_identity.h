#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace vtr::platform {

// Which file a path names: its volume and its number there, links followed.
// Two names with one identity are one file (a hard link, another letter case
// on a volume that ignores it).
struct FileId {
    quint64 device = 0;
    quint64 number = 0;
    bool operator==(const FileId &) const = default;
};

// None when there is no such file (or it cannot be looked at).
std::optional<FileId> fileId(const QString &path);

inline size_t qHash(const FileId &id, size_t seed = 0)
{
    return qHashMulti(seed, id.device, id.number);
}

} // namespace vtr::platform
