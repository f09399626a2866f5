#pragma once

#include "job_runner/option_args.h"

#include <QChar>
#include <QString>
#include <utility>

namespace vtr {

// Which keys a box lets through while the user types.
enum class KeyFamily {
    Any,            // no key filter
    Digits,         // 0-9 and Backspace
    DigitsAndX,     // 0-9, Backspace and a lower-case "x" (width x height)
    DigitsAndMinus, // 0-9, Backspace and "-" (signed degrees)
    DigitsAndPoint, // 0-9, Backspace and "." (percent or seconds with decimals)
};

// What a box holds, which decides the keys it lets through and the check
// made when the user leaves it. The window hands each box in with its kind
// (see guardedBoxes in main_window/input_boxes.h).
enum class BoxKind {
    SegmentLength,   // CmbSegLength: seconds per piece
    DivideCount,     // TDivNum: equal parts, or a percentage of the duration
    SplitSize,       // CmbSize: width x height, or entry 0 "保持原视频尺寸"
    MergeSize,       // CmbVSize: width x height of a merge of different sources
    MergeName,       // TMergeName: base name of the merged video
    HeadTailCut,     // TReCut0, TReCut1: milliseconds
    MiddleCutStart,  // TReCut2: milliseconds
    MiddleCutLength, // TReCut3: milliseconds
    FrameCount,      // TFrames: pictures per second, or per video
    CropMargin,      // TCutSize0..3: pixels or percent
    WatermarkOffset, // TSY0, TSY1, TSY4, TSY5: left, top in percent
    WatermarkExtent, // TSY2, TSY3, TSY6, TSY7: width, height in percent
    TextSpan,        // TSYPos0, TSYPos1: start and end of the text watermark
    TextAngle,       // TAngle: degrees
    WatermarkText,   // TSYTxt: the text-watermark lines
};

// The keys a box of that kind lets through while the user types.
KeyFamily keyFamily(BoxKind kind);

// The most characters the user may type into a box of that kind; 0 for no
// limit of its own. Code may write longer texts (a dragged crop margin such
// as "434.7972"): an edit that keeps or shortens the length still passes.
int typedLength(BoxKind kind);

// Backspace as a typed character.
inline constexpr char16_t kBackspace = 0x08;

// True when the typed character may go into a box of that family. Control
// characters other than Backspace (Ctrl+V is 22, Ctrl+C is 3, Enter is 13)
// are refused by every filtered family.
bool acceptKey(KeyFamily family, QChar key);

// Text that reached a box by other ways than single keys (input method,
// paste, drop) is held to the same characters: the part of `after` that was
// inserted into `before` loses every character the family refuses; the rest
// of the text is left alone, so text written by code can still be edited.
// `cursor`, when given, is moved to stay behind the same characters.
QString keepAllowedInsertion(KeyFamily family, const QString &before, const QString &after, int *cursor = nullptr);

// The state of the neighbouring boxes that some checks depend on.
struct CheckContext {
    bool percentDivide = false; // ChPercent: TDivNum is a percentage
    bool percentCrop = false;   // ChPercentCut: crop margins are percentages
    bool perSecond = false;     // ChDrawPer: TFrames is pictures per second
    bool spanPercent = false;   // ChPercent2: TSYPos is in percent
    int listPosition = -1;      // selected list entry of a combo box, -1 for typed text
};

inline const QString kKeepSourceSize = QStringLiteral("保持原视频尺寸");
inline const QString kWatermarkTextDefault = QStringLiteral("文字水印1\r\n文字水印2");
inline const QString kMergeSizeDefault = QStringLiteral("1920x1080");

// The text a box shows after the user left it. Numbers are read with the
// leading-number rule and written back in plain decimal form; values out of
// range stop at the nearer bound or fall back to the box's fixed value.
// For SplitSize a refused text (see splitSizeRefused) gives kKeepSourceSize.
QString correctedValue(BoxKind kind, const QString &text, const CheckContext &context);

// CmbSize: true when the text cannot be a size (no "x", or no leading number)
// and is not list entry 0; the box then beeps and goes back to entry 0.
bool splitSizeRefused(const QString &text, int listPosition);

// The text-watermark span: when the start is greater than the end, the two
// come back exchanged, each in the plain decimal form of its value;
// otherwise unchanged.
std::pair<QString, QString> orderedSpan(const QString &start, const QString &end);

} // namespace vtr
