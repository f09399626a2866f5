#include "job_runner/option_args.h"

#include <array>

namespace vtr {

namespace {

struct CropPresetRow {
    const char16_t *caption;
    const char16_t *sizeArg;
};

// The 3:4 preset writes 720x960; its caption says the same.
constexpr std::array<CropPresetRow, kCropPresetCount> kCropPresets = {{
    {u"分辨率：0x0，自动", u""},
    {u"分辨率：720x1280", u" -s 720:1280 "},
    {u"分辨率：1280x720", u" -s 1280:720 "},
    {u"分辨率：720x960", u" -s 720:960 "},
}};

struct PitchRow {
    const char *rateFactor;
    const char *tempo;
};

// Level 1 to 5: the rate factor lowers the pitch, the tempo puts the length back.
constexpr std::array<PitchRow, kPitchLevels - 1> kPitchRows = {{
    {"0.9", "1.1"},
    {"0.8", "1.25"},
    {"0.7", "1.43"},
    {"0.6", "1.67"},
    {"0.5", "2.0"},
}};

constexpr int kDefaultSampleRate = 44100;

bool isRefusedNameChar(QChar c)
{
    static const QString refused = QStringLiteral("?:*<>\\/\"|-");
    return refused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool onlyBlanksAndDots(const QString &text)
{
    for (const QChar c : text) {
        if (c != u'.' && !c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QString forcedSizeArg(int cutIndex, bool forced)
{
    if (!forced || cutIndex < 0 || cutIndex >= kCropPresetCount)
        return {};
    return QString::fromUtf16(kCropPresets[cutIndex].sizeArg);
}

QString forcedSizeCaption(int cutIndex)
{
    if (cutIndex < 0 || cutIndex >= kCropPresetCount)
        return {};
    return QString::fromUtf16(kCropPresets[cutIndex].caption);
}

QString pitchFilterArg(int level, int sampleRate)
{
    if (level < 1 || level >= kPitchLevels)
        return QStringLiteral(" ");
    const PitchRow &row = kPitchRows[level - 1];
    const QString rate = QString::number(sampleRate > 0 ? sampleRate : kDefaultSampleRate);
    return QStringLiteral(" -af asetrate=%1*%2,aresample=%1,atempo=%3 ")
        .arg(rate, QLatin1String(row.rateFactor), QLatin1String(row.tempo));
}

QString fitPictureFilter(int width, int height)
{
    return QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease:force_divisible_by=2,"
                          "pad=%1:%2:(ow-iw)/2:(oh-ih)/2,setsar=1")
        .arg(width)
        .arg(height);
}

QString mergeOutputName(const QString &typed)
{
    QString name = typed.trimmed();
    if (name.isEmpty())
        name = kMergeNameDefault;
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name) {
        if (!isRefusedNameChar(c))
            kept.append(c);
    }
    kept = kept.trimmed();
    if (onlyBlanksAndDots(kept))
        return kMergeNameDefault;
    return kept;
}

} // namespace vtr
