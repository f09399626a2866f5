#include "platform/folder_handle.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vtr::platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A name of one entry right inside a folder: nothing that leads up, to the
// folder itself or further down.
bool singlePart(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The folder `name` inside dirFd, never through a link; -1 when it is not one.
int openChild(int dirFd, const QByteArray &name, bool make)
{
    if (!singlePart(name)) {
        errno = EXDEV; // as openat2 answers a way out of its folder
        return -1;
    }
    int fd = ::openat(dirFd, name.constData(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && make && ::mkdirat(dirFd, name.constData(), 0755) == 0)
        fd = ::openat(dirFd, name.constData(), kFolderFlags);
    return fd;
}

// The folder holding the last part of `relative` (opened part by part) and
// that part's name; -1 when the way is missing or blocked.
struct Parent {
    int fd = -1;
    QByteArray name;
    bool blocked = false; // a part on the way is a link or no folder
    ~Parent()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The folder at a relative path inside dirFd in one step, no link followed
// on the way or at its end, and never above dirFd ("..", whatever the name
// splitting let through); -1 with openat2Refused(errno) where the system
// will not run openat2(2).
int openBeneath(int dirFd, const QByteArray &path)
{
    struct open_how how { };
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirFd, path.constData(), &how, sizeof how));
}

// openat2 perhaps not run at all: a kernel without it answers ENOSYS, and
// so do some sandboxes' filters for calls they do not list; others
// (container runtimes among them) answer EPERM, EACCES or EINVAL. The name
// is then opened part by part. EACCES and EINVAL may as well be openat2's
// own answer for the name (a folder on the way the user may not enter):
// the walk part by part meets the same refusal and says so.
bool openat2Refused(int error)
{
    return error == ENOSYS || error == EPERM || error == EACCES || error == EINVAL;
}

void openParent(int root, const InsideName &relative, bool make, Parent &parent)
{
    const QList<QByteArray> &parts = relative.parts();
    if (root < 0 || parts.isEmpty()) {
        parent.blocked = true;
        return;
    }
    parent.name = parts.last();
    if (!singlePart(parent.name)) {
        parent.blocked = true;
        return;
    }
    // A deep name costs one call, not two for each of its folders; missing
    // folders to be made are made part by part below.
    if (parts.size() > 1) {
        const int fd = openBeneath(root, parts.first(parts.size() - 1).join('/'));
        if (fd >= 0 || (!openat2Refused(errno) && (errno != ENOENT || !make))) {
            parent.fd = fd;
            parent.blocked = fd < 0 && errno != ENOENT;
            return;
        }
    }
    int fd = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    for (qsizetype i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        const int next = openChild(fd, parts.at(i), make);
        if (next < 0)
            parent.blocked = errno != ENOENT;
        ::close(fd);
        fd = next;
    }
    parent.fd = fd;
}

EntryKind kindOf(const struct stat &st)
{
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    if (S_ISLNK(st.st_mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

// Everything inside the folder dirFd; true when it is empty afterwards.
bool removeInside(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", kFolderFlags);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    bool empty = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        struct stat st { };
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            empty = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dirFd, name, kFolderFlags);
            if (sub < 0) {
                empty = false;
                continue;
            }
            removeInside(sub);
            ::close(sub);
            if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0)
                empty = false;
        } else if (::unlinkat(dirFd, name, 0) != 0) {
            empty = false;
        }
    }
    ::closedir(dir);
    return empty;
}

bool outOfOpenFiles()
{
    return errno == EMFILE || errno == ENFILE;
}

// Whether opening the folders inside dirFd, each held open while the walk
// is inside it (as removeInside holds them), runs out of open files.
bool walkRunsOutOfFiles(int dirFd)
{
    const int listFd = ::openat(dirFd, ".", kFolderFlags);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        const bool out = listFd < 0 && outOfOpenFiles();
        if (listFd >= 0)
            ::close(listFd);
        return out;
    }
    bool out = false;
    while (!out) {
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        struct stat st { };
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0 || ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(st.st_mode))
            continue;
        const int sub = ::openat(dirFd, name, kFolderFlags);
        if (sub < 0) {
            out = outOfOpenFiles();
            continue;
        }
        out = walkRunsOutOfFiles(sub);
        ::close(sub);
    }
    ::closedir(dir);
    return out;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QStringList insideNameParts(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/') || relative.contains(QChar(0)))
        return {};
    const QStringList parts = relative.split(u'/');
    for (const QString &part : parts) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return {};
    }
    return parts;
}

InsideName::InsideName(const QString &relative)
{
    for (const QString &part : insideNameParts(relative))
        m_parts.append(QFile::encodeName(part));
}

FolderHandle FolderHandle::open(const QString &path, bool noLink)
{
    if (path.isEmpty())
        return {};
    return FolderHandle(
        ::open(QFile::encodeName(path).constData(), noLink ? kFolderFlags : kFolderFlags & ~O_NOFOLLOW));
}

