/*
 * Clears the fixed-name work files that an earlier row left in a work folder, and vets extensions
 * before they go into work file names. clearWorkFiles asks outputRefusal which paths it must leave
 * alone.
 */
#include "job_runner/jobs/work_files.h"

#include "job_runner/output_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vtr {

bool clearWorkFiles(const QString &workDir, const FileSet &protectedInputs, QString *error)
{
    const QDir dir(workDir);
    const QStringList names =
        dir.entryList({QStringLiteral("srt.srt"), QStringLiteral("ass.*"), QStringLiteral("Tmp.*"), kConcatListName},
                      QDir::Files | QDir::Hidden | QDir::System);
    // Every matching name is tried even after a failure, so the error lists every file that is
    // still present.
    QStringList stuck;
    for (const QString &name : names) {
        const QString path = dir.absoluteFilePath(name);
        // A path that outputRefusal objects to is left in place and is not counted as stuck. This
        // covers a protected source, and any other refusal too.
        if (!outputRefusal(path, protectedInputs).isEmpty())
            continue;
        if (!QFile::remove(path))
            stuck += path;
    }
    if (!stuck.isEmpty() && error)
        *error = QStringLiteral("无法删除临时文件：") + stuck.join(QStringLiteral("；"));
    return stuck.isEmpty();
}

QString safeExtension(const QString &extension, const QString &fallback)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    // "mp4" passes. "tar.gz", an empty text or a nine-character extension gives the fallback.
    return plain.match(extension).hasMatch() ? extension : fallback;
}

QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // For "clip.MP4" this gives "MP4". ".bashrc" has its dot at 0 and gives empty, and "a." gives
    // empty.
    const int dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace vtr
