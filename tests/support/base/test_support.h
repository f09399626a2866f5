#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>

namespace vtr::test {

// How long a test waits for what must come (a tool's end, a child's answer,
// a process that starts): a guard against a hang only. A machine ten times
// busier than it has cores still answers far sooner, and a hang is named
// before ctest's own limit for the program (300 s) ends it unnamed.
constexpr int kHangGuardMs = 240000;

// Path of the system's ffmpeg (the same binary the build copies as the media tool).
QString ffmpegPath();
// The build's install-style folder (program, tool copies, template, test clip).
QString appDir();

// Makes a tiny clip with ffmpeg's lavfi sources: a test picture (and a tone
// when audio is true). Returns the path, or an empty text on failure.
struct ClipSpec {
    double seconds = 2.0;
    int width = 64;
    int height = 48;
    bool video = true;
    bool audio = true;
    int rate = 25;
    int sampleRate = 44100;
    QString color;     // a plain picture of this colour ("red") instead of the test picture
    int tone = 440;    // the sine's frequency in Hz
    int channels = 1;  // the sound's channel count (1, 2, 6 ...)
    QStringList extra; // extra output options, e.g. {"-c:v","mpeg4"}
    // Written through a pipe in this format ("matroska"): the tool cannot go
    // back to write the length into the header.
    QString pipeFormat;
};
QString makeClip(const QString &dir, const QString &fileName, const ClipSpec &shape = {});
// A copy of a file's first half, as a download broken off half way leaves
// it: the headers promise the whole length. The copy's path, or an empty
// text on failure.
QString halfCopy(const QString &source, const QString &path);
// A copy of a media file of its full size with part of it zeros, as a
// download client that pre-allocates its file leaves the pieces it never
// got: its second half, or its media data from where it begins (after an
// MP4's 'mdat' head, at a Matroska file's first cluster, after an ASF data
// object's head, at an MP3's or ADTS stream's first frame) to the middle. The copy's path, or an empty text on failure.
enum class Zeroed { SecondHalf, FirstHalfOfData };
QString zeroedCopy(const QString &source, const QString &path, Zeroed part);
// Writes a stand-in for the media tool at path: it runs the real tool, then
// keeps the first second of its output (the last argument), written anew: a
// whole, readable file, only short.
bool writeFirstSecondTool(const QString &path);
// Writes a stand-in for the media tool at path: it runs the real tool, then
// writes its output (the last argument, "$last") anew by a stream copy with
// the given inputs and maps, e.g. "-i \"$last\" -map 0 -map -0:a" leaves its
// sound out. An output of which the maps make nothing stays as it was.
bool writeRemappingTool(const QString &path, const QByteArray &arguments);
// A clip with a key frame every 5 frames and no B-frames, so stream copies
// cut within a frame (an odd frame size is made with MPEG-4 part 2).
QString makeCutClip(const QString &dir, const QString &fileName, double seconds, int width = 64, int height = 48);

// What MediaInfo says of a file, for checking real outputs.
struct MediaFacts {
    double duration = 0; // seconds (general)
    int width = 0;
    int height = 0;
    int videoStreams = 0;
    int audioStreams = 0;
    int textStreams = 0;
    int sampleRate = 0;
    QString format; // general format ("MPEG-4", "Matroska", ...)
};
MediaFacts mediaFacts(const QString &path);
// The sound of a file's first audio stream as the tool decodes it, as 16-bit
// mono samples at `rate` Hz: what a file holds, whatever its headers state.
// Empty when the tool reads no sound from it.
QByteArray decodedSound(const QString &path, int rate = 44100);
// That sound's length in seconds.
double decodedSeconds(const QString &path, int rate = 44100);

// Media-tool processes ("VtrMediaTool*") whose working folder is the given
// one: only a test's own runs, since every test has its own work folder.
QList<qint64> toolProcessesIn(const QString &dir);

// This process's live children (zombies left out); with a name, only those
// running an executable of that file name.
QList<qint64> childProcesses(const QString &exeName = {});

// Runs a program to its end; returns its exit code (-1 when it could not start,
// or was ended at the time limit).
int runProgram(const QString &program, const QStringList &args, int timeoutMs = kHangGuardMs);

// File names (without extension) that have broken command lines, filter
// arguments, list files and picture patterns: blanks, both quotes, "%",
// ":", ",", brackets, ";", "$", a leading "-", Chinese characters, a
// backslash, and a quote that tries to close an argument.
QStringList hostileFileNames();

// Writes bytes into a file (made or replaced, its folder made when missing);
// with executable, the owner may run it.
bool writeFileBytes(const QString &path, const QByteArray &bytes, bool executable = false);
// The same for the file of that name in the folder: its path, or an empty
// text when it could not be written.
QString writeFileIn(const QString &folder, const QString &name, const QByteArray &bytes);
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray fileBytes(const QString &path);

// Runs this test program again with the arguments, as an unprivileged user
// when the tests run as root (root may open and write any file), and returns
// its standard output split at TAB characters. For tests of permission
// failures; the program's main() answers the arguments.
QStringList runThisProgramUnprivileged(const QStringList &args, int timeoutMs = kHangGuardMs);

// A full volume for this process: it enters a mount namespace of its own and
// puts a tmpfs of the given size ("96k") on the folder, which nothing outside
// the process sees. False where this process may not (no root); the caller,
// a child of the test (runThisProgram…), then says so to its parent.
bool mountSmallVolume(const QString &folder, const QByteArray &size);

// The names in a folder (files and folders, hidden ones too), sorted.
QStringList folderEntries(const QString &folder);

// Every file under a folder (hidden ones too), by its path relative to the
// folder, with its content.
QMap<QString, QByteArray> treeContents(const QString &folder);

// Counts the turns of the creating thread's event loop (the ticks of a 5 ms
// timer) from its creation on; the count can be read from any thread, e.g.
// by work that must let that loop turn while it runs.
class LoopTurns {
public:
    LoopTurns();
    int count() const { return m_turns.load(); }

private:
    QTimer m_timer;
    std::atomic_int m_turns = 0;
};

} // namespace vtr::test
