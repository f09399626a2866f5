#pragma once

#include <QString>

namespace vtr {

// Argument texts and names that the option pages work out for the jobs.

// Entries of the crop preset list CmbCut.
enum class CropPreset {
    Normal = 0, // "普通画面尺寸裁剪": the four margins
    Portrait916 = 1,
    Landscape169 = 2,
    Portrait34 = 3,
};
inline constexpr int kCropPresetCount = 4;

// The picture-size option of a centred crop preset: "" for the margin crop,
// " -s 720:1280 ", " -s 1280:720 " or " -s 720:960 " for the presets; always ""
// when the size is not forced (ChForce unticked) or the index is out of range.
QString forcedSizeArg(int cutIndex, bool forced);

// Caption of the size label LSize for a crop preset ("" for an index out of range).
QString forcedSizeCaption(int cutIndex);

// Pitch levels of CmbTone: 0 keeps the pitch, 1 to 5 lower it step by step.
inline constexpr int kPitchLevels = 6;

// The audio filter of a pitch level: " " for level 0 (or an unknown level),
// else " -af asetrate=R*f,aresample=R,atempo=t " with R the source's sample
// rate, so the audio keeps its rate and its length. A rate of 0 or less
// (unknown) counts as 44100.
QString pitchFilterArg(int level, int sampleRate);

// The base name of a merge output. The typed name is trimmed, an empty one
// becomes the default name, and the characters a file name cannot hold
// ("?", ":", "*", "<", ">", "\", "/", the double quote, "|", "-" and control
// characters) are removed. When nothing but blanks or dots is left, the default
// name is used, so the output never becomes ".mp4" or a hidden file.
QString mergeOutputName(const QString &typed);

// A video filter that fits a picture into width x height: scaled keeping its
// aspect (to even sides) and padded with black bars, centred, square pixels.
// A picture of another shape is never stretched.
QString fitPictureFilter(int width, int height);

// Pictures encoded to H.264 are made 8-bit 4:2:0 with even sides, whatever
// the source (a 10-bit or 4:4:4 picture, an odd size such as 853x480): the
// encoder refuses an odd size, and most phones, TVs and browsers play no
// other H.264. The picture keeps its shape: a side of odd length loses one
// pixel and the pixels' aspect changes to match, so the display aspect stays
// (a picture of unknown pixel aspect counts as square pixels); a rotated
// source is turned upright by the tool before the filter, as before.
QString h264PictureFilter();

// True when a command whose text (template and option texts) is `commandText`
// writes `outputPath` with H.264 pictures it encodes: it names an H.264
// encoder, or names no video encoder and the output's type is one the tool
// fills with H.264 by default (mp4, m4v, mov, mkv, f4v, ismv). A command that
// copies the picture encodes none.
bool encodesH264(const QString &commandText, const QString &outputPath);

// The command text with h264PictureFilter() at the end of its video filter:
// appended to its "-vf" chain, or as a "-vf" of its own before its last
// argument (the output) when it has none.
QString withH264Picture(const QString &commandText);

// True when the arguments (or a template's text) copy the picture rather than
// encode it: "-c copy", "-c:v copy", "-vcodec copy", "-codec copy" and the like.
bool copiesPicture(const QStringList &arguments);

// The default merge name (also the tag of TMergeName).
inline const QString kMergeNameDefault = QStringLiteral("合并后的新视频名称");

} // namespace vtr
