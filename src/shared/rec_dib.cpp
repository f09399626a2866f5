#include "shared/rec_dib.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace vtr {

namespace {

constexpr quint32 kRgb = 0;       // uncompressed
constexpr quint32 kBitFields = 3; // uncompressed, three colour masks after the header

// Little-endian reads; the caller has checked that the bytes are there.
template <typename T> T at(QByteArrayView bytes, qsizetype pos)
{
    return qFromLittleEndian<T>(bytes.data() + pos);
}

RecDIB::InfoHeader readInfoHeader(QByteArrayView bytes, qsizetype pos)
{
    RecDIB::InfoHeader h;
    h.size = at<quint32>(bytes, pos);
    h.width = at<qint32>(bytes, pos + 4);
    h.height = at<qint32>(bytes, pos + 8);
    h.planes = at<quint16>(bytes, pos + 12);
    h.bitCount = at<quint16>(bytes, pos + 14);
    h.compression = at<quint32>(bytes, pos + 16);
    h.sizeImage = at<quint32>(bytes, pos + 20);
    h.xPelsPerMeter = at<qint32>(bytes, pos + 24);
    h.yPelsPerMeter = at<qint32>(bytes, pos + 28);
    h.clrUsed = at<quint32>(bytes, pos + 32);
    h.clrImportant = at<quint32>(bytes, pos + 36);
    return h;
}

bool isUncompressed(quint32 compression)
{
    return compression == kRgb || compression == kBitFields;
}

// Bytes the pixel array must hold: the header's image size, and for an
// uncompressed bitmap at least its rows. -1 when the rows cannot be described.
qint64 neededBits(const RecDIB::InfoHeader &info, qint64 imageSize)
{
    if (!isUncompressed(info.compression))
        return imageSize;
    const qint64 rows = RecDIB::uncompressedImageBytes(info);
    return rows < 0 ? -1 : std::max(imageSize, rows);
}

} // namespace

qint64 RecDIB::uncompressedImageBytes(const InfoHeader &info)
{
    switch (info.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return -1;
    }
    if (info.width <= 0 || info.height == 0)
        return -1;
    const qint64 stride = (qint64(info.width) * info.bitCount + 31) / 32 * 4;
    const qint64 rows = qAbs(qint64(info.height));
    // Far beyond any file this program reads, and safe from overflow.
    constexpr qint64 kLimit = qint64(1) << 40;
    if (stride > kLimit / rows)
        return -1;
    return stride * rows;
}

const uchar *RecDIB::pointerToBits() const
{
    return m_bits.isEmpty() ? nullptr : reinterpret_cast<const uchar *>(m_bits.constData());
}

const uchar *RecDIB::pointerToBitmapInfo() const
{
    return m_bitmapInfo.isEmpty() ? nullptr : reinterpret_cast<const uchar *>(m_bitmapInfo.constData());
}

bool RecDIB::createFromFile(const QString &filename)
{
    const QFileInfo info(filename);
    if (!info.isFile()) {
        m_message = {Message::Icon::Error, QStringLiteral("文件不存在：\n") + filename};
        return false;
    }
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) {
        // The open itself only says it failed; a file this user may not read
        // is the one case the user is told about in the program's words.
        if (!info.isReadable())
            m_message = {Message::Icon::Error, QStringLiteral("文件正在使用中：\n") + filename};
        else
            m_message = {Message::Icon::Information, file.errorString()};
        return false;
    }
    // The real length is what could be read, whatever the size field says.
    const QByteArray bytes = file.readAll();
    return createFromFileBytes(bytes, filename);
}

bool RecDIB::createFromFileBytes(QByteArrayView bytes, const QString &filename)
{
    const auto refuse = [&] {
        m_message = {Message::Icon::Information, QStringLiteral("文件格式不支持：\n") + filename};
        return false;
    };
    const qint64 length = bytes.size();
    if (length < kFileHeaderSize + kInfoHeaderSize)
        return refuse();

    FileHeader fh;
    fh.type = at<quint16>(bytes, 0);
    fh.size = at<quint32>(bytes, 2);
    fh.reserved1 = at<quint16>(bytes, 6);
    fh.reserved2 = at<quint16>(bytes, 8);
    fh.offBits = at<quint32>(bytes, 10);
    if (fh.type != kBitmapSignature)
        return refuse();
    InfoHeader ih = readInfoHeader(bytes, kFileHeaderSize);

    // The information block runs from the end of the file header to the pixel
    // bits; it must hold the whole header and the colour table or masks.
    const qint64 offset = fh.offBits;
    if (ih.size < quint32(kInfoHeaderSize) || offset > length)
        return refuse();
    qint64 blockNeeds = kFileHeaderSize + qint64(ih.size);
    if (ih.bitCount >= 1 && ih.bitCount <= 8)
        blockNeeds += 4 * (ih.clrUsed ? qint64(ih.clrUsed) : (qint64(1) << ih.bitCount));
    else if (ih.compression == kBitFields && ih.size == quint32(kInfoHeaderSize))
        blockNeeds += 12;
    if (offset < blockNeeds)
        return refuse();

    // A bitmap may leave its image size at 0; the whole file's length stands
    // in for it then, and the array holds the bits followed by zeros.
    const qint64 available = length - offset;
    qint64 arraySize;
    if (ih.sizeImage == 0) {
        ih.sizeImage = quint32(length);
        arraySize = length;
        const qint64 rows = neededBits(ih, 0);
        if (rows < 0 || rows > available)
            return refuse();
    } else {
        arraySize = neededBits(ih, ih.sizeImage);
        if (arraySize < 0 || arraySize > available)
            return refuse();
    }

    QByteArray bits(arraySize, '\0');
    const qint64 copied = std::min(arraySize, available);
    std::copy_n(bytes.data() + offset, copied, bits.data());

    m_file = fh;
    m_info = ih;
    m_bitmapInfo = bytes.sliced(kFileHeaderSize, offset - kFileHeaderSize).toByteArray();
    m_bits = std::move(bits);
    m_message = {};
    return true;
}

bool RecDIB::createFromPackedDIBPointer(const void *pDIB, qsizetype length)
{
    if (!pDIB || length < kInfoHeaderSize)
        return false;
    const QByteArrayView bytes(static_cast<const char *>(pDIB), length);
    const InfoHeader ih = readInfoHeader(bytes, 0);
    // Bitmaps with a colour table are not taken; the image size is a signed
    // number in the header's own terms, so anything from 2^31 up is refused too.
    if (ih.bitCount < 16 || qint32(ih.sizeImage) <= 0)
        return false;
    // The bits must start right after a 40-byte header.
    if (ih.size != quint32(kInfoHeaderSize) || ih.compression == kBitFields)
        return false;
    const qint64 arraySize = neededBits(ih, ih.sizeImage);
    if (arraySize < 0 || arraySize > length - kInfoHeaderSize)
        return false;

    FileHeader fh;
    fh.type = kBitmapSignature;
    fh.size = ih.sizeImage + kFileHeaderSize + kInfoHeaderSize;
    fh.offBits = kFileHeaderSize + kInfoHeaderSize;

    m_file = fh;
    m_info = ih;
    m_bitmapInfo = bytes.first(kInfoHeaderSize).toByteArray();
    m_bits = bytes.sliced(kInfoHeaderSize, arraySize).toByteArray();
    return true;
}

} // namespace vtr
