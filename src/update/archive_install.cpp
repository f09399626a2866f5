#include "update/archive_install.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace vtr {

namespace {

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive *)>;

// libarchive reading from an open device: every pass starts at the
// device's beginning and reads only through it, so all passes read the same
// file, whatever its name meanwhile names.
class DeviceArchive {
public:
    explicit DeviceArchive(QIODevice &device)
        : m_device(device)
        , m_buffer(1 << 16, Qt::Uninitialized)
        , m_archive(archive_read_new(), archive_read_free)
    {
        struct archive *a = m_archive.get();
        archive_read_support_filter_all(a);
        archive_read_support_format_all(a);
        archive_read_set_callback_data(a, this);
        archive_read_set_read_callback(a, &DeviceArchive::read);
        archive_read_set_seek_callback(a, &DeviceArchive::seek);
        archive_read_set_skip_callback(a, &DeviceArchive::skip);
        m_open = device.isReadable() && !device.isSequential() && device.seek(0) && archive_read_open1(a) == ARCHIVE_OK;
    }
    DeviceArchive(const DeviceArchive &) = delete;
    DeviceArchive &operator=(const DeviceArchive &) = delete;

    // Null when the archive could not be opened.
    struct archive *get() const { return m_open ? m_archive.get() : nullptr; }

private:
    static la_ssize_t read(struct archive *a, void *data, const void **buffer)
    {
        auto *self = static_cast<DeviceArchive *>(data);
        const qint64 n = self->m_device.read(self->m_buffer.data(), self->m_buffer.size());
        if (n < 0) {
            archive_set_error(a, EIO, "read error");
            return ARCHIVE_FATAL;
        }
        *buffer = self->m_buffer.constData();
        return static_cast<la_ssize_t>(n);
    }

    static la_int64_t seek(struct archive *, void *data, la_int64_t offset, int whence)
    {
        QIODevice &device = static_cast<DeviceArchive *>(data)->m_device;
        qint64 target = offset;
        if (whence == SEEK_CUR)
            target += device.pos();
        else if (whence == SEEK_END)
            target += device.size();
        if (target < 0 || !device.seek(target))
            return ARCHIVE_FATAL;
        return target;
    }

    static la_int64_t skip(struct archive *, void *data, la_int64_t request)
    {
        QIODevice &device = static_cast<DeviceArchive *>(data)->m_device;
        const qint64 left = qMax<qint64>(0, device.size() - device.pos());
        const qint64 step = qBound<qint64>(0, static_cast<qint64>(request), left);
        return device.seek(device.pos() + step) ? step : 0;
    }

    QIODevice &m_device;
    QByteArray m_buffer;
    ArchivePtr m_archive;
    bool m_open = false;
};

// A regular file opened for reading; a link is refused.
bool openArchiveFile(QFile &file)
{
    const QFileInfo info(file.fileName());
    return !info.isSymLink() && info.isFile() && file.open(QIODevice::ReadOnly);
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

enum class ArchiveEntryKind { Skip, Folder, File, Unfit };

struct EntryCheck {
    ArchiveEntryKind kind = ArchiveEntryKind::Unfit;
    QString name;    // the safe relative name of a folder or file
    QString rawName; // as the archive spells it, for the message
};

EntryCheck checkEntry(struct archive_entry *entry)
{
    const char *rawName = archive_entry_pathname_utf8(entry);
    if (!rawName)
        rawName = archive_entry_pathname(entry);
    EntryCheck check;
    check.rawName = QString::fromUtf8(rawName ? rawName : "");
    check.name = safeRelativeName(rawName);
    const mode_t type = archive_entry_filetype(entry);
    const bool link = archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr;
    if (check.name.isEmpty() || link || (type != AE_IFREG && type != AE_IFDIR)) {
        // "./" alone names the archive's top folder: harmless, skipped.
        if (rawName && type == AE_IFDIR && !link && QString(check.rawName).remove(u'/').remove(u'.').isEmpty()
            && !check.rawName.contains(QStringLiteral("..")))
            check.kind = ArchiveEntryKind::Skip;
        return check;
    }
    check.kind = type == AE_IFDIR ? ArchiveEntryKind::Folder : ArchiveEntryKind::File;
    return check;
}

// The full size a header gives its file; a sparse file counts with its holes.
qint64 declaredSize(struct archive_entry *entry)
{
    return archive_entry_size_is_set(entry) ? qMax<qint64>(0, archive_entry_size(entry)) : 0;
}

struct Survey {
    bool ok = false;
    int entries = 0;
    QString refusedEntry;
    bool beyondBounds = false;
    qint64 bytes = 0; // the files' sizes together, as the headers give them
};

// Reads the headers only (libarchive skips the data between them). An
// archive past the byte limit is read to its end all the same, so that the
// room it needs is known.
Survey surveyArchive(QIODevice &archive, const ArchiveLimits &limits)
{
    Survey survey;
    const DeviceArchive reader(archive);
    struct archive *a = reader.get();
    if (!a)
        return survey;
    UpdateNames names;
    struct archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) {
            survey.ok = survey.bytes <= limits.maxBytes;
            return survey;
        }
        if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || ++survey.entries > limits.maxEntries)
            return survey;
        const EntryCheck check = checkEntry(entry);
        const UpdateNames::Verdict named =
            check.kind == ArchiveEntryKind::Folder || check.kind == ArchiveEntryKind::File
                ? names.addWithFolders(check.name)
                : UpdateNames::Verdict::Fits;
        if (check.kind == ArchiveEntryKind::Unfit || named == UpdateNames::Verdict::Refused) {
            survey.refusedEntry = check.rawName;
            return survey;
        }
        if (named == UpdateNames::Verdict::BeyondBounds) {
            survey.beyondBounds = true;
            return survey;
        }
        // Far past any limit sizes stop adding up: the sum cannot overflow.
        constexpr qint64 kCountTo = kMaxArchiveBytes * 1024;
        if (check.kind == ArchiveEntryKind::File)
            survey.bytes = qMin(survey.bytes + qMin(declaredSize(entry), kCountTo), kCountTo);
    }
}

