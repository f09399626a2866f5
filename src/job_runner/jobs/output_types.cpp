/*
 * Holds the fixed table of types the conversion writes and turns one entry into the media tool's
 * options. outputTypes builds the table once, and every other function reads it.
 * offeredOutputTypeTexts lists the offered entries for the convert page, and outputTypeFor picks
 * one entry by extension. The args functions then turn that entry into picture, sound and format
 * options, with outputSoundArgs leaving the choice between copying and encoding the source sound
 * to outputSoundCodec.
 */
#include "job_runner/jobs/output_types.h"

#include <algorithm>

namespace vtr {

namespace {

using Holds = OutputHolds;

// MediaInfo's names of sound formats.
const QString kAac = QStringLiteral("AAC");
const QString kMpegAudio = QStringLiteral("MPEG Audio"); // MP1, MP2 and MP3
const QString kAc3 = QStringLiteral("AC-3");
const QString kEac3 = QStringLiteral("E-AC-3");
const QString kAlac = QStringLiteral("ALAC");
const QString kPcm = QStringLiteral("PCM");
// As an entry of soundKept it means every format is copied; outputSoundCodec checks it before the
// source's format, so even a sound of unknown format is copied.
const QString kAnySound = QStringLiteral("*");

// The picture encoders. H.264 pictures are 8-bit 4:2:0, which every player
// decodes; RealVideo 2 takes sizes in steps of 4 only.
const QString kH264 = QStringLiteral("libx264 -pix_fmt yuv420p");
// Each side is rounded down to a multiple of 4: 1366x766 becomes 1364x764.
const QString kRealVideo = QStringLiteral("rv20 -vf scale=trunc(iw/4)*4:trunc(ih/4)*4");
// Theora and Vorbis read a quality value the other way round (0 is their
// worst), so the command's "-q:v 0 -q:a 0" is overridden by a good one.
const QString kTheora = QStringLiteral("libtheora -q:v 7");
// The options ride after the encoder name, so outputPictureArgs gives "-c:v libtheora -q:v 7",
// placed after the command's own quality values.
const QString kVorbis = QStringLiteral("libvorbis -q:a 5");

// Each row fills OutputType's fields in declaration order, as the column note below names them.
QList<OutputType> makeTypes()
{
    // Shared by mp4, mov and qt; mov and qt add PCM to it.
    const QStringList mpeg4Sound = {kAac, kMpegAudio, kAc3, kEac3, kAlac};
    // The sound formats kept by the program-stream types mpeg, mpg and vob.
    const QStringList programSound = {kMpegAudio, kAc3};
    // clang-format off
    const QList<OutputType> types = {
        // extension, muxer, holds, picture, sound, sound kept, takes H.264, offered
        {"asf",  "asf",        Holds::PictureAndSound, "wmv2",       "wmav2",            {"WMA"},        false, true},
        // Sun's own 8-bit mu-law: MediaInfo reads the length of no other AU.
        {"au",   "au",         Holds::Sound,           {},           "pcm_mulaw",        {},             false, true},
        {"avi",  "avi",        Holds::PictureAndSound, "mpeg4",      "libmp3lame",       {kMpegAudio, kAc3, kPcm}, true, true},
        // A VCD's program stream takes MPEG-1 pictures and MP2 sound only.
        {"dat",  "vcd",        Holds::PictureAndSound, "mpeg1video", "mp2",              {},             false, true},
        {"divx", "avi",        Holds::PictureAndSound, "mpeg4 -vtag DIVX", "libmp3lame", {kMpegAudio, kAc3}, false, true},
        // The tool's DTS encoder is marked experimental.
        {"dts",  "dts",        Holds::Sound,           {},           "dca -strict -2",   {QStringLiteral("DTS")}, false, true},
        // FLV takes MP3 at 44.1, 22.05 and 11.025 kHz only: MP3 is made anew as AAC.
        {"flv",  "flv",        Holds::PictureAndSound, kH264,        "aac",              {kAac},         true,  true},
        {"m1v",  "mpeg1video", Holds::Picture,         "mpeg1video", {},                 {},             false, true},
        {"m2v",  "mpeg2video", Holds::Picture,         "mpeg2video", {},                 {},             false, true},
        {"mka",  "matroska",   Holds::Sound,           {},           "aac",              {kAnySound},    false, true},
        {"mks",  "matroska",   Holds::PictureAndSound, kH264,        "aac",              {kAnySound},    true,  true},
        {"mkv",  "matroska",   Holds::PictureAndSound, kH264,        "aac",              {kAnySound},    true,  true},
        // A camera's PCM stays in MOV, which QuickTime plays; MP4 has no place for it.
        {"mov",  "mov",        Holds::PictureAndSound, kH264,        "aac",              mpeg4Sound + QStringList{kPcm}, true, true},
        {"mp4",  "mp4",        Holds::PictureAndSound, kH264,        "aac",              mpeg4Sound,     true,  true},
        {"mpeg", "mpeg",       Holds::PictureAndSound, "mpeg1video", "mp2",              programSound,   false, true},
        {"mpg",  "mpeg",       Holds::PictureAndSound, "mpeg1video", "mp2",              programSound,   false, true},
        {"mpgv", "mpeg2video", Holds::Picture,         "mpeg2video", {},                 {},             false, true},
        {"mpv",  "mpeg1video", Holds::Picture,         "mpeg1video", {},                 {},             false, true},
        {"ogg",  "ogg",        Holds::PictureAndSound, kTheora,      kVorbis,            {QStringLiteral("Vorbis")}, false, true},
        {"ogm",  "ogg",        Holds::PictureAndSound, kTheora,      kVorbis,            {QStringLiteral("Vorbis")}, false, true},
        {"qt",   "mov",        Holds::PictureAndSound, kH264,        "aac",              mpeg4Sound + QStringList{kPcm}, true, true},
        {"ra",   "rm",         Holds::Sound,           {},           "ac3",              {kAc3},         false, true},
        {"rm",   "rm",         Holds::PictureAndSound, kRealVideo,   "ac3",              {kAc3},         false, true},
        {"rmvb", "rm",         Holds::PictureAndSound, kRealVideo,   "ac3",              {kAc3},         false, true},
        {"vob",  "vob",        Holds::PictureAndSound, "mpeg2video", "mp2",              programSound,   false, true},
        {"w64",  "w64",        Holds::Sound,           {},           "pcm_s16le",        {kPcm},         false, true},
        {"wmv",  "asf",        Holds::PictureAndSound, "wmv2",       "wmav2",            {"WMA"},        false, true},
        // Types of sources that "仅压缩" keeps.
        {"wav",  "wav",        Holds::Sound,           {},           "pcm_s16le",        {kPcm},         false, false},
        {"mp3",  "mp3",        Holds::Sound,           {},           "libmp3lame",       {kMpegAudio},   false, false},
        {"m4a",  "ipod",       Holds::Sound,           {},           "aac",              {kAac, kAlac},  false, false},
        {"webm", "webm",       Holds::PictureAndSound, "libvpx-vp9", "libopus",          {"Vorbis", "Opus"}, false, false},
    };
    // clang-format on
    return types;
}

} // namespace

const QList<OutputType> &outputTypes()
{
    // A function-local static: built on the first call only, and the returned reference stays
    // valid for the program's life.
    static const QList<OutputType> types = makeTypes();
    return types;
}

QStringList offeredOutputTypeTexts()
{
    QStringList texts;
    // Table order is kept, so the offered types come out in the page's order.
    for (const OutputType &type : outputTypes()) {
        if (type.offered)
            texts << QStringLiteral("*.") + type.extension;
    }
    return texts;
}

OutputType outputTypeFor(const QString &extension)
{
    // Table extensions are lower case, so "MP4" finds the mp4 entry.
    const QString wanted = extension.toLower();
    const QList<OutputType> &types = outputTypes();
    // The first entry with that extension wins.
    const auto found =
        std::find_if(types.cbegin(), types.cend(), [&wanted](const OutputType &t) { return t.extension == wanted; });
    if (found != types.cend())
        return *found;
    // Left at its defaults: no muxer (the tool guesses by the name), pictures and sound, no
    // encoders, not offered.
    OutputType unknown;
    unknown.extension = wanted;
    // For "xyz", outputSoundArgs without filtering gives "-acodec copy", and outputPictureArgs
    // gives an empty text.
    unknown.soundKept = {kAnySound};
    return unknown;
}

QString outputSoundCodec(const OutputType &type, const QString &sourceSoundFormat, bool filtered)
{
    const QString copy = QStringLiteral("copy");
    // With no encoder in the table, unfiltered sound is copied; filtered sound gets an empty
    // codec, so outputSoundArgs adds no -acodec and the tool chooses.
    if (type.soundCodec.isEmpty())
        return filtered ? QString() : copy;
    // Filtered sound must be decoded, so a stream copy is never chosen here.
    if (filtered)
        return type.soundCodec;
    if (type.soundKept.contains(kAnySound))
        return copy;
    // For mp4, a source "AC-3" is copied, while "Opus" or an empty format gives "aac".
    return !sourceSoundFormat.isEmpty() && type.soundKept.contains(sourceSoundFormat) ? copy : type.soundCodec;
}

QString outputPictureArgs(const OutputType &type, bool compress)
{
    // Checked first, so a sound-only type never reaches its picture codec.
    if (type.holds == OutputHolds::Sound)
        return QStringLiteral("-vn");
    // With mp4 or avi and compress set this is empty; dat with compress set still gives "-c:v
    // mpeg1video".
    if ((compress && type.takesH264) || type.pictureCodec.isEmpty())
        return {};
    return QStringLiteral("-c:v ") + type.pictureCodec;
}

QString outputSoundArgs(const OutputType &type, const QString &sourceSoundFormat, bool filtered)
{
    // A picture-only type drops the sound whatever the source holds.
    if (type.holds == OutputHolds::Picture)
        return QStringLiteral("-an");
    const QString codec = outputSoundCodec(type, sourceSoundFormat, filtered);
    // An empty codec adds no option at all.
    return codec.isEmpty() ? QString() : QStringLiteral("-acodec ") + codec;
}

QString outputFormatArgs(const OutputType &type)
{
    // dat gives "-f vcd"; an unknown extension gives an empty text.
    return type.muxer.isEmpty() ? QString() : QStringLiteral("-f ") + type.muxer;
}

} // namespace vtr
