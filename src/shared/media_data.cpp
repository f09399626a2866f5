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

// Whether the zero block at `at` lies in a cluster (or where an element must
// begin), walking the elements from the first cluster; a Void element or
// another element (attachments, tags) may hold zeros.
bool zerosInCluster(QIODevice &file, const ContainerLayout &layout, qint64 at)
{
    qint64 pos = layout.data.first().start;
    for (int n = 0; n < kMaxOpenEndedElements; ++n) {
        const Element e = elementAt(file, pos);
        if (e.zero || !e.valid || e.end < 0)
            return true;
        if (at < e.end)
            return e.id == kCluster;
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
    case Container::Other:
        break;
    }
    return {};
}

bool mediaDataZeroed(QIODevice &file, Container container, const ContainerLayout &layout)
{
    if (layout.zeroed)
        return true;
    qint64 total = 0;
    for (const ByteRange &r : layout.data)
        total += std::max<qint64>(0, r.end - r.start);
    if (container == Container::Asf) {
        // Packets end in padding, which may be zeros; their heads never are.
        if (layout.data.isEmpty() || layout.packetSize <= 0)
            return false;
        const ByteRange &r = layout.data.first();
        const qint64 packets = (r.end - r.start) / layout.packetSize;
        for (int i = 0; i < kSampledBlocks && packets > 0; ++i) {
            const qint64 packet = packets * i / kSampledBlocks;
            if (allZero(readAt(file, r.start + packet * layout.packetSize, kAsfPacketHead)))
                return true;
        }
        return false;
    }
    if (total < kBlockBytes)
        return false;
    // Evenly spaced over the data as if its ranges were one, the first and
    // the last block included.
    for (int i = 0; i < kSampledBlocks; ++i) {
        qint64 offset = (total - kBlockBytes) * i / (kSampledBlocks - 1);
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
                && (container != Container::Matroska || zerosInCluster(file, layout, at)))
                return true;
            break;
        }
    }
    return false;
}

} // namespace vtr
