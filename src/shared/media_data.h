#pragma once

#include <QList>
#include <QString>

class QIODevice;

namespace vtr {

// Where a container keeps its media data, and whether the data is there.
// A download cut off, or one whose missing pieces the client pre-allocated
// as zeros, keeps its headers: they state the whole length, and only the
// layout of the file tells. Read from a few boxes, elements or packets at
// known places, never the whole file; a Matroska file written through a pipe
// (its segment states no length) has its elements' heads walked to the
// file's end. An MP3 or an ADTS AAC stream has no headers but its frames'
// own: its frames lie between the tags at its head and at its tail.
enum class Container { Mp4, Matroska, Asf, MpegAudio, Adts, Other };

// The container of MediaInfo's general format ("MPEG-4", "Matroska", "WebM",
// "Windows Media", "MPEG Audio", "ADTS").
Container containerOf(const QString &mediaInfoFormat);

struct ByteRange {
    qint64 start = 0;
    qint64 end = 0; // past the last byte
};

struct ContainerLayout {
    // A box, element or object is stated to reach past the file's end.
    bool cutOff = false;
    // Zero bytes where a box, element or packet must begin.
    bool zeroed = false;
    // A Matroska segment of unknown length (written through a pipe) whose
    // elements were walked to the file's end: complete, cut off or zeroed as
    // the fields above say.
    bool openEnded = false;
    // Such a segment's elements, each whole, end exactly at the file's end.
    bool endsWhole = false;
    // Where the frames lie: an MP4's 'mdat' boxes, a Matroska file from its
    // first cluster on, an ASF file's data packets, an MP3's or an ADTS
    // stream's frames (the file without its tags).
    QList<ByteRange> data;
    qint64 packetSize = 0;      // ASF: the data packets' fixed size
    qint64 segmentStart = 0;    // Matroska: where the segment's elements begin
    ByteRange movie;            // MP4: the 'moov' box's body (its tracks' tables)
    QList<quint64> videoTracks; // Matroska: the numbers of the video tracks
};

// The layout of an open file (random access) of that container.
ContainerLayout readContainerLayout(QIODevice &file, Container container);

// What of the media data is sampled. A file with PCM sound has zeros in its
// data wherever the sound is silent: its picture's frames are sampled.
enum class Sampled { Data, Picture };

// Whether sampled places of the media data hold nothing but zero bytes where
// frames must lie, at evenly spaced places of the data, the first and the
// last included, so a zeroed span longer than a fifteenth of the data is
// always met:
// - an MP4 or a Matroska file: blocks of 4 KiB. Compressed frames never hold
//   thousands of zero bytes in a row; a Matroska Void element does, and is
//   told apart by walking to the block.
// - an ASF file: data packets' heads.
// - an MP3 or an ADTS stream: a frame's head must begin within a frame's
//   greatest length of the place, and the next frame's head where the frame
//   ends (two chained heads: a sync word alone turns up in any data).
// - Sampled::Picture: an MP4's video frames (the first bytes of evenly spaced
//   chunks of its video track); in a Matroska file zero blocks within a
//   block of another track (silence) do not count, zeros where an element's
//   head or a picture's frame must lie do.
// Not for a file with raw pictures (black is zeros).
bool mediaDataZeroed(QIODevice &file, Container container, const ContainerLayout &layout,
                     Sampled sampled = Sampled::Data);

} // namespace vtr
