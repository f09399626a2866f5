/*
 * Counts whole seconds since the job and the current row began, and formats them through
 * elapsedText. An invalid time, or one not in the past, counts as zero.
 */
#include "job_runner/elapsed_times.h"

#include "shared/numbers.h"

namespace vtr {

namespace {
qint64 boundariesPassed(const QDateTime &start, const QDateTime &now)
{
    if (!start.isValid() || !now.isValid())
        return 0;
    // From 10.900 s to 11.100 s the count is 11 - 10 = 1, though only 0.2 s passed.
    const qint64 n = now.toMSecsSinceEpoch();
    const qint64 s = start.toMSecsSinceEpoch();
    if (n <= s)
        return 0;
    // Seconds of the epoch, rounded down; both positive here.
    return n / 1000 - s / 1000;
}
} // namespace

QString ElapsedTimes::total() const
{
    return elapsedText(totalSeconds);
}
QString ElapsedTimes::file() const
{
    return elapsedText(fileSeconds);
}

ElapsedTimes GetElapsedTimes(const QDateTime &fileStart, const QDateTime &jobStart, const QDateTime &now)
{
    return {boundariesPassed(jobStart, now), boundariesPassed(fileStart, now)};
}

} // namespace vtr
