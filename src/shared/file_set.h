#pragma once

#include "platform/file_identity.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vtr {

// True when both paths name the same file: the same canonical path (for a
// file that does not exist yet, the canonical folder plus the name), or two
// existing names of one file (same device and file number: hard links, or
// names that differ in letter case on a volume that ignores case).
bool isSameFile(const QString &a, const QString &b);

// The canonical path of a file; for one that does not exist yet the canonical
// folder plus the name, else the cleaned absolute path.
QString canonicalFilePath(const QString &path);

// Files that a job must not write: contains() tells whether a path names one
// of them as isSameFile would, at the cost of one look at that path however
// many files the set holds (a list of thousands of sources stays quick). The
// members are looked at when they are added.
class FileSet {
public:
    FileSet() = default;
    FileSet(const QStringList &paths) { add(paths); } // NOLINT: a list stands for its set
    FileSet(std::initializer_list<QString> paths) { add(QStringList(paths)); }

    void add(const QString &path);
    void add(const QStringList &paths);
    bool contains(const QString &path) const;

    // The members as they were given, in that order.
    const QStringList &paths() const { return m_paths; }
    bool isEmpty() const { return m_paths.isEmpty(); }

private:
    QStringList m_paths;
    QSet<QString> m_canonical;
    QSet<platform::FileId> m_ids;
};

} // namespace vtr
