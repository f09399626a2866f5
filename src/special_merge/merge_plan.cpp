/*
 * Computes the plan values of a special-merge run. These are which rows it covers, how many passes
 * it makes and how far it has got, and which list entry a row draws. They also give a row's insert
 * point and ad layout, how often a short audio repeats, and which same-name audio file to use.
 */
#include "special_merge/merge_plan.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vtr {

RowRange mergeRowRange(bool batch, int currentRow, int rowCount)
{
    if (rowCount <= 0)
        return {};
    if (batch)
        return {0, rowCount - 1};
    // An out-of-range current row is pulled into the table: -1 gives row 0.
    const int row = std::clamp(currentRow, 0, rowCount - 1);
    return {row, row};
}

int mergePasses(MergeMode mode, int headCount)
{
    switch (mergeModeRow(mode).passes) {
    case PassesRule::OnePerHead:
        // An empty head list still makes one pass.
        return std::max(1, headCount);
    case PassesRule::One:
        break;
    }
    return 1;
}

QString MergeProgress::countText() const
{
    return QStringLiteral("%1/%2").arg(done).arg(total);
}

int MergeProgress::percent() const
{
    if (total <= 0)
        return 0;
    // The product is taken in 64 bits so done × 100 cannot overflow an int.
    return static_cast<int>(std::clamp<qint64>(static_cast<qint64>(done) * 100 / total, 0, 100));
}

int drawListIndex(double r, int n)
{
    if (n <= 0)
        return -1;
    // In single precision an r just below 1 can round the product up to n; the clamp below keeps
    // it at n - 1. For example, r 0.5 and n 4 give 2.
    const float product = static_cast<float>(r) * static_cast<float>(n);
    int index = std::isfinite(product) ? static_cast<int>(std::floor(product)) : 0;
    if (index < 0)
        index = 0;
    if (index >= n - 1)
        index = n - 1;
    return index;
}

int nextCyclicIndex(int current, int n)
{
    if (n <= 0)
        return -1;
    // An unset current entry (-1) restarts at the first; with 3 entries the order is 0, 1, 2, 0.
    if (current < 0 || current >= n - 1)
        return 0;
    return current + 1;
}

QString pairEveryOutputName(const QString &baseName, const QString &folder, const QString &extension, int padDigits,
                            const std::function<bool(const QString &)> &exists)
{
    const auto pathOf = [&](const QString &name) { return folder + u'/' + name + u'.' + extension; };
    if (!exists(pathOf(baseName)))
        return baseName;
    // Only ends when exists reports a free name; padDigits 3 gives "_001", "_002" and so on.
    for (int k = 1;; ++k) {
        const QString name = baseName + u'_' + QStringLiteral("%1").arg(k, padDigits, 10, QLatin1Char('0'));
        if (!exists(pathOf(name)))
            return name;
    }
}

double insertPoint(const InsertPointRule &rule, int rowNumber, double duration, double r)
{
    if (rule.percent) {
        const double lo = rule.start * duration / 100.0;
        const double hi = rule.limit * duration / 100.0;
        return lo + r * (hi - lo);
    }
    // With start 10, step 5 and limit 30, row 5 gets 30 and row 6 gets 35, which is past the
    // limit, so it goes back to 10. In percent mode, start 10, limit 50, duration 200 and r 0.5
    // give 60.
    double p = rule.start + static_cast<double>(std::max(rowNumber, 1) - 1) * rule.step;
    if (p > rule.limit)
        p = rule.start;
    return std::max(p, 0.0);
}

AdLayout adLayout(bool adBefore, bool adAfter, bool headsAndTails, double point, double duration)
{
    // The ticked boxes win over the point, in this order; only without them does the point choose
    // Before, After or Inside.
    if (headsAndTails)
        return AdLayout::HeadTail;
    if (adBefore)
        return AdLayout::Before;
    if (adAfter)
        return AdLayout::After;
    if (point <= 0)
        return AdLayout::Before;
    if (point >= duration)
        return AdLayout::After;
    return AdLayout::Inside;
}

int repeatCount(double duration, double adSeconds)
{
    if (!(adSeconds > 0) || !(duration > 0))
        return 0;
    const double q = duration / adSeconds;
    // Quotients above 100000 give 0, as unusable.
    if (!std::isfinite(q) || q > 100000)
        return 0;
    // Exact quotients stay: 10 over 5 is 2, not 3 from a rounding error.
    return static_cast<int>(std::ceil(q - 1e-9));
}

QString FindSameNameAudio(const QString &folder, const QString &baseName)
{
    const QString order = QStringLiteral("mp3→m4a→wma→acc→wav→mid→mp2→asf");
    for (const QString &ext : order.split(u'→')) {
        // Each extension is tried in lower case before upper case, and the first existing file
        // wins.
        for (const QString &e : {ext, ext.toUpper()}) {
            const QString path = QDir(folder).filePath(baseName + u'.' + e);
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

} // namespace vtr
