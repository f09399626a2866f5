#pragma once

#include "special_merge/merge_modes.h"

#include <QString>

#include <functional>

namespace vtr {

// The row range of a run: with the batch box every row (0 to rows - 1),
// else the current row alone. Empty (first > last) when there is no row.
struct RowRange {
    int first = 0;
    int last = -1;
    int count() const { return last >= first ? last - first + 1 : 0; }
};
RowRange mergeRowRange(bool batch, int currentRow, int rowCount);

// Passes over the range by the mode's passes rule.
int mergePasses(MergeMode mode, int headCount);

// Progress of the run: rows merged so far over every row of every pass, so
// the count never passes its total and the bar never passes 100.
struct MergeProgress {
    int done = 0;
    int total = 0;
    QString countText() const; // "3/10"
    int percent() const;       // 0 to 100
};

// An entry drawn from a list of n entries: the whole part of r × n in single
// precision, kept within 0 .. n - 1 (r in [0, 1)). -1 for an empty list.
int drawListIndex(double r, int n);
// The entry after the current one, the first again after the last.
int nextCyclicIndex(int current, int n);

// Output base name of PairEveryAdMode: the row's name while no file
// "<folder>/<name>.<ext>" exists, else "<name>_<k>" with k zero-padded to
// padDigits for the first k whose file does not exist.
QString pairEveryOutputName(const QString &baseName, const QString &folder, const QString &extension, int padDigits,
                            const std::function<bool(const QString &)> &exists);

// The insert point in seconds of row number rowNumber (1 for the first row):
// start + (rowNumber - 1) × step, back to start when it passes the limit;
// with percent, lo + r × (hi - lo) where lo and hi are the two boxes'
// percentages of the duration.
struct InsertPointRule {
    double start = 0; // TPos(0)
    double limit = 0; // TPos(1)
    int step = 0;     // TStep
    bool percent = false;
};
double insertPoint(const InsertPointRule &rule, int rowNumber, double duration, double r);

// Where the ad goes for one row of the video ad merge or the audio join.
enum class AdLayout { Before, After, HeadTail, Inside };
AdLayout adLayout(bool adBefore, bool adAfter, bool headsAndTails, double point, double duration);

// The repeat count of an audio shorter than the main file: duration / adSeconds
// rounded up (10 over 4 gives 3, 10 over 5 gives 2); 0 when it cannot be formed.
int repeatCount(double duration, double adSeconds);

// Looks for "<folder>/<name>.<ext>" with the extensions mp3, m4a, wma, acc, wav,
// mid, mp2 and asf in this order (each also in upper case); the first file
// found, or an empty text.
QString FindSameNameAudio(const QString &folder, const QString &baseName);

} // namespace vtr
