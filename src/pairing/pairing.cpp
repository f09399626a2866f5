#include "pairing/pairing.h"

#include "pairing/cue_reader.h"

#include <QDir>
#include <QFileInfo>

namespace vtr {

QString pairingMediaFilter()
{
    return QStringLiteral(
        "常用视频音频|*.mpeg;*.wmv;*.divx;*.dat;*.mpx;*.asf;*.avi;*.mov;*.mpg;*.rm;*.rmvb;*.mp4;*.mkv;"
        "*.ogg;*.vob;*.mka;*.mks;*.ogm;*.mpgv;*.mpv;*.m1v;*.m2v;*.qt;*.ra;*.ifo;*.dts;*.ape;*.mac;*.au;"
        "*.iff;*.svx8;*.sv16;*.paf;*.sd2;*.irca;*.w64;*.mat;*.pvf;*.xi;*.sds;*.avr;*.flv;*.mp3;*.m4a;"
        "*.mp2;*.wav;*.wma;*.acc;*.3gpp;*.flac");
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

Found firstOf(const QString &folder, const QString &base, const QStringList &exts, QString *path)
{
    for (const QString &ext : exts) {
        const QFileInfo info(QDir(folder).filePath(base + ext));
        if (!info.isFile())
            continue;
        if (!info.isReadable() || (info.size() < kMinSubtitleBytes && !isShortLyrics(info.filePath())))
            return Found::TooSmall;
        *path = info.filePath();
        return Found::Paired;
    }
    return Found::None;
}

Found find(const QString &mediaPath, const QString &subFolder, bool sameFolder, QString *path)
{
    const QString base = mediaBaseName(mediaPath);
    if (!subFolder.isEmpty()) {
        const Found f = firstOf(
            subFolder, base,
            {QStringLiteral(".srt"), QStringLiteral(".ass"), QStringLiteral(".ssa"), QStringLiteral(".lrc")}, path);
        if (f != Found::None)
            return f;
    }
    if (!sameFolder)
        return Found::None;
    return firstOf(QFileInfo(mediaPath).path(), base,
                   {QStringLiteral(".srt"), QStringLiteral(".ssa"), QStringLiteral(".ass"), QStringLiteral(".lrc")},
                   path);
}

} // namespace

QString findSubtitleFor(const QString &mediaPath, const QString &subFolder, bool sameFolder)
{
    QString path;
    return find(mediaPath, subFolder, sameFolder, &path) == Found::Paired ? path : QString();
}

QList<PairEntry> pairAutomatically(const QStringList &mediaPaths, const QString &subFolder, bool sameFolder,
                                   const std::function<void(qsizetype)> &perRow)
{
    QList<PairEntry> pairs;
    for (const QString &media : mediaPaths) {
        QString path;
        const Found f = find(media, subFolder, sameFolder, &path);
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
