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
// file's end.
enum class Container { Mp4, Matroska, Asf, Other };

// The container of MediaInfo's general format ("MPEG-4", "Matroska", "WebM",
// "Windows Media").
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
    // first cluster on, an ASF file's data packets.
    QList<ByteRange> data;
    qint64 packetSize = 0;   // ASF: the data packets' fixed size
    qint64 segmentStart = 0; // Matroska: where the segment's elements begin
};

// The layout of an open file (random access) of that container.
ContainerLayout readContainerLayout(QIODevice &file, Container container);

// Whether sampled blocks of the media data hold nothing but zero bytes where
// frames must lie: evenly spaced blocks of the data (an ASF file: packet
// headers), so a zeroed span longer than a fifteenth of the data is always
// met. Compressed frames never hold thousands of zero bytes in a row; a
// Matroska Void element does, and is told apart by walking to the block.
// Not for a file with uncompressed streams (PCM silence is zeros).
bool mediaDataZeroed(QIODevice &file, Container container, const ContainerLayout &layout);

} // namespace vtr
