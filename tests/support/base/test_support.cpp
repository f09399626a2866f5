/*
 * Helpers shared by the tests. They make media clips with ffmpeg's lavfi sources, damage copies of
 * files, write small wrapper scripts, read media facts through MediaInfo and decoded audio through
 * ffmpeg, and find processes through /proc. They also run programs with time limits and capture
 * file trees for comparison. File reads all go through fileBytes and writes through
 * writeFileBytes.
 */
#include "test_support.h"

#include <MediaInfoDLL/MediaInfoDLL_Static.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vtr::test {

QString ffmpegPath()
{
    return QStringLiteral(VTR_FFMPEG);
}
QString appDir()
{
    return QStringLiteral(VTR_APP_DIR);
}

namespace {

// Every process in /proc.
QList<qint64> allProcessIds()
{
    QList<qint64> pids;
    // Only folders with numeric names are processes; "self", "sys" and the like fail toLongLong
    // and are skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (ok)
            pids += pid;
    }
    return pids;
}

QString exeName(qint64 pid)
{
    // Yields an empty name when the link cannot be read, for example for another user's process.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
}

} // namespace

QList<qint64> toolProcessesIn(const QString &dir)
{
    QList<qint64> pids;
    // The cwd link holds a resolved path, so the wanted folder is canonicalised to match it.
    const QString wanted = QFileInfo(dir).canonicalFilePath();
    for (const qint64 pid : allProcessIds()) {
        if (exeName(pid).startsWith(QLatin1String("VtrMediaTool"))
            && QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)) == wanted)
            pids += pid;
    }
    return pids;
}

QList<qint64> childProcesses(const QString &name)
{
    QList<qint64> pids;
    for (const qint64 pid : allProcessIds()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        // The second field can contain ')' and blanks, so fields are split after the last ')'. For
        // "42 (a) b) S 17 …" rest[0] is "S" and rest[1] is "17". Zombies and children of other
        // parents are skipped.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2 || rest[0] == "Z" || rest[1].toLongLong() != ::getpid())
            continue;
        if (name.isEmpty() || exeName(pid) == name)
            pids += pid;
    }
    return pids;
}

// Returns -1 when the program does not start, when it outruns the timeout (it is then killed) or
// when it crashes; otherwise it returns the exit code.
int runProgram(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(kHangGuardMs))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList runThisProgramUnprivileged(const QStringList &args, int timeoutMs)
{
    QProcess child;
    // As root, the copy runs with real and effective uid and gid 65534 and no supplementary
    // groups.
    if (geteuid() == 0)
        child.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()}
                        + args);
    else
        child.start(QCoreApplication::applicationFilePath(), args);
    // A timeout, or a start that fails, gives an empty list. Otherwise the child's standard output
    // is split at tabs.
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\t'));
}

