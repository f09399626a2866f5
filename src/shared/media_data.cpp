#include "shared/media_data.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <limits>
#include <optional>

namespace vtr {

namespace {

// Bounds of the walks: the boxes of an MP4's top level, the elements of a
// Matroska header before its first cluster, the objects of an ASF header. A
// file beyond them is judged by what the walk found.
constexpr int kMaxBoxes = 4096;
constexpr int kMaxHeaderElements = 1024;
constexpr int kMaxAsfObjects = 1024;
// A Matroska file of unknown length is walked element by element: about an
// element per second of media, so this covers days.
constexpr int kMaxOpenEndedElements = 1'000'000;
constexpr int kSampledBlocks = 16;
constexpr qint64 kBlockBytes = 4096;
constexpr qint64 kAsfPacketHead = 16;
// The bytes of a video frame read for its start: a compressed frame's first
// bytes (its length field and unit head, a start code) are never all zeros.
constexpr qint64 kFrameStartBytes = 64;
// An MP4's sample-to-chunk table read whole, up to this size.
constexpr qint64 kMaxChunkTableBytes = 1 << 20;
// Matroska: the Tracks element read for its video tracks, up to this size.
constexpr qint64 kMaxTracksBytes = 1 << 20;
// MP3 and ADTS frames: the greatest frame (an MPEG-2 layer II frame at 160
// kb/s and 8 kHz, a free-format layer III frame at 640 kb/s and 32 kHz; an
// ADTS frame's 13-bit length), and the tags read past at either end.
constexpr qint64 kMpegAudioMaxFrame = 2881;
constexpr qint64 kAdtsMaxFrame = 8191;
constexpr qint64 kFirstFrameRead = 4096;
constexpr int kMaxTags = 8;

// Where the i-th of the sampled places of `span` bytes lies in data of
// `total` bytes: evenly spaced, the first at the data's start and the last
// at its end.
qint64 sampledOffset(int i, qint64 total, qint64 span)
{
    return (total - span) * i / (kSampledBlocks - 1);
}

QByteArray readAt(QIODevice &file, qint64 at, qint64 bytes)
{
    if (at < 0 || !file.seek(at))
        return {};
    return file.read(bytes);
}

quint64 bigEndian(const QByteArray &b, int at, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    return v;
}

quint64 littleEndian(const QByteArray &b, int at, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    return v;
}

bool allZero(const QByteArray &b)
{
    return !b.isEmpty() && std::all_of(b.cbegin(), b.cend(), [](char c) { return c == 0; });
}

// --- MP4 / QuickTime: top-level boxes.

ContainerLayout mp4Layout(QIODevice &file)
{
    ContainerLayout layout;
    const qint64 size = file.size();
    qint64 at = 0;
    bool sawMoov = false, sawMdat = false, sawMoof = false;
    for (int n = 0; n < kMaxBoxes && at < size; ++n) {
        const QByteArray head = readAt(file, at, 16);
        if (head.size() < 8) {
            layout.cutOff = true; // a box header cut off
            break;
        }
        if (allZero(head.left(8))) {
            // Zeros where a box begins: the index or the data is not there.
            // Zeros after a whole file's boxes are padding.
            layout.zeroed = !(sawMoov && sawMdat) || sawMoof;
            break;
        }
        const QByteArray type = head.mid(4, 4);
        quint64 boxSize = bigEndian(head, 0, 4);
        qint64 headSize = 8;
        if (boxSize == 1) {
            if (head.size() < 16) {
                layout.cutOff = true;
                break;
            }
            boxSize = bigEndian(head, 8, 8);
            headSize = 16;
        } else if (boxSize == 0) {
            boxSize = quint64(size - at); // to the end of the file
        }
        if (boxSize < quint64(headSize) || boxSize > quint64(std::numeric_limits<qint64>::max() - at))
            break; // not a box: MediaInfo judges such a file
        const qint64 end = at + qint64(boxSize);
        if (type == "mdat") {
            sawMdat = true;
            layout.data.append({at + headSize, std::min(end, size)});
        }
        if (type == "moov")
            layout.movie = {at + headSize, std::min(end, size)};
        sawMoov = sawMoov || type == "moov";
        sawMoof = sawMoof || type == "moof";
        if (end > size) {
            layout.cutOff = true;
            break;
        }
        at = end;
    }
    return layout;
}

// --- Matroska: EBML elements.

constexpr quint64 kSegment = 0x18538067;
constexpr quint64 kCluster = 0x1F43B675;
constexpr quint64 kTracks = 0x1654AE6B;
constexpr quint64 kTrackEntry = 0xAE;
constexpr quint64 kTrackNumber = 0xD7;
constexpr quint64 kTrackType = 0x83;
constexpr quint64 kVideoTrackType = 1;
constexpr quint64 kSimpleBlock = 0xA3;
constexpr quint64 kBlockGroup = 0xA0;
constexpr quint64 kBlock = 0xA1;

struct Element {
    quint64 id = 0;
    qint64 start = 0;
    qint64 body = 0;
    qint64 end = 0;     // -1: unknown size
    bool zero = false;  // a zero byte where an ID must begin
    bool valid = false; // read whole
};

// A variable-length number: its length from the first byte's leading zeros.
std::optional<std::pair<quint64, int>> ebmlNumber(const QByteArray &b, int at, bool keepMarker)
{
    if (at >= b.size())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(b.at(at));
    if (first == 0)
        return std::nullopt;
    int length = 1;
    while (!(first & (0x80 >> (length - 1))))
        ++length;
    if (at + length > b.size())
        return std::nullopt;
    quint64 value = keepMarker ? first : first & ((0x80u >> (length - 1)) - 1);
    for (int i = 1; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(b.at(at + i));
    return std::make_pair(value, length);
}

Element elementAt(QIODevice &file, qint64 at)
{
    Element e;
    e.start = at;
    const QByteArray head = readAt(file, at, 12);
    if (head.isEmpty())
        return e;
    if (head.at(0) == 0) {
        e.zero = true;
        return e;
    }
    const auto id = ebmlNumber(head, 0, true);
    if (!id || id->second > 4)
        return e;
    const auto size = ebmlNumber(head, id->second, false);
    if (!size)
        return e;
    e.id = id->first;
    e.body = at + id->second + size->second;
    const quint64 unknown = (quint64(1) << (7 * size->second)) - 1;
    if (size->first == unknown)
        e.end = -1;
    else if (size->first > quint64(std::numeric_limits<qint64>::max() - e.body))
        return e;
    else
        e.end = e.body + qint64(size->first);
    e.valid = true;
    return e;
}

// An element's body as an unsigned integer (a track's number or type).
quint64 unsignedBody(QIODevice &file, const Element &e)
{
    const qint64 bytes = e.end - e.body;
    if (bytes < 1 || bytes > 8)
        return 0;
    const QByteArray body = readAt(file, e.body, bytes);
    return body.size() == bytes ? bigEndian(body, 0, int(bytes)) : 0;
}

// The elements within [from, to), each whole, called until `take` says stop.
template <typename Take> void forEachChild(QIODevice &file, qint64 from, qint64 to, Take take)
{
    qint64 at = from;
    for (int n = 0; n < kMaxHeaderElements && at < to; ++n) {
        const Element e = elementAt(file, at);
        if (!e.valid || e.end < 0 || e.end > to || !take(e))
            return;
        at = e.end;
    }
}

// The numbers of the video tracks a Tracks element lists.
QList<quint64> videoTracksOf(QIODevice &file, const Element &tracks)
{
    QList<quint64> video;
    if (tracks.end < 0 || tracks.end - tracks.body > kMaxTracksBytes)
        return video;
    forEachChild(file, tracks.body, tracks.end, [&](const Element &entry) {
        if (entry.id != kTrackEntry)
            return true;
        quint64 number = 0, type = 0;
        forEachChild(file, entry.body, entry.end, [&](const Element &field) {
            if (field.id == kTrackNumber)
                number = unsignedBody(file, field);
            else if (field.id == kTrackType)
                type = unsignedBody(file, field);
            return true;
        });
        if (type == kVideoTrackType && number > 0)
            video += number;
        return true;
    });
    return video;
}

ContainerLayout matroskaLayout(QIODevice &file)
{
    ContainerLayout layout;
    const qint64 size = file.size();
    const Element header = elementAt(file, 0);
    if (!header.valid || header.end < 0)
        return layout;
    const Element segment = elementAt(file, header.end);
    if (segment.zero) {
        layout.zeroed = true;
        return layout;
    }
    if (!segment.valid || segment.id != kSegment)
        return layout;
    layout.segmentStart = segment.body;
    layout.openEnded = segment.end < 0;
    const qint64 segmentEnd = layout.openEnded ? size : segment.end;
    if (segmentEnd > size)
        layout.cutOff = true;
    qint64 at = segment.body;
    const int bound = layout.openEnded ? kMaxOpenEndedElements : kMaxHeaderElements;
    qint64 firstCluster = -1;
    for (int n = 0; n < bound && at < std::min(segmentEnd, size); ++n) {
        const Element e = elementAt(file, at);
        if (e.zero) {
            // Zeros where an element begins; after the clusters of a whole
            // file of known length nothing is read, so this is missing data.
            layout.zeroed = true;
            break;
        }
        if (!e.valid || e.end < 0) {
            // Cut off within an element's head, or an element of unknown
            // size: its end is not known here.
            layout.cutOff = layout.cutOff || (e.start + 12 > size && layout.openEnded);
            break;
        }
        if (e.id == kTracks)
            layout.videoTracks = videoTracksOf(file, e);
        if (e.id == kCluster && firstCluster < 0) {
            firstCluster = e.start;
            if (!layout.openEnded)
                break;
        }
        if (e.end > size) {
            layout.cutOff = true;
            break;
        }
        at = e.end;
        layout.endsWhole = layout.openEnded && at == size;
    }
    if (firstCluster >= 0)
        layout.data.append({firstCluster, std::min(segmentEnd, size)});
    return layout;
}

// The track a SimpleBlock or a BlockGroup's Block belongs to; none for
// another element.
std::optional<quint64> blockTrack(QIODevice &file, const Element &e)
{
    qint64 block = -1;
    if (e.id == kSimpleBlock)
        block = e.body;
    else if (e.id == kBlockGroup)
        forEachChild(file, e.body, e.end, [&](const Element &child) {
            if (child.id == kBlock)
                block = child.body;
            return block < 0;
        });
    if (block < 0)
        return std::nullopt;
    const auto track = ebmlNumber(readAt(file, block, 8), 0, false);
    if (!track)
        return std::nullopt;
    return track->first;
}

// Whether the zeros [at, at + bytes) within a cluster lie where a frame of
// the picture or an element's head must be; zeros within blocks of the other
// tracks are their silence.
bool zerosWherePictureLies(QIODevice &file, const ContainerLayout &layout, const Element &cluster, qint64 at,
                           qint64 bytes)
{
    if (at + bytes > cluster.end)
        return true; // over the next element's head
    qint64 pos = cluster.body;
    for (int n = 0; n < kMaxOpenEndedElements && pos < at + bytes; ++n) {
        const Element e = elementAt(file, pos);
        if (e.zero || !e.valid || e.end < 0 || e.end > cluster.end)
            return true;
        if (at < e.end) {
            const std::optional<quint64> track = blockTrack(file, e);
            if (!track || layout.videoTracks.contains(*track))
                return true;
        }
        pos = e.end;
    }
    return false;
}

// Whether the zero block at `at` lies in a cluster (or where an element must
// begin), walking the elements from the first cluster; a Void element or
// another element (attachments, tags) may hold zeros, and so may a block of
// PCM sound where the picture is sampled. The places are met in order: the
// walk goes on from `from`, where the element holding the last one began.
bool zerosInCluster(QIODevice &file, const ContainerLayout &layout, qint64 at, Sampled sampled, qint64 *from)
{
    qint64 &pos = *from;
    for (int n = 0; n < kMaxOpenEndedElements; ++n) {
        const Element e = elementAt(file, pos);
        if (e.zero || !e.valid || e.end < 0)
            return true;
        if (at < e.end) {
            if (e.id != kCluster)
                return false;
            return sampled == Sampled::Data || zerosWherePictureLies(file, layout, e, at, kBlockBytes);
        }
        pos = e.end;
    }
    return true;
}

// --- ASF: the header object's objects, then the data object.

const QByteArray kAsfHeader = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
const QByteArray kAsfFileProperties = QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365");
const QByteArray kAsfData = QByteArray::fromHex("3626b2758e66cf11a6d900aa0062ce6c");

ContainerLayout asfLayout(QIODevice &file)
{
    ContainerLayout layout;
    const qint64 size = file.size();
    const QByteArray head = readAt(file, 0, 30);
    if (head.size() < 30 || !head.startsWith(kAsfHeader))
        return layout;
    const quint64 headerSize = littleEndian(head, 16, 8);
    const quint64 objects = littleEndian(head, 24, 4);
    if (headerSize < 30 || headerSize > quint64(size)) {
        layout.cutOff = headerSize > quint64(size);
        return layout;
    }
    quint64 statedFileSize = 0;
    bool broadcast = true;
    qint64 at = 30;
    for (quint64 n = 0; n < std::min<quint64>(objects, kMaxAsfObjects) && at + 24 <= qint64(headerSize); ++n) {
        const QByteArray object = readAt(file, at, 104);
        if (object.size() < 24)
            break;
        const quint64 objectSize = littleEndian(object, 16, 8);
        if (object.startsWith(kAsfFileProperties) && object.size() >= 104) {
            statedFileSize = littleEndian(object, 40, 8);
            broadcast = littleEndian(object, 88, 4) & 1;
            const quint64 minPacket = littleEndian(object, 92, 4);
            const quint64 maxPacket = littleEndian(object, 96, 4);
            if (minPacket == maxPacket && minPacket >= kAsfPacketHead)
                layout.packetSize = qint64(minPacket);
        }
        if (objectSize < 24 || objectSize > headerSize)
            break;
        at += qint64(objectSize);
    }
    // A file written through a pipe is "broadcast": it states no size.
    if (!broadcast && statedFileSize > quint64(size))
        layout.cutOff = true;
    const QByteArray data = readAt(file, qint64(headerSize), 50);
    if (data.size() < 50) {
        layout.cutOff = true;
        return layout;
    }
    if (!data.startsWith(kAsfData))
        return layout;
    const quint64 dataSize = littleEndian(data, 16, 8);
    qint64 dataEnd = size;
    if (!broadcast && dataSize >= 50) {
        if (dataSize > quint64(size) - headerSize)
            layout.cutOff = true;
        else
            dataEnd = qint64(headerSize + dataSize);
    }
    if (layout.packetSize > 0)
        layout.data.append({qint64(headerSize) + 50, dataEnd});
    return layout;
}

// --- MP4: a video track's chunks.

struct Box {
    QByteArray type;
    qint64 body = 0;
    qint64 end = 0;
};

// The first box of that type among the boxes of [from, to).
std::optional<Box> childBox(QIODevice &file, qint64 from, qint64 to, const QByteArray &type, int skip = 0)
{
    qint64 at = from;
    for (int n = 0; n < kMaxBoxes && at + 8 <= to; ++n) {
        const QByteArray head = readAt(file, at, 16);
        if (head.size() < 8)
            return std::nullopt;
        quint64 size = bigEndian(head, 0, 4);
        qint64 headSize = 8;
        if (size == 1 && head.size() == 16) {
            size = bigEndian(head, 8, 8);
            headSize = 16;
        } else if (size == 0) {
            size = quint64(to - at);
        }
        if (size < quint64(headSize) || size > quint64(to - at))
            return std::nullopt;
        if (head.mid(4, 4) == type && skip-- == 0)
            return Box{type, at + headSize, at + qint64(size)};
        at += qint64(size);
    }
    return std::nullopt;
}

std::optional<Box> childBox(QIODevice &file, const Box &parent, const QByteArray &type)
{
    return childBox(file, parent.body, parent.end, type);
}

// The sample table ('stbl') of the movie's first video track.
std::optional<Box> videoSampleTable(QIODevice &file, const ByteRange &movie)
{
    for (int i = 0; i < kMaxBoxes; ++i) {
        const std::optional<Box> track = childBox(file, movie.start, movie.end, "trak", i);
        if (!track)
            return std::nullopt;
        const std::optional<Box> media = childBox(file, *track, "mdia");
        const std::optional<Box> handler = media ? childBox(file, *media, "hdlr") : std::nullopt;
        if (!handler || readAt(file, handler->body + 8, 4) != "vide")
            continue;
        const std::optional<Box> info = childBox(file, *media, "minf");
        return info ? childBox(file, *info, "stbl") : std::nullopt;
    }
    return std::nullopt;
}

// The number of a chunk's first sample (from 0) by the sample-to-chunk
// table's entries: first chunk (from 1), samples per chunk, description.
quint64 firstSampleOf(const QByteArray &entries, quint64 chunk)
{
    const qsizetype count = entries.size() / 12;
    quint64 samples = 0;
    for (qsizetype j = 0; j < count; ++j) {
        const quint64 first = bigEndian(entries, int(j * 12), 4) - 1;
        const quint64 perChunk = bigEndian(entries, int(j * 12 + 4), 4);
        const quint64 next = j + 1 < count ? bigEndian(entries, int(j * 12 + 12), 4) - 1 : chunk + 1;
        if (chunk < next || next <= first)
            return samples + (chunk - std::min(chunk, first)) * perChunk;
        samples += (next - first) * perChunk;
    }
    return samples;
}

// Whether the first bytes of evenly spaced chunks of the video track are
// zeros (or past the file's end).
bool videoChunksZeroed(QIODevice &file, const ContainerLayout &layout)
{
    if (layout.movie.end <= layout.movie.start)
        return false;
    const std::optional<Box> table = videoSampleTable(file, layout.movie);
    if (!table)
        return false;
    std::optional<Box> offsets = childBox(file, *table, "stco");
    const int offsetBytes = offsets ? 4 : 8;
    if (!offsets)
        offsets = childBox(file, *table, "co64");
    const std::optional<Box> toChunk = childBox(file, *table, "stsc");
    const std::optional<Box> sizes = childBox(file, *table, "stsz");
    if (!offsets || !toChunk || !sizes || offsets->end - offsets->body < 8 || toChunk->end - toChunk->body < 8)
        return false;
    const QByteArray offsetsHead = readAt(file, offsets->body, 8);
    const QByteArray sizesHead = readAt(file, sizes->body, 12);
    const QByteArray toChunkHead = readAt(file, toChunk->body, 8);
    if (offsetsHead.size() < 8 || sizesHead.size() < 12 || toChunkHead.size() < 8)
        return false;
    const qint64 chunks = qint64(
        std::min<quint64>(bigEndian(offsetsHead, 4, 4), quint64(offsets->end - offsets->body - 8) / offsetBytes));
    const qint64 entryBytes = qint64(bigEndian(toChunkHead, 4, 4)) * 12;
    if (chunks < 1 || entryBytes > kMaxChunkTableBytes || entryBytes > toChunk->end - toChunk->body - 8)
        return false;
    const QByteArray entries = readAt(file, toChunk->body + 8, entryBytes);
    const quint64 sameSize = bigEndian(sizesHead, 4, 4);
    const quint64 samples = bigEndian(sizesHead, 8, 4);
    for (int i = 0; i < kSampledBlocks; ++i) {
        const qint64 chunk = sampledOffset(i, chunks, 1);
        const QByteArray offset = readAt(file, offsets->body + 8 + chunk * offsetBytes, offsetBytes);
        const quint64 sample = firstSampleOf(entries, quint64(chunk));
        if (offset.size() < offsetBytes || sample >= samples)
            return false;
        quint64 frameBytes = sameSize;
        if (frameBytes == 0) {
            const QByteArray size = readAt(file, sizes->body + 12 + qint64(sample) * 4, 4);
            if (size.size() < 4)
                return false;
            frameBytes = bigEndian(size, 0, 4);
        }
        const qint64 bytes = qint64(std::min<quint64>(frameBytes, kFrameStartBytes));
        if (bytes == 0)
            continue;
        const QByteArray start = readAt(file, qint64(bigEndian(offset, 0, offsetBytes)), bytes);
        if (start.size() < bytes || allZero(start))
            return true;
    }
    return false;
}

// --- MP3 and ADTS: frames between tags.

// An ID3v2 tag's length from its 10-byte head (or footer, "3DI"); 0 when
// the bytes are none.
qint64 id3v2Length(const QByteArray &head, const char *mark)
{
    if (head.size() < 10 || !head.startsWith(mark) || uchar(head.at(3)) > 4 || uchar(head.at(4)) == 0xFF)
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i) {
        const auto byte = uchar(head.at(i));
        if (byte & 0x80)
            return 0;
        size = (size << 7) | byte;
    }
    return 10 + size + ((uchar(head.at(5)) & 0x10) ? 10 : 0);
}

// The length of a tag that ends at `end`: ID3v1, APEv2, Lyrics3 v2, an ID3v2
// tag with its footer; 0 when none does.
qint64 tailTagLength(QIODevice &file, qint64 end)
{
    if (end >= 128 && readAt(file, end - 128, 3) == "TAG")
        return 128;
    if (end >= 32) {
        const QByteArray ape = readAt(file, end - 32, 32);
        if (ape.size() == 32 && ape.startsWith("APETAGEX")) {
            const qint64 flags = qint64(littleEndian(ape, 20, 4));
            return qint64(littleEndian(ape, 12, 4)) + ((flags & 0x80000000) ? 32 : 0);
        }
    }
    if (end >= 15) {
        const QByteArray lyrics = readAt(file, end - 15, 15);
        bool ok = false;
        const qint64 size = lyrics.left(6).toLongLong(&ok);
        if (lyrics.endsWith("LYRICS200") && ok && size >= 0)
            return size + 15;
    }
    if (end >= 10) {
        if (const qint64 tag = id3v2Length(readAt(file, end - 10, 10), "3DI"); tag > 0)
            return tag + 10;
    }
    return 0;
}

ContainerLayout frameStreamLayout(QIODevice &file)
{
    ContainerLayout layout;
    const qint64 size = file.size();
    qint64 start = 0;
    for (int n = 0; n < kMaxTags && start < size; ++n) {
        const qint64 tag = id3v2Length(readAt(file, start, 10), "ID3");
        if (tag <= 0)
            break;
        start += tag;
    }
    qint64 end = size;
    for (int n = 0; n < kMaxTags && end > start; ++n) {
        const qint64 tag = tailTagLength(file, end);
        if (tag <= 0 || tag > end - start)
            break;
        end -= tag;
    }
    if (start > size)
        layout.cutOff = true;
    else if (start < end)
        layout.data.append({start, end});
    return layout;
}

// A frame's head: its length (0 for an MP3 frame of free format, whose
// length no head states) and the fields every frame of the stream shares.
struct FrameHead {
    qint64 length = 0;
    quint32 shared = 0;
};

std::optional<FrameHead> mpegAudioHead(const uchar *b)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (b[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (b[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    const int rateIndex = b[2] >> 4;
    const int sampleIndex = (b[2] >> 2) & 3;
    if (version == 1 || layer == 0 || rateIndex == 15 || sampleIndex == 3 || (b[3] & 3) == 2)
        return std::nullopt;
    static constexpr int kRates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 layers II, III
    };
    static constexpr int kSampleRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const qint64 bitRate = qint64(kRates[table][rateIndex]) * 1000;
    const qint64 sampleRate = kSampleRates[sampleIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const qint64 padding = (b[2] >> 1) & 1;
    FrameHead head;
    head.shared = (quint32(b[1] & 0x1E) << 8) | quint32(sampleIndex) << 1 | (rateIndex == 0 ? 1 : 0);
    if (rateIndex == 0)
        head.length = 0;
    else if (layer == 3)
        head.length = (12 * bitRate / sampleRate + padding) * 4;
    else
        head.length = (layer == 1 && !mpeg1 ? 72 : 144) * bitRate / sampleRate + padding;
    return head;
}

std::optional<FrameHead> adtsHead(const uchar *b)
{
    if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0 || ((b[2] >> 2) & 0xF) > 12)
        return std::nullopt;
    FrameHead head;
    head.length = ((qint64(b[3]) & 3) << 11) | (qint64(b[4]) << 3) | (b[5] >> 5);
    if (head.length < ((b[1] & 1) ? 7 : 9))
        return std::nullopt;
    head.shared = (quint32(b[1] & 0x08) << 16) | (quint32(b[2] & 0xFD) << 8) | (b[3] >> 6);
    return head;
}

// Whether a window of the stream, read from `at`, holds a frame's head
// within a frame's greatest length of its start, chained to the next
// frame's head (or to the data's end): a sync word alone turns up anywhere.
// A tag within the stream (files joined as they were) is passed over.
enum class Frames { Found, NotFound, TagAt };
Frames framesIn(const QByteArray &window, qint64 at, qint64 dataEnd, Container container, qint64 *tagEnd)
{
    const bool adts = container == Container::Adts;
    const qint64 headBytes = adts ? 7 : 4;
    const qint64 maxFrame = adts ? kAdtsMaxFrame : kMpegAudioMaxFrame;
    const auto *b = reinterpret_cast<const uchar *>(window.constData());
    const qint64 size = window.size();
    const auto headAt = [&](qint64 p) { return adts ? adtsHead(b + p) : mpegAudioHead(b + p); };
    for (qint64 p = 0; p < maxFrame && p + headBytes <= size; ++p) {
        if (b[p] == 'I' && p + 10 <= size) {
            if (const qint64 tag = id3v2Length(window.mid(p, 10), "ID3"); tag > 0) {
                *tagEnd = at + p + tag;
                return Frames::TagAt;
            }
        }
        const std::optional<FrameHead> head = headAt(p);
        if (!head)
            continue;
        if (head->length == 0) {
            // Free format: the next head of the same kind within a frame.
            for (qint64 q = p + headBytes; q <= p + maxFrame && q + headBytes <= size; ++q) {
                const std::optional<FrameHead> next = headAt(q);
                if (next && next->shared == head->shared)
                    return Frames::Found;
            }
            continue;
        }
        const qint64 next = p + head->length;
        if (at + next == dataEnd)
            return Frames::Found;
        if (next + headBytes <= size) {
            const std::optional<FrameHead> following = headAt(next);
            if (following && following->shared == head->shared)
                return Frames::Found;
        }
    }
    return Frames::NotFound;
}

// Whether frames are missing at a sampled place of an MP3 or ADTS stream.
bool framesMissingAt(QIODevice &file, Container container, const ByteRange &data, qint64 at, qint64 window)
{
    for (int n = 0; n < kMaxTags && at < data.end; ++n) {
        // A few KiB hold two frames of nearly every stream; a frame's
        // greatest length twice over holds them always.
        qint64 tagEnd = 0;
        Frames found =
            framesIn(readAt(file, at, std::min(kFirstFrameRead, data.end - at)), at, data.end, container, &tagEnd);
        if (found == Frames::NotFound)
            found = framesIn(readAt(file, at, std::min(window, data.end - at)), at, data.end, container, &tagEnd);
        if (found != Frames::TagAt)
            return found == Frames::NotFound;
        at = tagEnd;
    }
    return false;
}

bool framesMissing(QIODevice &file, Container container, const ContainerLayout &layout)
{
    if (layout.data.isEmpty())
        return false;
    const ByteRange &data = layout.data.first();
    const qint64 window = 2 * (container == Container::Adts ? kAdtsMaxFrame : kMpegAudioMaxFrame) + 16;
    const qint64 total = data.end - data.start;
    if (total < window)
        return false;
    for (int i = 0; i < kSampledBlocks; ++i) {
        if (framesMissingAt(file, container, data, data.start + sampledOffset(i, total, window), window))
            return true;
    }
    return false;
}

} // namespace

Container containerOf(const QString &mediaInfoFormat)
{
    const QString format = mediaInfoFormat.trimmed();
    if (format == QLatin1String("MPEG-4") || format == QLatin1String("QuickTime"))
        return Container::Mp4;
    if (format == QLatin1String("Matroska") || format == QLatin1String("WebM"))
        return Container::Matroska;
    if (format == QLatin1String("Windows Media"))
        return Container::Asf;
    if (format == QLatin1String("MPEG Audio"))
        return Container::MpegAudio;
    if (format == QLatin1String("ADTS"))
        return Container::Adts;
    return Container::Other;
}

ContainerLayout readContainerLayout(QIODevice &file, Container container)
{
    switch (container) {
    case Container::Mp4:
        return mp4Layout(file);
    case Container::Matroska:
        return matroskaLayout(file);
    case Container::Asf:
        return asfLayout(file);
    case Container::MpegAudio:
    case Container::Adts:
        return frameStreamLayout(file);
    case Container::Other:
        break;
    }
    return {};
}

bool mediaDataZeroed(QIODevice &file, Container container, const ContainerLayout &layout, Sampled sampled)
{
    if (layout.zeroed)
        return true;
    switch (container) {
    case Container::Asf: {
        // Packets end in padding, which may be zeros; their heads never are.
        if (layout.data.isEmpty() || layout.packetSize <= 0)
            return false;
        const ByteRange &r = layout.data.first();
        const qint64 packets = (r.end - r.start) / layout.packetSize;
        for (int i = 0; i < kSampledBlocks && packets > 0; ++i) {
            const qint64 packet = sampledOffset(i, packets, 1);
            if (allZero(readAt(file, r.start + packet * layout.packetSize, kAsfPacketHead)))
                return true;
        }
        return false;
    }
    case Container::MpegAudio:
    case Container::Adts:
        return framesMissing(file, container, layout);
    case Container::Mp4:
        if (sampled == Sampled::Picture)
            return videoChunksZeroed(file, layout);
        break;
    case Container::Matroska:
        break;
    case Container::Other:
        return false;
    }
    qint64 total = 0;
    for (const ByteRange &r : layout.data)
        total += std::max<qint64>(0, r.end - r.start);
    if (total < kBlockBytes)
        return false;
    // Evenly spaced over the data as if its ranges were one.
    qint64 walkedTo = layout.data.first().start;
    for (int i = 0; i < kSampledBlocks; ++i) {
        qint64 offset = sampledOffset(i, total, kBlockBytes);
        for (const ByteRange &r : layout.data) {
            const qint64 length = std::max<qint64>(0, r.end - r.start);
            if (offset >= length) {
                offset -= length;
                continue;
            }
            if (length < kBlockBytes)
                break;
            const qint64 at = r.start + std::min(offset, length - kBlockBytes);
            const QByteArray block = readAt(file, at, kBlockBytes);
            if (block.size() == kBlockBytes && allZero(block)
                && (container != Container::Matroska || zerosInCluster(file, layout, at, sampled, &walkedTo)))
                return true;
            break;
        }
    }
    return false;
}

} // namespace vtr
