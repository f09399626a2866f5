#include "shared/flac_frames.h"

#include <QByteArray>

#include <algorithm>

namespace vtr {

namespace {

// "fLaC", the STREAMINFO block's head and its 34 bytes.
constexpr qsizetype kHeadBytes = 4 + 4 + 34;
// The tail searched for the last frame: far more than a frame of the largest
// block of 8 channels of 24-bit samples the usual encoders write.
constexpr qint64 kTailBytes = 256 * 1024;

quint8 crc8(const uchar *p, qsizetype n)
{
    quint8 crc = 0;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<quint8>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

quint16 crc16(const uchar *p, qsizetype n)
{
    quint16 crc = 0;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= static_cast<quint16>(p[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<quint16>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// The frame or sample number of a frame header, coded as UTF-8 codes its
// characters (up to 7 bytes); the bytes it takes, 0 when it is no such code.
int codedNumber(const uchar *p, qsizetype n, quint64 &value)
{
    if (n < 1)
        return 0;
    const uchar first = p[0];
    int length = 1;
    if (!(first & 0x80)) {
        value = first;
        return 1;
    }
    // The leading ones count the bytes; 0xFE starts the 7-byte form.
    while (length < 8 && (first & (0x80 >> length)))
        ++length;
    if (length < 2 || length > 7 || n < length)
        return 0;
    value = length == 7 ? 0 : first & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    return length;
}

struct Frame {
    quint64 firstSample = 0;
    quint64 samples = 0;
};

// The frame whose header starts at p, n bytes to the end of the file: its
// header checked by its CRC-8, the frame to the end by its CRC-16.
// fixedBlock: the block size of a stream of fixed blocks (0: not fixed).
std::optional<Frame> lastFrameAt(const uchar *p, qsizetype n, quint64 fixedBlock)
{
    if (n < 8 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8)
        return std::nullopt;
    const bool variable = p[1] & 1;
    const int blockCode = p[2] >> 4;
    const int rateCode = p[2] & 0x0F;
    if (blockCode == 0 || rateCode == 15 || (p[3] >> 4) > 10 || (p[3] & 1))
        return std::nullopt;
    quint64 number = 0;
    const int numberBytes = codedNumber(p + 4, n - 4, number);
    if (numberBytes == 0)
        return std::nullopt;
    qsizetype at = 4 + numberBytes;
    quint64 samples = 0;
    if (blockCode == 1)
        samples = 192;
    else if (blockCode <= 5)
        samples = 576u << (blockCode - 2);
    else if (blockCode >= 8)
        samples = 256u << (blockCode - 8);
    else if (blockCode == 6 && at < n)
        samples = p[at++] + 1u;
    else if (blockCode == 7 && at + 1 < n) {
        samples = ((quint64(p[at]) << 8) | p[at + 1]) + 1;
        at += 2;
    }
    at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (samples == 0 || at + 3 > n || crc8(p, at) != p[at])
        return std::nullopt;
    if (crc16(p, n - 2) != ((quint16(p[n - 2]) << 8) | p[n - 1]))
        return std::nullopt;
    if (!variable && fixedBlock == 0)
        return std::nullopt;
    return Frame{variable ? number : number * fixedBlock, samples};
}

} // namespace

std::optional<FlacLengths> readFlacLengths(QIODevice &file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(kHeadBytes);
    // STREAMINFO comes first, as the format asks.
    if (head.size() < kHeadBytes || !head.startsWith("fLaC") || (head.at(4) & 0x7F) != 0)
        return std::nullopt;
    const auto *info = reinterpret_cast<const uchar *>(head.constData()) + 8;
    const quint64 minBlock = (quint64(info[0]) << 8) | info[1];
    const quint64 maxBlock = (quint64(info[2]) << 8) | info[3];
    const quint64 stated = (quint64(info[13] & 0x0F) << 32) | (quint64(info[14]) << 24) | (quint64(info[15]) << 16)
                           | (quint64(info[16]) << 8) | info[17];
    if (stated == 0)
        return std::nullopt;
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(kHeadBytes, size - kTailBytes);
    if (size <= tailStart || !file.seek(tailStart))
        return std::nullopt;
    const QByteArray tail = file.read(size - tailStart);
    const auto *bytes = reinterpret_cast<const uchar *>(tail.constData());
    for (qsizetype i = tail.size() - 8; i >= 0; --i) {
        if (bytes[i] != 0xFF)
            continue;
        if (const std::optional<Frame> frame =
                lastFrameAt(bytes + i, tail.size() - i, minBlock == maxBlock ? maxBlock : 0))
            return FlacLengths{stated, frame->firstSample + frame->samples};
    }
    return std::nullopt;
}

} // namespace vtr
