#pragma once

#include <QString>

#include <optional>

namespace vtr {

// Duration in seconds; 0 when missing or unknown. Read as the file details
// show the length (h:mm:ss, whole seconds) from MediaInfo's duration, else from
// the complete report.
double GetMediaDuration(const QString &path);

struct VideoSize {
    QString width; // whole-number text, "0" when the field held no number
    QString height;
    int bitrate = 0; // kb/s
    bool operator==(const VideoSize &) const = default;
};

// Video picture size and bit rate from MediaInfo's report. No value when the
// probe fails (no video, no readable report): callers keep what they had. The
// bit rate is the video section's; where it shows none (a Matroska states no
// rate per stream) the file's overall rate, else its size over its length;
// 0 when none of them is known.
std::optional<VideoSize> GetVideoSizeAndBitrate(const QString &path);
// That video bit rate in kb/s; no value when the size probe fails or no rate
// is known.
std::optional<int> GetVideoBitrate(const QString &path);

// Sample rate in Hz of the first audio stream; 0 when unknown (no file, no
// audio, no rate in the report).
int GetAudioSampleRate(const QString &path);

// True when the probe finds a video or an audio stream in the file.
bool IsMediaFile(const QString &path);

// What a stream copy must find equal in every part it joins: the first video
// and audio stream's format, picture size, frame rate, sample rate and
// channels, as MediaInfo writes them. Empty texts for a stream the file has not.
struct StreamParameters {
    QString videoFormat;
    QString width;
    QString height;
    QString frameRate;
    QString audioFormat;
    QString sampleRate;
    QString channels;
    bool operator==(const StreamParameters &) const = default;
};
StreamParameters GetStreamParameters(const QString &path);

// What a job asks of a source before it starts, from one opening of the file.
// Every probe below calls a file cut off ("truncated") when MediaInfo flags
// it, or when its streams state more bytes than the file holds (a half MP3
// shows its whole length and no flag; its header's byte count tells), or a
// FLAC file's header more samples than its frames hold (a copied piece). The
// source's facts also call it cut off when sampled blocks of its media data
// are zeros (pieces of a download never filled in: the file has its full
// size, and its headers are whole).
struct SourceFacts {
    bool media = false;       // a video or an audio stream, as IsMediaFile
    bool picture = false;     // no such stream, but a picture (a PNG, a JPEG)
    bool truncated = false;   // ends before its headers say, streams found or not
    double seconds = 0;       // to the millisecond; 0 when unknown
    StreamParameters streams; // as GetStreamParameters gives them
    int videoStreams = 0;     // what an output that keeps the file's streams must hold
    int audioStreams = 0;
};
SourceFacts GetSourceFacts(const QString &path);

// Number of subtitle (text) streams. No value when the file is no media file
// the probe can read (no video or audio stream either).
std::optional<int> GetSubtitleStreamCount(const QString &path);

// What adding a file to the media list needs, from one opening of the file:
// the same values as GetMediaDuration and GetVideoSizeAndBitrate give. A
// media file whose headers state no length (a raw AAC stream) is read to its
// end for the length its frames tell: a second opening, for such files only.
struct DurationAndSize {
    double duration = 0;      // whole seconds, as GetMediaDuration gives
    double exactDuration = 0; // seconds to the millisecond MediaInfo gives (4.6, 0.52); the jobs cut by it
    std::optional<VideoSize> size;
    // The file ends before its own headers say it does (a partial download),
    // even when the probe finds no stream in what is there.
    bool truncated = false;
    bool operator==(const DurationAndSize &) const = default;
};
DurationAndSize GetDurationAndVideoSize(const QString &path);

// Stream facts a job needs to make pieces that join cleanly: counts of video
// and audio streams, the first video stream's frame rate (0 when variable or
// unknown), the first audio stream's channels and sample rate (0 when
// unknown) and the exact duration in seconds (0 when unknown).
struct MediaShape {
    int videoStreams = 0;
    int audioStreams = 0;
    double frameRate = 0;
    int channels = 0;
    int sampleRate = 0;
    double seconds = 0;
    double audioSeconds = 0; // the first audio stream's own length; 0 when unknown
    double videoSeconds = 0; // the first video stream's own length; 0 when unknown
    // The file ends before its own headers say it does (a cut-off write).
    bool truncated = false;
    // The first video stream's picture as stored ("AVC", 1920, 1080, 8,
    // "4:2:0"); empty or 0 where the headers do not tell.
    QString videoFormat;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    QString chromaSubsampling;
};
// No value when the file is missing or no media file the probe can read.
std::optional<MediaShape> GetMediaShape(const QString &path);

// The same from the container's headers and index alone, with none of the
// report's texts, for about a third of the CPU time: the stream counts, the
// length and whether the file is cut off are what the headers say (a fresh
// output is judged by them, once per output). A file whose headers state no
// length (a raw AAC stream) has none here.
std::optional<MediaShape> GetMediaShapeQuickly(const QString &path);
// The same from every byte of the file: the length of a file whose headers
// state none, from its frames. Reads the whole file.
std::optional<MediaShape> GetMediaShapeReadingItAll(const QString &path);

// GetMediaShape and GetVideoSizeAndBitrate from one opening of the file; the
// lengths of a file whose headers state none from its frames, as
// GetDurationAndVideoSize reads them.
struct ShapeAndSize {
    std::optional<MediaShape> shape;
    std::optional<VideoSize> size;
    bool truncated = false; // as MediaShape's, also for a file without streams
};
ShapeAndSize GetMediaShapeAndSize(const QString &path);

// Called with the path of every file the probe opens, on the thread that
// opens it, just before it reads the file; none when null. For tests and
// measurements: it tells which thread reads a file and can stand in for a
// slow disk. Set it while no probe runs.
using MediaOpenObserver = void (*)(const QString &path);
void setMediaOpenObserver(MediaOpenObserver observer);

} // namespace vtr