QString makeClip(const QString &dir, const QString &fileName, const ClipSpec &shape)
{
    const QString path = QDir(dir).filePath(fileName);
    const QString secs = QString::number(shape.seconds);
    QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    // The chained arg() calls fill the lowest-numbered markers first, so the last call fills both
    // %4 (seconds) and %5 (colour).
    if (shape.video)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << (shape.color.isEmpty() ? QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                                             .arg(shape.width)
                                             .arg(shape.height)
                                             .arg(shape.rate)
                                             .arg(secs)
                                       : QStringLiteral("color=c=%5:size=%1x%2:rate=%3:duration=%4")
                                             .arg(shape.width)
                                             .arg(shape.height)
                                             .arg(shape.rate)
                                             .arg(secs, shape.color));
    if (shape.audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%3:sample_rate=%1:duration=%2")
                    .arg(shape.sampleRate)
                    .arg(secs)
                    .arg(shape.tone);
    if (shape.audio && shape.channels != 1)
        args << QStringLiteral("-ac") << QString::number(shape.channels);
    // GIF output keeps ffmpeg's own pixel format; every other video output is forced to yuv420p.
    if (shape.video && !path.endsWith(QLatin1String(".gif")))
        args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    args << shape.extra << QStringLiteral("-shortest");
    if (shape.pipeFormat.isEmpty()) {
        args << path;
        if (runProgram(ffmpegPath(), args) != 0 || !QFileInfo::exists(path))
            return {};
        return path;
    }
    // With pipeFormat set, ffmpeg writes to its standard output ("-"), which QProcess sends into
    // the file.
    args << QStringLiteral("-f") << shape.pipeFormat << QStringLiteral("-");
    QProcess tool;
    tool.setStandardOutputFile(path);
    tool.start(ffmpegPath(), args);
    if (!tool.waitForFinished(kHangGuardMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return path;
}

// The copy holds the first half of the bytes, e.g. 500 of 1000. A source under 2 bytes, or a
// missing one, gives an empty result.
QString halfCopy(const QString &source, const QString &path)
{
    const QByteArray bytes = fileBytes(source);
    if (bytes.size() < 2 || !writeFileBytes(path, bytes.left(bytes.size() / 2)))
        return {};
    return path;
}

// By default the second half is zeroed, e.g. bytes 500 to 999 of 1000. FirstHalfOfData zeroes from
// a marker found by searching for the suffix's bytes up to the middle; for an mp4 with "mdat" at
// 40, bytes 44 to 499 are zeroed. A marker that is absent, or at offset 0, or past the middle
// gives an empty result.
QString zeroedCopy(const QString &source, const QString &path, Zeroed part)
{
    QByteArray bytes = fileBytes(source);
    const qsizetype middle = bytes.size() / 2;
    qsizetype from = middle;
    qsizetype to = bytes.size();
    if (part == Zeroed::FirstHalfOfData) {
        const QString suffix = QFileInfo(source).suffix().toLower();
        if (suffix == QLatin1String("mp4") || suffix == QLatin1String("mov")) {
            from = bytes.indexOf("mdat");
            from = from < 0 ? -1 : from + 4;
        } else if (suffix == QLatin1String("mkv")) {
            from = bytes.indexOf(QByteArray::fromHex("1f43b675"));
        } else if (suffix == QLatin1String("mp3") || suffix == QLatin1String("aac")) {
            from = bytes.indexOf('\xff') + 1; // past the first frame's first byte
        } else {
            from = bytes.indexOf(QByteArray::fromHex("3626b2758e66cf11a6d900aa0062ce6c"));
            from = from < 0 ? -1 : from + 50;
        }
        to = middle;
    }
    if (from <= 0 || from >= to)
        return {};
    bytes.replace(from, to - from, QByteArray(to - from, '\0'));
    if (!writeFileBytes(path, bytes))
        return {};
    return path;
}

// The script leaves its last argument, the output file, in $last and runs ffmpeg with every
// argument, returning ffmpeg's failure status. It then runs ffmpeg again with the given arguments,
// stream-copying into "x.again.mp4" for "x.mp4", moves that over the output and exits 0 even if
// this second pass fails.
bool writeRemappingTool(const QString &path, const QByteArray &arguments)
{
    const QByteArray ffmpeg = '\'' + QFile::encodeName(ffmpegPath()) + '\'';
    return writeFileBytes(path,
                          "#!/bin/sh\nfor last; do :; done\n" + ffmpeg + " \"$@\" || exit $?\n"
                              + "again=\"${last%.*}.again.${last##*.}\"\n" + ffmpeg + " -v error " + arguments
                              + " -c copy -y \"$again\" && mv \"$again\" \"$last\"\nrm -f \"$again\"\nexit 0\n",
                          true);
}

bool writeFirstSecondTool(const QString &path)
{
    // The second pass keeps only the first second of every stream.
    return writeRemappingTool(path, "-i \"$last\" -t 1 -map 0");
}

QStringList hostileFileNames()
{
    // Names with blanks, quotes, printf and shell markers, list and path separators, a leading
    // option, non-ASCII text and an embedded quoted option, to catch any argument or filter string
    // built by text.
    return {
        QStringLiteral("with blanks  two"),
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("50% off %d%06d"),
        QStringLiteral("a:b"),
        QStringLiteral("a,b"),
        QStringLiteral("[1] x"),
        QStringLiteral("a;b"),
        QStringLiteral("$HOME $(id)"),
        QStringLiteral("-y leading"),
        QStringLiteral("中文 视频"),
        QStringLiteral("a\\b"),
        QStringLiteral("x\" -f null \"evil"),
    };
}

QStringList folderEntries(const QString &folder)
{
    // Hidden entries are included, sorted by name, so two listings compare directly.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QMap<QString, QByteArray> treeContents(const QString &folder)
{
    QMap<QString, QByteArray> all;
    // Keys are paths relative to the folder across all subfolders; unreadable files show as
    // "<missing>".
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return all;
}

QString makeCutClip(const QString &dir, const QString &fileName, double seconds, int width, int height)
{
    ClipSpec shape;
    shape.seconds = seconds;
    shape.width = width;
    shape.height = height;
    // Odd sizes use the mpeg4 encoder with keyframes every 5 frames; even sizes use the default
    // encoder with keyframes every 5 frames and no B-frames.
    if (width % 2 || height % 2)
        shape.extra = {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("5")};
    else
        shape.extra = {QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-bf"), QStringLiteral("0")};
    return makeClip(dir, fileName, shape);
}

namespace {
QString get(void *h, MediaInfo_stream_C kind, int index, const wchar_t *param)
{
    const wchar_t *v = MediaInfo_Get(h, kind, index, param, MediaInfo_Info_Text, MediaInfo_Info_Name);
    return v ? QString::fromWCharArray(v) : QString();
}
} // namespace

MediaFacts mediaFacts(const QString &path)
{
    MediaFacts f;
    void *h = MediaInfo_New();
    if (!h)
        return f;
    const std::wstring wpath = path.toStdWString();
    if (MediaInfo_Open(h, wpath.c_str())) {
        // MediaInfo gives milliseconds; 2500 becomes 2.5 seconds.
        f.duration = get(h, MediaInfo_Stream_General, 0, L"Duration").toDouble() / 1000.0;
        f.format = get(h, MediaInfo_Stream_General, 0, L"Format");
        // Stream number -1 asks MediaInfo for the count of streams of that kind.
        f.videoStreams = static_cast<int>(MediaInfo_Count_Get(h, MediaInfo_Stream_Video, -1));
        f.audioStreams = static_cast<int>(MediaInfo_Count_Get(h, MediaInfo_Stream_Audio, -1));
        f.textStreams = static_cast<int>(MediaInfo_Count_Get(h, MediaInfo_Stream_Text, -1));
        if (f.videoStreams > 0) {
            f.width = get(h, MediaInfo_Stream_Video, 0, L"Width").toInt();
            f.height = get(h, MediaInfo_Stream_Video, 0, L"Height").toInt();
        }
        if (f.audioStreams > 0)
            f.sampleRate = get(h, MediaInfo_Stream_Audio, 0, L"SamplingRate").toInt();
        MediaInfo_Close(h);
    }
    MediaInfo_Delete(h);
    return f;
}

// Decodes the first audio stream, downmixed to mono and resampled, as raw signed 16-bit
// little-endian samples. It allows up to two minutes and returns empty bytes on any failure.
QByteArray decodedSound(const QString &path, int rate)
{
    QProcess tool;
    tool.start(ffmpegPath(),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                QStringLiteral("0:a:0"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                QString::number(rate), QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

double decodedSeconds(const QString &path, int rate)
{
    // Two bytes per mono sample: 96000 bytes at 48000 Hz give 1.0 second.
    return static_cast<double>(decodedSound(path, rate).size()) / 2.0 / rate;
}

bool writeFileBytes(const QString &path, const QByteArray &bytes, bool executable)
{
    // The parent folder is created first. Marking the file executable adds only the owner's
    // execute bit.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QString writeFileIn(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    return writeFileBytes(path, bytes) ? path : QString();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A missing file yields "<missing>", not empty bytes, so an absent file never equals an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool mountSmallVolume(const QString &folder, const QByteArray &size)
{
    // A private mount namespace, with "/" made recursively private, keeps the tmpfs of the given
    // size (e.g. "1M") out of every other process's view.
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, ("size=" + size).constData()) == 0;
}

// Counts the timer's 5 ms ticks; the count grows only while an event loop delivers timer events.
LoopTurns::LoopTurns()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { ++m_turns; });
    m_timer.start();
}

} // namespace vtr::test
