#pragma once

#include "platform/file_identity.h"

#include <QByteArray>
#include <QString>

class QFile;

#include <QList>

#include <optional>
#include <utility>

namespace vtr::platform {

// What a name inside a folder is, looked at without following a link.
enum class EntryKind {
    Missing,
    File, // a plain file
    Folder,
    Link,    // a symbolic link, whatever it points to
    Other,   // a pipe, a socket, a device
    Blocked, // a part on the way is a link or no folder
};

// A relative name that stays inside its folder, split into its parts (as
// the file system spells them) once: for a name that is looked at over and
// over. Empty for any other name (see insideNameParts).
class InsideName {
public:
    InsideName() = default;
    explicit InsideName(const QString &relative);
    // Parts already checked to stay inside (none empty, "." or "..").
    explicit InsideName(QList<QByteArray> parts)
        : m_parts(std::move(parts))
    {
    }
    bool isEmpty() const { return m_parts.isEmpty(); }
    const QList<QByteArray> &parts() const { return m_parts; }

private:
    QList<QByteArray> m_parts;
};

// An open folder. Every name given to it is a relative path inside it, and
// every part of that path is opened without following a link, so no link
// (put there before or while the work runs) can lead its moves and removals
// to another folder: a path through a link is Blocked and nothing is done
// there. Only the path handed to open() is followed as it is.
class FolderHandle {
public:
    // The folder at path (links on the way followed: the caller trusts it);
    // with noLink, a path whose last part is a link is refused.
    static FolderHandle open(const QString &path, bool noLink = false);

    FolderHandle() = default;
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;
    ~FolderHandle();

    bool valid() const { return m_fd >= 0; }
    // The folder itself: its volume and number.
    std::optional<FileId> id() const;

    // The folder at a relative path ("." : this one again); made, with any
    // missing parts, when asked.
    FolderHandle folder(const QString &relative, bool make = false) const;
    FolderHandle folder(const InsideName &relative, bool make = false) const;
    // A new folder at a name of this folder, opened: false (an invalid
    // handle) when anything is at the name already. What is opened is never
    // a link put at the name meanwhile.
    FolderHandle makeFolder(const QString &name) const;
    EntryKind kind(const QString &relative) const { return kind(InsideName(relative)); }
    EntryKind kind(const InsideName &relative) const;

    // rename(2) to a name in `to` (the same folder or another on the volume),
    // the folders of the target made first; replaces a file there.
    bool moveTo(const QString &relative, const FolderHandle &to, const QString &toRelative) const
    {
        return moveTo(InsideName(relative), to, InsideName(toRelative));
    }
    bool moveTo(const InsideName &relative, const FolderHandle &to, const InsideName &toRelative) const;
    // A file or a link (never a folder).
    bool removeFile(const QString &relative) const { return removeFile(InsideName(relative)); }
    bool removeFile(const InsideName &relative) const;
    bool removeEmptyFolder(const QString &relative) const { return removeEmptyFolder(InsideName(relative)); }
    bool removeEmptyFolder(const InsideName &relative) const;
    // A new plain file at a relative name, its folders made first, opened
    // into `file` for writing (mode 0644, or 0755 when executable). A file
    // or link at the name goes first and is never written through.
    bool createFile(const InsideName &relative, QFile &file, bool executable) const;
    // A folder `held` that was opened at `name` of this folder: everything
    // inside it goes, through the handle; the name goes only while it still
    // leads to it (and it is empty). True when nothing of it is left at
    // the name.
    bool removeHeldFolder(const QString &name, const FolderHandle &held) const;
    // A folder with everything inside it (links removed, never followed), or
    // a file or link. True when nothing is left of it.
    bool removeTree(const QString &relative) const;
    // Everything inside this folder (links removed, never followed), the
    // folder itself kept: it goes by the folder that was opened, wherever
    // its name now leads. True when it is empty afterwards.
    bool removeContents() const;

    // Whether a walk down the folders inside this one runs out of open files
    // (the process's limit) before it reaches the deepest: a tree that deep
    // is one removeContents cannot empty, whatever its rights.
    bool deeperThanOpenFiles() const;

    // The whole content of a plain file of the user's own, at most maxBytes
    // long; none for anything else (a pipe is never waited on, a link never
    // followed).
    std::optional<QByteArray> readOwnFile(const QString &relative, qint64 maxBytes) const;
    // Writes a file whole: into a temporary name beside it, through to the
    // disk, then renamed over the target in one step.
    bool writeWhole(const QString &relative, const QByteArray &bytes) const;

private:
    explicit FolderHandle(int fd)
        : m_fd(fd)
    {
    }
    int m_fd = -1;
};

// The parts of a relative name that stays inside its folder: no absolute
// name, no empty, "." or ".." part. Empty for any other name.
QStringList insideNameParts(const QString &relative);

} // namespace vtr::platform
