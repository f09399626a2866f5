#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vtr {

// One device-independent bitmap held in memory in the BMP file layout: the
// file header, the information block (the 40-byte information header and
// whatever follows it up to the pixel bits, i.e. the colour table or masks)
// and the pixel bits.
//
// Every size and offset a header names is checked against the real length of
// the file or buffer before it is used, so a lying header is refused instead
// of reading outside the data or asking for a huge buffer. For uncompressed
// bitmaps the pixel bits are at least as long as the rows the width, height
// and bit count describe, so a drawing call given pointerToBits() never reads
// past them. A load parses into locals and replaces the object's parts only
// when it succeeds; a failed load leaves the object as it was.
class RecDIB {
public:
    // What a failed file load has to tell the user; the window shows it in a
    // "消息" box with the matching icon.
    struct Message {
        enum class Icon { None, Error, Information };
        Icon icon = Icon::None;
        QString text;
    };

    static constexpr quint16 kBitmapSignature = 19778; // "BM"
    static constexpr int kFileHeaderSize = 14;
    static constexpr int kInfoHeaderSize = 40;

    // Loads a BMP file. False, with lastMessage() set, when it cannot be read:
    // "文件不存在：" (missing), "文件正在使用中：" (no permission), the system's
    // description (any other open failure) or "文件格式不支持：" (not a BMP, or
    // one whose headers do not fit the file).
    bool createFromFile(const QString &filename);
    // The same for the bytes of a BMP file already in memory; `filename` only
    // names the file in the message.
    bool createFromFileBytes(QByteArrayView bytes, const QString &filename);

    // Copies a packed bitmap: a 40-byte information header directly followed
    // by the pixel bits. Bitmaps with fewer than 16 bits per pixel (they carry
    // a colour table), without an image size, with a larger header or with
    // colour masks are refused, as is one whose image size runs past `length`.
    // Shows nothing; lastMessage() is left alone.
    bool createFromPackedDIBPointer(const void *pDIB, qsizetype length);

    const Message &lastMessage() const { return m_message; }

    quint16 bitCount() const { return m_info.bitCount; }
    qint32 height() const { return m_info.height; }
    qint32 width() const { return m_info.width; }
    quint32 compression() const { return m_info.compression; }
    quint32 sizeInfoHeader() const { return m_info.size; }
    // After a file load of a bitmap without an image size, the file's length.
    quint32 sizeImage() const { return m_info.sizeImage; }
    quint16 planes() const { return m_info.planes; }
    quint32 clrImportant() const { return m_info.clrImportant; }
    quint32 clrUsed() const { return m_info.clrUsed; }
    qint32 xPPM() const { return m_info.xPelsPerMeter; }
    qint32 yPPM() const { return m_info.yPelsPerMeter; }
    quint16 fileType() const { return m_file.type; }
    quint32 sizeFileHeader() const { return m_file.size; }
    quint32 bitOffset() const { return m_file.offBits; }
    // Null while the object is empty.
    const uchar *pointerToBits() const;
    const uchar *pointerToBitmapInfo() const;
    qsizetype sizeBitmapInfo() const { return m_bitmapInfo.size(); }
    qsizetype sizeBits() const { return m_bits.size(); }

    struct FileHeader {
        quint16 type = 0;
        quint32 size = 0;
        quint16 reserved1 = 0;
        quint16 reserved2 = 0;
        quint32 offBits = 0;
    };
    struct InfoHeader {
        quint32 size = 0;
        qint32 width = 0;
        qint32 height = 0;
        quint16 planes = 0;
        quint16 bitCount = 0;
        quint32 compression = 0;
        quint32 sizeImage = 0;
        qint32 xPelsPerMeter = 0;
        qint32 yPelsPerMeter = 0;
        quint32 clrUsed = 0;
        quint32 clrImportant = 0;
    };

    // Bytes of the rows of an uncompressed bitmap (rows padded to 4 bytes);
    // -1 when the width, height or bit count make no such bitmap.
    static qint64 uncompressedImageBytes(const InfoHeader &info);

private:
    FileHeader m_file;
    InfoHeader m_info;
    QByteArray m_bitmapInfo;
    QByteArray m_bits;
    Message m_message;
};

} // namespace vtr
