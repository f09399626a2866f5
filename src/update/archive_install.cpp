#include "update/archive_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>

namespace vtr {

namespace {

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive *)>;

ArchivePtr openArchive(const QString &path)
{
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    if (QFileInfo(path).isSymLink()
        || archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK)
        return ArchivePtr(nullptr, archive_read_free);
    return a;
}

// The relative path of a safe name, "." parts and doubled slashes dropped;
// empty for an unsafe one (absolute, or with a ".." part).
QString safeRelativeName(const char *utf8)
{
    if (!utf8)
        return {};
    const QString name = QString::fromUtf8(utf8);
    if (name.isEmpty() || name.startsWith(u'/'))
        return {};
    QStringList parts;
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            return {};
        if (part != u".")
            parts.append(part);
    }
    return parts.join(u'/');
}

bool writeEntryData(struct archive *a, const QString &target, bool executable, qint64 &total)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const void *buffer = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(a, &buffer, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return false;
        total += static_cast<qint64>(size);
        if (total > kMaxArchiveBytes || offset < 0 || !out.seek(offset)
            || out.write(static_cast<const char *>(buffer), static_cast<qint64>(size)) != static_cast<qint64>(size))
            return false;
    }
    QFileDevice::Permissions perms =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        perms |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return out.setPermissions(perms) && out.flush();
}

} // namespace

bool archiveReadable(const QString &archivePath)
{
    ArchivePtr a = openArchive(archivePath);
    if (!a)
        return false;
    int entries = 0;
    struct archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            return entries > 0;
        if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || ++entries > kMaxArchiveEntries)
            return false;
        const void *buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int d = ARCHIVE_OK;
        while ((d = archive_read_data_block(a.get(), &buffer, &size, &offset)) == ARCHIVE_OK || d == ARCHIVE_WARN) {
        }
        if (d != ARCHIVE_EOF)
            return false;
    }
}

ExtractResult extractArchive(const QString &archivePath, const QString &stagingDir)
{
    ExtractResult result;
    const QDir staging(stagingDir);
    ArchivePtr a = openArchive(archivePath);
    if (!a || !staging.exists())
        return result;
    qint64 total = 0;
    int entries = 0;
    struct archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || ++entries > kMaxArchiveEntries)
            return result;
        const char *rawName = archive_entry_pathname_utf8(entry);
        if (!rawName)
            rawName = archive_entry_pathname(entry);
        const QString name = safeRelativeName(rawName);
        const mode_t type = archive_entry_filetype(entry);
        const bool link = archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr;
        if (name.isEmpty() || link || (type != AE_IFREG && type != AE_IFDIR)) {
            // "./" alone names the archive's top folder: harmless, skipped.
            if (rawName && type == AE_IFDIR && !link && QString::fromUtf8(rawName).remove(u'/').remove(u'.').isEmpty()
                && !QString::fromUtf8(rawName).contains(QStringLiteral("..")))
                continue;
            result.refusedEntry = QString::fromUtf8(rawName ? rawName : "");
            return result;
        }
        const QString target = staging.filePath(name);
        if (type == AE_IFDIR) {
            if (!staging.mkpath(name))
                return result;
            continue;
        }
        if (!staging.mkpath(QFileInfo(name).path()) || QFileInfo(target).isDir())
            return result;
        const bool executable = (archive_entry_perm(entry) & 0100) != 0;
        if (!writeEntryData(a.get(), target, executable, total))
            return result;
        if (!result.files.contains(name))
            result.files.append(name);
    }
    result.ok = !result.files.isEmpty();
    return result;
}

bool swapIntoInstall(const QString &stagingDir, const QStringList &files, const QString &installDir,
                     const QString &backupDir)
{
    const QDir staging(stagingDir);
    const QDir install(installDir);
    const QDir backup(backupDir);
    struct Done {
        QString name;
        bool hadOld;
    };
    QList<Done> done;
    const auto undo = [&] {
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            const QString target = install.filePath(it->name);
            QFile::remove(target);
            if (it->hadOld)
                std::rename(QFile::encodeName(backup.filePath(it->name)).constData(),
                            QFile::encodeName(target).constData());
        }
        return false;
    };
    for (const QString &name : files) {
        const QString from = staging.filePath(name);
        const QString target = install.filePath(name);
        const QFileInfo old(target);
        if (old.isDir() && !old.isSymLink())
            return undo();
        if (!install.mkpath(QFileInfo(name).path()))
            return undo();
        const bool hadOld = old.exists() || old.isSymLink();
        if (hadOld) {
            if (!backup.mkpath(QFileInfo(name).path())
                || std::rename(QFile::encodeName(target).constData(),
                               QFile::encodeName(backup.filePath(name)).constData())
                       != 0)
                return undo();
        }
        done.append({name, hadOld});
        // rename(2) replaces in one step and never follows a link.
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) != 0)
            return undo();
    }
    return true;
}

} // namespace vtr
