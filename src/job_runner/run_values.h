#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// Values of one run (one press of the execute button) that several rows or
// job types share. They start empty/false/zero at each press.
struct RunValues {
    // An accelerated precise cut gave an output without duration: from then
    // on the precise cuts of the run (split, trim) go without acceleration.
    bool accelFailed = false;
    QString padColor;        // PadColor: "RRGGBB" of the portrait conversion's pad colour
    QString compressArgs;    // CompressArgs: encoder options of the conversion, or empty
    bool colorBlock = false; // ColorBlock of the logo removal
    QStringList prefixWords; // PrefixWords / SuffixWords of the fake-MTV job
    QStringList suffixWords;
};

// PadColor: six upper-case hexadecimal digits, red, green, blue ("FF00FF");
// each part is kept within 0..255.
QString padColorText(int red, int green, int blue);

// CompressArgs with "压缩视频" ticked: the encoder options with the CRF value
// of the box (a whole number kept within 0..50; 22 when the box holds none);
// empty when unticked. The high profile takes 8-bit 4:2:0 pictures only, so
// the options ask for that picture format: a 10-bit or 4:4:4 source (as
// phones record) is converted to it rather than refused by the encoder.
QString compressArgs(bool compress, const QString &crfText);

} // namespace vtr
