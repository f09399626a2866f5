#pragma once

#include <QString>

namespace vtr {

// The number at the start of a text: ASCII digits, "." as the point, an
// optional exponent ("1e3") only when a digit follows it; blanks, tabs, CR
// and LF are skipped wherever they stand ("1 000 kb/s" is 1000, "1e 3" is
// 1000); reading stops at the first character that cannot continue the
// number, and the exponent follows the same rule ("1e٥" is 1).
// A text without a leading number reads as 0.
double leadingNumber(const QString &text);

// Number text with at most 15 significant digits and no trailing zeros:
// 10.2, 3, -0.5 (never 10.200000000000001 or 3.0).
QString numberText(double value);

// Rounds half to even (2.5 -> 2, 3.5 -> 4).
qint64 roundHalfEven(double value);

// Whole seconds as h:mm:ss (3723 -> "1:02:03").
QString elapsedText(qint64 seconds);

// Whole-number text check: optional sign then digits only.
bool isWholeNumberText(const QString &text);

} // namespace vtr
