#include "pairing/pairing.h"

#include "pairing/cue_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace vtr {

QString pairingMediaFilter()
{
    return QStringLiteral(
        "常用视频音频|*.mpeg;*.wmv;*.divx;*.dat;*.mpx;*.asf;*.avi;*.mov;*.mpg;*.rm;*.rmvb;*.mp4;*.mkv;"
        "*.ogg;*.vob;*.mka;*.mks;*.ogm;*.mpgv;*.mpv;*.m1v;*.m2v;*.qt;*.ra;*.ifo;*.dts;*.ape;*.mac;*.au;"
        "*.iff;*.svx8;*.sv16;*.paf;*.sd2;*.irca;*.w64;*.mat;*.pvf;*.xi;*.sds;*.avr;*.flv;*.mp3;*.m4a;"
        "*.mp2;*.wav;*.wma;*.aac;*.3gpp;*.flac");
}

bool isPairingMediaFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot).toLower();
    // Plain text search in the filter's pattern list, as the old lists did:
    // ".3gp" is found inside ".3gpp".
    const QString patterns = pairingMediaFilter().section(u'|', 1);
    return ext.size() > 1 && patterns.contains(ext);
}

QString mediaBaseName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

namespace {

enum class Found { None, Paired, TooSmall };

// Lyrics are short by nature: a few timed lines are a whole lyrics file.
// One below the subtitle minimum still pairs when it holds a timed line.
bool isShortLyrics(const QString &path)
{
    return subtitleKindOf(path) == SubtitleKind::Lrc && !ParseSubtitleCues(path).cues.isEmpty();
}

// The files of the folders one pass looks into. Subtitles made for the media
// often differ from it in letter case only ("Q.SRT" for "Q.mp4"), which the
// systems they come from take for the same name.
class FolderFiles {
public:
    // The file named `name` in `folder`: that exact name when a file has it,
    // else the first name (in code order) equal to it whatever the letter
    // case; empty when there is none.
    QString find(const QString &folder, const QString &name)
    {
        const QDir dir(folder);
        const QString exact = dir.filePath(name);
        if (QFileInfo(exact).isFile())
            return exact;
        auto it = m_byFolder.constFind(folder);
        if (it == m_byFolder.cend()) {
            QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
            std::sort(names.begin(), names.end());
            QHash<QString, QString> byKey;
            for (const QString &entry : std::as_const(names)) {
                const QString key = entry.toCaseFolded();
                if (!byKey.contains(key))
                    byKey.insert(key, entry);
            }
            it = m_byFolder.insert(folder, byKey);
        }
        const QString found = it->value(name.toCaseFolded());
        return found.isEmpty() ? QString() : dir.filePath(found);
    }

private:
    QHash<QString, QHash<QString, QString>> m_byFolder; // folder -> case-folded name -> name
};

Found firstOf(FolderFiles &files, const QString &folder, const QString &base, const QStringList &exts, QString *path)
{
    for (const QString &ext : exts) {
        const QString candidate = files.find(folder, base + ext);
        if (candidate.isEmpty())
            continue;
        const QFileInfo info(candidate);
        if (!info.isReadable() || (info.size() < kMinSubtitleBytes && !isShortLyrics(info.filePath())))
            return Found::TooSmall;
        *path = info.filePath();
        return Found::Paired;
    }
    return Found::None;
}

Found find(FolderFiles &files, const QString &mediaPath, const QString &subFolder, bool sameFolder, QString *path)
{
    const QString base = mediaBaseName(mediaPath);
    if (!subFolder.isEmpty()) {
        const Found f = firstOf(
            files, subFolder, base,
            {QStringLiteral(".srt"), QStringLiteral(".ass"), QStringLiteral(".ssa"), QStringLiteral(".lrc")}, path);
        if (f != Found::None)
            return f;
    }
    if (!sameFolder)
        return Found::None;
    return firstOf(files, QFileInfo(mediaPath).path(), base,
                   {QStringLiteral(".srt"), QStringLiteral(".ssa"), QStringLiteral(".ass"), QStringLiteral(".lrc")},
                   path);
}

} // namespace

QString findSubtitleFor(const QString &mediaPath, const QString &subFolder, bool sameFolder)
{
    FolderFiles files;
    QString path;
    return find(files, mediaPath, subFolder, sameFolder, &path) == Found::Paired ? path : QString();
}

QList<PairEntry> pairAutomatically(const QStringList &mediaPaths, const QString &subFolder, bool sameFolder,
                                   const std::function<void(qsizetype)> &perRow)
{
    QList<PairEntry> pairs;
    FolderFiles files;
    for (const QString &media : mediaPaths) {
        QString path;
        const Found f = find(files, media, subFolder, sameFolder, &path);
        if (f == Found::Paired)
            pairs.append({media, path});
        if (f != Found::TooSmall && perRow)
            perRow(pairs.size());
    }
    return pairs;
}

bool isUsableSubtitleFolder(const QString &folder)
{
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir();
}

} // namespace vtr