FolderHandle::FolderHandle(FolderHandle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<FileId> FolderHandle::id() const
{
    struct stat st { };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return FileId{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

FolderHandle FolderHandle::folder(const QString &relative, bool make) const
{
    if (relative == u".")
        return FolderHandle(m_fd >= 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1);
    return folder(InsideName(relative), make);
}

FolderHandle FolderHandle::folder(const InsideName &relative, bool make) const
{
    Parent parent;
    openParent(m_fd, relative, make, parent);
    return FolderHandle(parent.fd >= 0 ? openChild(parent.fd, parent.name, make) : -1);
}

EntryKind FolderHandle::kind(const InsideName &relative) const
{
    Parent parent;
    openParent(m_fd, relative, false, parent);
    if (parent.fd < 0)
        return parent.blocked ? EntryKind::Blocked : EntryKind::Missing;
    struct stat st { };
    if (::fstatat(parent.fd, parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EntryKind::Missing : EntryKind::Blocked;
    return kindOf(st);
}

bool FolderHandle::moveTo(const InsideName &relative, const FolderHandle &to, const InsideName &toRelative) const
{
    Parent from;
    Parent target;
    openParent(m_fd, relative, false, from);
    openParent(to.m_fd, toRelative, true, target);
    return from.fd >= 0 && target.fd >= 0
           && ::renameat(from.fd, from.name.constData(), target.fd, target.name.constData()) == 0;
}

bool FolderHandle::removeFile(const InsideName &relative) const
{
    Parent parent;
    openParent(m_fd, relative, false, parent);
    return parent.fd >= 0 && ::unlinkat(parent.fd, parent.name.constData(), 0) == 0;
}

bool FolderHandle::removeEmptyFolder(const InsideName &relative) const
{
    Parent parent;
    openParent(m_fd, relative, false, parent);
    return parent.fd >= 0 && ::unlinkat(parent.fd, parent.name.constData(), AT_REMOVEDIR) == 0;
}

bool FolderHandle::removeTree(const QString &relative) const
{
    Parent parent;
    openParent(m_fd, InsideName(relative), false, parent);
    if (parent.fd < 0)
        return !parent.blocked;
    struct stat st { };
    if (::fstatat(parent.fd, parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent.fd, parent.name.constData(), 0) == 0;
    const int fd = ::openat(parent.fd, parent.name.constData(), kFolderFlags);
    if (fd < 0)
        return false;
    removeInside(fd);
    ::close(fd);
    return ::unlinkat(parent.fd, parent.name.constData(), AT_REMOVEDIR) == 0;
}

bool FolderHandle::removeContents() const
{
    return m_fd >= 0 && removeInside(m_fd);
}

bool FolderHandle::deeperThanOpenFiles() const
{
    return m_fd >= 0 && walkRunsOutOfFiles(m_fd);
}

std::optional<QByteArray> FolderHandle::readOwnFile(const QString &relative, qint64 maxBytes) const
{
    Parent parent;
    openParent(m_fd, InsideName(relative), false, parent);
    if (parent.fd < 0)
        return std::nullopt;
    // O_NONBLOCK: opening a pipe does not wait for a writer.
    const int fd =
        ::openat(parent.fd, parent.name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    std::optional<QByteArray> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size <= maxBytes) {
        QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        if (done == bytes.size())
            content = bytes;
    }
    ::close(fd);
    return content;
}

bool FolderHandle::writeWhole(const QString &relative, const QByteArray &bytes) const
{
    Parent parent;
    openParent(m_fd, InsideName(relative), false, parent);
    if (parent.fd < 0)
        return false;
    const QByteArray temporary = parent.name + ".new";
    ::unlinkat(parent.fd, temporary.constData(), 0); // one a cut-off write left
    const int fd =
        ::openat(parent.fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::renameat(parent.fd, temporary.constData(), parent.fd, parent.name.constData()) != 0) {
        ::unlinkat(parent.fd, temporary.constData(), 0);
        return false;
    }
    // The new name itself through to the disk.
    ::fsync(parent.fd);
    return true;
}

FolderHandle FolderHandle::makeFolder(const QString &name) const
{
    Parent parent;
    openParent(m_fd, InsideName(name), false, parent);
    if (parent.fd < 0 || ::mkdirat(parent.fd, parent.name.constData(), 0755) != 0)
        return {};
    return FolderHandle(::openat(parent.fd, parent.name.constData(), kFolderFlags));
}

bool FolderHandle::createFile(const InsideName &relative, QFile &file, bool executable) const
{
    Parent parent;
    openParent(m_fd, relative, true, parent);
    if (parent.fd < 0 || (::unlinkat(parent.fd, parent.name.constData(), 0) != 0 && errno != ENOENT))
        return false;
    // O_EXCL: should anything be put at the name meanwhile, nothing is opened.
    const int fd =
        ::openat(parent.fd, parent.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::fchmod(fd, executable ? 0755 : 0644) != 0
        || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool FolderHandle::removeHeldFolder(const QString &name, const FolderHandle &held) const
{
    if (!held.removeContents())
        return false;
    const FolderHandle now = folder(name);
    return !now.valid() || now.id() != held.id() || removeEmptyFolder(name);
}

} // namespace vtr::platform
