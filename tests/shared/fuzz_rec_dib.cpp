// Random-input driver for the bitmap reader. Built with the reader's own
// source under AddressSanitizer and UndefinedBehaviorSanitizer, so a read
// outside the input, an overflow or a huge allocation stops the run.
//
//   fuzz_rec_dib [seconds [seed]]
//
// Mutates real bitmaps (bit flips, header fields set to edge values, cuts,
// appended bytes), feeds each input to the file parser and to the packed
// parser through a heap block of exactly its length, and checks what an
// accepted bitmap promises: the pixel bits cover the rows, the information
// block holds the header, and a refused input leaves the object as it was.

#include "shared/rec_dib.h"

#include "bmp_bytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>
#include <vector>

using namespace vtr;
using vtr::test::BmpShape;

namespace {

QList<QByteArray> seeds()
{
    QList<QByteArray> s;
    const QList<BmpShape> shapes = {
        {},
        {.width = 7, .height = -4},
        {.width = 3, .height = 2, .bitCount = 8, .paletteEntries = 256},
        {.width = 9, .height = 3, .bitCount = 1, .paletteEntries = 2},
        {.width = 5, .height = 5, .bitCount = 4, .paletteEntries = 16},
        {.width = 2, .height = 2, .bitCount = 32},
        {.width = 3, .height = 3, .bitCount = 16},
        {.width = 4, .height = 2, .sizeImage = 0u},
        {.width = 2, .height = 2, .gapBytes = 12},
    };
    for (const BmpShape &shape : shapes) {
        s << test::bmpFile(shape);
        if (shape.bitCount >= 16)
            s << test::packedDib(shape);
    }
    return s;
}

const quint32 kEdges[] = {0,   1,   2,      3,      12,      14,          40,          54,          108,        124,
                          255, 256, 0x7fff, 0xffff, 0x10000, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu};
const int kFieldOffsets[] = {0, 2, 10, 14, 18, 22, 26, 28, 30, 34, 46, 50, // file image
                             0, 4, 8,  12, 14, 16, 20, 32};                // packed image

QByteArray mutate(QByteArray b, QRandomGenerator &rng)
{
    const int steps = 1 + rng.bounded(6);
    for (int i = 0; i < steps; ++i) {
        switch (rng.bounded(6)) {
        case 0:
            if (!b.isEmpty())
                b[rng.bounded(int(b.size()))] ^= char(1 << rng.bounded(8));
            break;
        case 1:
            if (!b.isEmpty())
                b[rng.bounded(int(b.size()))] = char(rng.bounded(256));
            break;
        case 2:
        case 3: {
            const int pos = kFieldOffsets[rng.bounded(int(std::size(kFieldOffsets)))];
            quint32 v = kEdges[rng.bounded(int(std::size(kEdges)))];
            if (rng.bounded(3) == 0)
                v = quint32(b.size()) + quint32(rng.bounded(5)) - 2;
            if (pos + 4 <= b.size())
                test::putLe32(b, pos, v);
            else if (pos + 2 <= b.size())
                test::putLe16(b, pos, quint16(v));
            break;
        }
        case 4:
            b.truncate(rng.bounded(int(b.size()) + 1));
            break;
        case 5:
            b.append(QByteArray(rng.bounded(64), char(rng.bounded(256))));
            break;
        }
    }
    return b;
}

[[noreturn]] void fail(const char *what, const QByteArray &input, quint32 seed, qint64 round)
{
    std::fprintf(stderr, "fuzz_rec_dib: %s (seed %u, round %lld)\ninput: %s\n", what, seed,
                 static_cast<long long>(round), input.toHex().constData());
    std::exit(1);
}

// Reads every byte an accepted bitmap offers; the sanitizer catches a byte
// that is not there.
unsigned touch(const RecDIB &dib)
{
    unsigned sum = 0;
    for (qsizetype i = 0; i < dib.sizeBits(); ++i)
        sum += dib.pointerToBits()[i];
    for (qsizetype i = 0; i < dib.sizeBitmapInfo(); ++i)
        sum += dib.pointerToBitmapInfo()[i];
    return sum;
}

struct Identity {
    const uchar *bits;
    const uchar *info;
    qsizetype bitsSize;
    quint32 sizeImage;
    quint32 offset;
    bool operator==(const Identity &) const = default;
};

Identity identity(const RecDIB &d)
{
    return {d.pointerToBits(), d.pointerToBitmapInfo(), d.sizeBits(), d.sizeImage(), d.bitOffset()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QByteArray(argv[1]).toDouble() : 3.0;
    const quint32 seed = argc > 2 ? QByteArray(argv[2]).toUInt() : QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    const QList<QByteArray> pool = seeds();

    RecDIB dib;
    QElapsedTimer clock;
    clock.start();
    qint64 round = 0, acceptedFiles = 0, acceptedPacked = 0;
    volatile unsigned sink = 0;
    while (clock.elapsed() < seconds * 1000) {
        ++round;
        const QByteArray input = mutate(pool[rng.bounded(int(pool.size()))], rng);
        // A heap block of exactly the input's length: one byte too far is a finding.
        const std::vector<char> exact(input.begin(), input.end());
        const QByteArrayView view(exact.data(), qsizetype(exact.size()));

        const Identity before = identity(dib);
        if (dib.createFromFileBytes(view, QStringLiteral("fuzz.bmp"))) {
            ++acceptedFiles;
            sink = sink + touch(dib);
            if (dib.sizeBitmapInfo() < RecDIB::kInfoHeaderSize || dib.bitOffset() > quint32(exact.size()))
                fail("information block or offset out of range", input, seed, round);
            if ((dib.compression() == 0 || dib.compression() == 3)
                && dib.sizeBits() < RecDIB::uncompressedImageBytes(
                       {.width = dib.width(), .height = dib.height(), .bitCount = dib.bitCount()}))
                fail("pixel bits shorter than the rows", input, seed, round);
        } else if (!(identity(dib) == before)) {
            fail("refused file changed the object", input, seed, round);
        }

        const Identity beforePacked = identity(dib);
        if (dib.createFromPackedDIBPointer(exact.data(), qsizetype(exact.size()))) {
            ++acceptedPacked;
            sink = sink + touch(dib);
            if (dib.bitCount() < 16 || dib.sizeBitmapInfo() != RecDIB::kInfoHeaderSize)
                fail("packed bitmap accepted with a colour table or a wrong block", input, seed, round);
            if (dib.compression() == 0
                && dib.sizeBits() < RecDIB::uncompressedImageBytes(
                       {.width = dib.width(), .height = dib.height(), .bitCount = dib.bitCount()}))
                fail("packed pixel bits shorter than the rows", input, seed, round);
        } else if (!(identity(dib) == beforePacked)) {
            fail("refused packed bitmap changed the object", input, seed, round);
        }
    }
    QTextStream(stdout) << "fuzz_rec_dib: seed " << seed << ", " << round << " inputs, " << acceptedFiles
                        << " files and " << acceptedPacked << " packed bitmaps accepted, no finding\n";
    // Both parsers must have taken some inputs, or the run proved nothing.
    return acceptedFiles > 0 && acceptedPacked > 0 ? 0 : 1;
}
