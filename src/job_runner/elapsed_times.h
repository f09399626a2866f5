#pragma once

#include <QDateTime>
#include <QString>

namespace vtr {

// Whole seconds since the start of the run (TotalElapsed) and of the current
// row (FileElapsed): the number of second boundaries passed since each start.
struct ElapsedTimes {
    qint64 totalSeconds = 0;
    qint64 fileSeconds = 0;
    QString total() const; // h:mm:ss, hours go past 23
    QString file() const;
};

ElapsedTimes GetElapsedTimes(const QDateTime &fileStart, const QDateTime &jobStart,
                             const QDateTime &now = QDateTime::currentDateTime());

} // namespace vtr
