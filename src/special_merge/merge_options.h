#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// The value boxes of the special-merge window and what leaving one does with
// its text: the number at the start of the text (0 when there is none) is
// kept when it lies in the range, else replaced by the fallback (or, for the
// step, clamped).
enum class MergeValueBox { Bits, BitRate, AudioRate, AudioKbps, Volume, Step, Position, PercentPosition };
struct ValueRange {
    qint64 low = 0;
    qint64 high = 0;
    qint64 belowValue = 0; // written when the number is below the range
    qint64 aboveValue = 0; // written when it is above
};
ValueRange valueRange(MergeValueBox box);
qint64 validatedValue(MergeValueBox box, const QString &text);

// Value boxes with a check box: the value written into the box when the check
// box is clicked (ticked or unticked).
QString resetValue(MergeValueBox box);

// The start and the limit of the insert point after one of them was edited:
// the start never stays above the limit; the box that was not edited follows.
struct InsertRange {
    qint64 start = 0;
    qint64 limit = 0;
};
InsertRange keepStartBelowLimit(InsertRange range, bool startEdited);

// The sizes of CmbSize; the first carries a trailing blank.
QStringList outputSizeItems();
inline const QString kScreenSizeItem = QStringLiteral("当前屏幕分辨率");
// What leaving CmbSize does with its text: the screen item becomes the screen
// size; "<2-4 digits>×<2-4 digits>" with odd numbers raised to even, both at
// least 100, is kept; anything else gives the first item and a beep.
struct SizeCheck {
    QString text;
    bool beep = false;
};
SizeCheck validatedOutputSize(const QString &text, int screenWidth, int screenHeight);
// "640×480" as width and height; false for a text without "×" and two numbers.
bool parseOutputSize(const QString &text, int *width, int *height);

// MergeCompressArgs from CmbComp's position and the number in TComp. Each
// names the high profile with the 8-bit 4:2:0 picture format it takes, so a
// 10-bit or 4:4:4 main video is converted rather than refused by the encoder.
QString mergeCompressArgs(int compIndex, int compValue);

// The number of decimal digits of n (at least 1).
int decimalDigits(qint64 n);

} // namespace vtr