enum class Written { Whole, TooLarge, Failed };

// Writes one file's data into a new file at `name` in the staging folder,
// counting its full size (holes included) into `total`; stops as soon as
// `total` passes maxBytes.
Written writeEntryData(struct archive *a, struct archive_entry *entry, const platform::FolderHandle &staging,
                       const platform::InsideName &name, qint64 &total, qint64 maxBytes)
{
    const qint64 before = total;
    qint64 end = declaredSize(entry);
    const auto tooLarge = [&] {
        total = before + end;
        return Written::TooLarge;
    };
    if (before + end > maxBytes)
        return tooLarge();
    QFile out;
    if (!staging.createFile(name, out, (archive_entry_perm(entry) & 0100) != 0))
        return Written::Failed;
    const void *buffer = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(a, &buffer, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return Written::Failed;
        if (offset < 0)
            return Written::Failed;
        end = qMax(end, static_cast<qint64>(offset) + static_cast<qint64>(size));
        if (before + end > maxBytes)
            return tooLarge();
        if (!out.seek(offset)
            || out.write(static_cast<const char *>(buffer), static_cast<qint64>(size)) != static_cast<qint64>(size))
            return Written::Failed;
    }
    total = before + end;
    // A sparse file that ends in a hole gets its full length.
    if (out.size() < end && !out.resize(end))
        return Written::Failed;
    return out.flush() ? Written::Whole : Written::Failed;
}

} // namespace

qint64 unpackBudget(qint64 cap, qint64 freeBytes)
{
    if (freeBytes < 0)
        return cap;
    return qBound<qint64>(0, freeBytes - kUnpackKeepFreeBytes, cap);
}

bool archiveReadable(const QString &archivePath, const ArchiveLimits &limits)
{
    QFile file(archivePath);
    if (!openArchiveFile(file))
        return false;
    const Survey survey = surveyArchive(file, limits);
    return survey.ok && survey.entries > 0;
}

ExtractResult extractArchive(const QString &archivePath, const QString &stagingDir, const ArchiveLimits &limits)
{
    QFile file(archivePath);
    if (!openArchiveFile(file))
        return {};
    return extractArchive(file, platform::FolderHandle::open(stagingDir), limits);
}

ExtractResult extractArchive(QIODevice &archive, const platform::FolderHandle &staging, const ArchiveLimits &limits)
{
    ExtractResult result;
    if (!staging.valid())
        return result;
    const Survey survey = surveyArchive(archive, limits);
    result.refusedEntry = survey.refusedEntry;
    result.beyondBounds = survey.beyondBounds;
    result.neededBytes = survey.bytes;
    if (!survey.ok) {
        result.tooLarge = survey.bytes > limits.maxBytes && survey.refusedEntry.isEmpty() && !survey.beyondBounds;
        return result;
    }
    const DeviceArchive reader(archive);
    struct archive *a = reader.get();
    if (!a)
        return result;
    qint64 total = 0;
    int entries = 0;
    QSet<QString> written;
    struct archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || ++entries > limits.maxEntries)
            return result;
        const EntryCheck check = checkEntry(entry);
        if (check.kind == ArchiveEntryKind::Skip)
            continue;
        if (check.kind == ArchiveEntryKind::Unfit) {
            result.refusedEntry = check.rawName;
            return result;
        }
        const platform::InsideName name(check.name);
        if (check.kind == ArchiveEntryKind::Folder) {
            if (!staging.folder(name, true).valid())
                return result;
            continue;
        }
        const Written data = writeEntryData(a, entry, staging, name, total, limits.maxBytes);
        if (data == Written::TooLarge) {
            result.tooLarge = true;
            result.neededBytes = qMax(result.neededBytes, total);
        }
        if (data != Written::Whole)
            return result;
        if (!written.contains(check.name)) {
            written.insert(check.name);
            result.files.append(check.name);
        }
    }
    result.ok = !result.files.isEmpty();
    return result;
}

} // namespace vtr
