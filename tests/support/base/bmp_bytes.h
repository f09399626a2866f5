#pragma once

// BMP files and packed bitmaps built byte by byte for the bitmap reader's
// tests, with every header field open to a lie.

#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace vtr::test {

struct BmpShape {
    int width = 5;
    int height = 3; // negative: rows stored top-down
    int bitCount = 24;
    int paletteEntries = 0;             // colour-table entries written
    std::optional<quint32> clrUsed{};   // default: paletteEntries
    std::optional<quint32> sizeImage{}; // default: the rows' real size
    std::optional<quint32> offBits{};   // default: right after the colour table and the gap
    int gapBytes = 0;                   // bytes between the colour table and the rows
    quint32 headerSize = 40;
    quint32 compression = 0;
    quint16 type = 19778;
};

inline void putLe16(QByteArray &b, int pos, quint16 v)
{
    qToLittleEndian(v, b.data() + pos);
}
inline void putLe32(QByteArray &b, int pos, quint32 v)
{
    qToLittleEndian(v, b.data() + pos);
}

inline int bmpStride(const BmpShape &s)
{
    return (s.width * s.bitCount + 31) / 32 * 4;
}

// The pixel rows: byte i of the area holds (i * 7 + 3) & 0xff, a pattern that
// shows any shift or cut.
inline QByteArray bmpRows(const BmpShape &s)
{
    QByteArray rows(bmpStride(s) * qAbs(s.height), '\0');
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = char((i * 7 + 3) & 0xff);
    return rows;
}

// The 40-byte information header (headerSize may claim more; the extra bytes
// are written as zeros).
inline QByteArray bmpInfoHeader(const BmpShape &s, quint32 sizeImage)
{
    QByteArray h(int(qMax<quint32>(40, qMin<quint32>(s.headerSize, 124))), '\0');
    putLe32(h, 0, s.headerSize);
    putLe32(h, 4, quint32(s.width));
    putLe32(h, 8, quint32(s.height));
    putLe16(h, 12, 1);
    putLe16(h, 14, quint16(s.bitCount));
    putLe32(h, 16, s.compression);
    putLe32(h, 20, sizeImage);
    putLe32(h, 24, 2835);
    putLe32(h, 28, 2835);
    putLe32(h, 32, s.clrUsed.value_or(quint32(s.paletteEntries)));
    putLe32(h, 36, 0);
    return h;
}

// A whole BMP file: file header, information header, colour table (grey
// ramp), rows.
inline QByteArray bmpFile(const BmpShape &s)
{
    const QByteArray rows = bmpRows(s);
    const QByteArray info = bmpInfoHeader(s, s.sizeImage.value_or(quint32(rows.size())));
    QByteArray palette(4 * s.paletteEntries, '\0');
    for (int i = 0; i < s.paletteEntries; ++i) {
        const char g = char(i * 255 / qMax(1, s.paletteEntries - 1));
        palette[4 * i] = g;
        palette[4 * i + 1] = g;
        palette[4 * i + 2] = g;
    }
    const quint32 naturalOffset = quint32(14 + info.size() + palette.size() + s.gapBytes);
    QByteArray file(14, '\0');
    putLe16(file, 0, s.type);
    putLe32(file, 2, quint32(naturalOffset + rows.size()));
    putLe32(file, 10, s.offBits.value_or(naturalOffset));
    file += info;
    file += palette;
    file += QByteArray(s.gapBytes, 'g');
    file += rows;
    return file;
}

// A packed bitmap: the 40-byte information header directly followed by the rows.
inline QByteArray packedDib(const BmpShape &s)
{
    const QByteArray rows = bmpRows(s);
    return bmpInfoHeader(s, s.sizeImage.value_or(quint32(rows.size()))) + rows;
}

} // namespace vtr::test
