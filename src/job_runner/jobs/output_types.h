#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vtr {

// What a file of an output type holds.
enum class OutputHolds { PictureAndSound, Picture, Sound };

// One type the conversion writes: the container the media tool is asked for
// by name, and the codecs that container takes. The conversion always makes
// the picture anew, so the picture encoder is the one the container takes;
// the sound is copied only where the container holds the source's sound in a
// form common players play, else made anew with the sound encoder.
struct OutputType {
    QString extension; // lower case, without the dot: "mp4"
    QString muxer;     // the tool's name of the container, given with -f; empty: the tool's guess by the extension
    OutputHolds holds = OutputHolds::PictureAndSound;
    QString pictureCodec;  // encoder and its options ("libx264 -pix_fmt yuv420p"); empty: the tool's default
    QString soundCodec;    // encoder and its options ("dca -strict -2"); empty: the sound is always copied
    QStringList soundKept; // MediaInfo's names of the sound formats copied as they are
    bool takesH264 = true; // the compression's H.264 fits the container
    bool offered = false;  // on the convert page's list of output types
};

// Every output type, in the order of the convert page's list, which offers
// those marked offered ("*.mp4"), followed by the types a source may have
// that the page does not offer (kept by "仅压缩"). Types the program once
// offered are not in the table where the media tool writes no such file (ape,
// avr, iff, ifo, mac, mat, mpx, paf, pvf, sd2, sds, sv16, svx8, xi) or where
// MediaInfo cannot read the file to check it (irca, IRCAM sound).
const QList<OutputType> &outputTypes();

// The texts of the convert page's list of output types: "*." + extension.
QStringList offeredOutputTypeTexts();

// The type for a file extension (any case, without the dot). An extension
// the table does not know keeps the tool's guess by the name and the source's
// sound as it is.
OutputType outputTypeFor(const QString &extension);

// The sound encoder of a conversion to that type: "copy" where the type
// holds the source's sound (MediaInfo's format name) as it is and the sound is
// not filtered, else the type's encoder. A source sound of unknown format is
// made anew, except where the type keeps every sound.
QString outputSoundCodec(const OutputType &type, const QString &sourceSoundFormat, bool filtered = false);

// The options for the picture of a conversion to that type: its encoder, or
// "-vn" for a type without pictures. With compress set and a type that takes
// H.264 the compression's own encoder options stand alone (empty).
QString outputPictureArgs(const OutputType &type, bool compress);

// The options for the sound: "-acodec <codec>", or "-an" for a type without sound.
QString outputSoundArgs(const OutputType &type, const QString &sourceSoundFormat, bool filtered = false);

// "-f <muxer>", empty where the type names none.
QString outputFormatArgs(const OutputType &type);

} // namespace vtr
