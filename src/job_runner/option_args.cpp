/*
 * Turns option choices into argument text for the tool: crop preset sizes, pitch filters, fit and
 * H.264 picture filters, and a cleaned merge name. Presets and pitch levels are fixed tables
 * indexed by the option's position, and an out-of-range index gives an empty or blank text.
 * encodesH264 decides whether a command writes H.264 pictures, using copiesPicture to rule out
 * copies. withH264Picture then splices h264PictureFilter into that command's text.
 */
#include "job_runner/option_args.h"

#include <QFileInfo>
#include <QStringList>

#include <array>

namespace vtr {

namespace {

// Rows follow the CropPreset order. Index 0, the margin crop, has no size argument.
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

// Each factor times its tempo is about 1 (0.7 × 1.43 ≈ 1.0, 0.5 × 2.0 = 1).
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

// Used when the caller passes a rate of 0 or less.
constexpr int kDefaultSampleRate = 44100;

bool isRefusedNameChar(QChar c)
{
    // The hyphen is refused along with the reserved characters. So are control characters below
    // 0x20 and DEL.
    static const QString refused = QStringLiteral("?:*<>\\/\"|-");
    return refused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool onlyBlanksAndDots(const QString &text)
{
    // An empty text passes this test too, so a name with nothing left falls back to the default.
    for (const QChar c : text) {
        if (c != u'.' && !c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QString forcedSizeArg(int cutIndex, bool forced)
{
    // When forced is false the result is "" whatever the index.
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
    // Level 0 and any level out of range give a single blank rather than an empty text.
    if (level < 1 || level >= kPitchLevels)
        return QStringLiteral(" ");
    const PitchRow &row = kPitchRows[level - 1];
    const QString rate = QString::number(sampleRate > 0 ? sampleRate : kDefaultSampleRate);
    // For level 2 at 48000 this gives " -af asetrate=48000*0.8,aresample=48000,atempo=1.25 ". Both
    // places of %1 are filled.
    return QStringLiteral(" -af asetrate=%1*%2,aresample=%1,atempo=%3 ")
        .arg(rate, QLatin1String(row.rateFactor), QLatin1String(row.tempo));
}

QString fitPictureFilter(int width, int height)
{
    // For 1280x720, a 1920x1080 source scales to fill the frame with no bars. A portrait source is
    // scaled to 720 high and padded left and right.
    return QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease:force_divisible_by=2,"
                          "pad=%1:%2:(ow-iw)/2:(oh-ih)/2,setsar=1")
        .arg(width)
        .arg(height);
}

QString mergeOutputName(const QString &typed)
{
    // "  a-b?.  " becomes "ab.", while "?" and "..." give the default name.
    QString name = typed.trimmed();
    if (name.isEmpty())
        name = kMergeNameDefault;
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name) {
        if (!isRefusedNameChar(c))
            kept.append(c);
    }
    // Trimmed again because removing characters can expose blanks at the ends: "- x" leaves " x",
    // which becomes "x".
    kept = kept.trimmed();
    if (onlyBlanksAndDots(kept))
        return kMergeNameDefault;
    return kept;
}

QString h264PictureFilter()
{
    // setsar states the pixels' aspect (square when unknown), so that the
    // scaler, which keeps the display aspect of a picture whose pixels'
    // aspect it knows, gives the even picture the pixels it needs.
    return QStringLiteral("setsar=r=sar:max=10000,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p");
}

bool copiesPicture(const QStringList &arguments)
{
    // Looks at each option followed by "copy". "-c copy" and "-c:v:0 copy" count; "-c:a copy" and
    // "-acodec copy" do not.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i + 1) != QLatin1String("copy"))
            continue;
        const QString &option = arguments.at(i);
        if (option == QLatin1String("-c") || option == QLatin1String("-codec") || option == QLatin1String("-vcodec")
            || option.startsWith(QLatin1String("-c:v")) || option.startsWith(QLatin1String("-codec:v")))
            return true;
    }
    return false;
}

bool encodesH264(const QString &commandText, const QString &outputPath)
{
    // Words are split on blanks with no regard for quotes. The tests below only compare whole
    // words or word prefixes.
    const QStringList words = commandText.split(u' ', Qt::SkipEmptyParts);
    if (copiesPicture(words))
        return false;
    // A named H.264 encoder anywhere among the words gives true.
    for (const QString &encoder : {QStringLiteral("libx264"), QStringLiteral("h264_nvenc"), QStringLiteral("h264_qsv")})
        if (words.contains(encoder))
            return true;
    // Any other video codec choice, or -vn, gives false here. For example, "-c:v libx265" stops
    // the check.
    for (const QString &word : words)
        if (word == QLatin1String("-vn") || word == QLatin1String("-vcodec") || word.startsWith(QLatin1String("-c:v")))
            return false;
    static const QStringList kH264ByDefault = {QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                               QStringLiteral("mkv"), QStringLiteral("f4v"), QStringLiteral("ismv")};
    // Otherwise the output's suffix decides, with case ignored: "out.MP4" is true and "out.avi" is
    // false.
    return kH264ByDefault.contains(QFileInfo(outputPath).suffix().toLower());
}

QString withH264Picture(const QString &commandText)
{
    QString text = commandText;
    const QString filter = h264PictureFilter();
    // The chain's end: the closing quote of a quoted argument, else the blank after it.
    for (qsizetype at = text.indexOf(QLatin1String("-vf ")); at >= 0;
         at = text.indexOf(QLatin1String("-vf "), at + 1)) {
        // "-vf " must start the text or follow a blank, so "x-vf " is skipped.
        if (at > 0 && text.at(at - 1) != u' ')
            continue;
        qsizetype start = at + 4;
        while (start < text.size() && text.at(start) == u' ')
            ++start;
        if (start >= text.size())
            break;
        qsizetype end = 0;
        // In a quoted chain the filter goes before the closing quote, so it stays inside. An
        // unclosed quote ends the search.
        if (text.at(start) == u'"') {
            end = text.indexOf(u'"', start + 1);
            if (end < 0)
                break;
        } else {
            end = text.indexOf(u' ', start);
            if (end < 0)
                end = text.size();
        }
        // `-vf scale=640:-2 "o.mp4"` becomes `-vf scale=640:-2,<filter> "o.mp4"`. Only the first
        // usable -vf is changed.
        return text.insert(end, u',' + filter);
    }
    // Before the last argument: a quoted output path, or the last word.
    const QString trimmed = text.trimmed();
    qsizetype last = 0;
    // For a quoted output the insert point is the opening quote of the last quoted argument,
    // otherwise the start of the last word. So `-y "out.mp4"` becomes `-y -vf <filter> "out.mp4"`.
    if (trimmed.endsWith(u'"'))
        last = text.lastIndexOf(u'"', text.lastIndexOf(u'"') - 1);
    else
        last = text.lastIndexOf(u' ', text.lastIndexOf(trimmed.back())) + 1;
    if (last < 0)
        last = 0;
    return text.insert(last, QStringLiteral("-vf ") + filter + u' ');
}

} // namespace vtr
