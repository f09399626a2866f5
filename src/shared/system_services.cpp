/*
 * Small system helpers: a wait that keeps handling the thread's events, copying one file's
 * modification time to another, formatting adapter addresses as dash-separated hex and listing
 * them through the platform layer.
 */
#include "shared/system_services.h"

#include "platform/file_times.h"
#include "platform/net_adapters.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace vtr {

void DelaySeconds(double seconds)
{
    // Longest wait: far beyond any use, and still inside the nanosecond count.
    constexpr double kMaxSeconds = 1e9;
    // NaN, infinity and negative waits become zero, which still handles one round of events before
    // returning.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // The cap keeps limitNs at most 1e18, below the qint64 maximum of about 9.2e18.
    const qint64 limitNs = static_cast<qint64>(std::min(seconds, kMaxSeconds) * 1e9);
    QElapsedTimer timer; // monotonic: a change of the clock does not matter
    timer.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 elapsedNs = timer.nsecsElapsed();
        if (elapsedNs > limitNs)
            return;
        // Each sleep lasts at most 10 ms so events keep being handled; the +1 keeps it above zero
        // near the end, e.g. 3500 ns left gives 3500 / 1000 + 1 = 4 µs.
        const qint64 leftUs = (limitNs - elapsedNs) / 1000 + 1;
        QThread::usleep(static_cast<unsigned long>(std::min<qint64>(leftUs, 10000)));
    }
}

bool CopyFileDate(const QString &source, const QString &destination)
{
    const QFileInfo info(source);
    if (source.isEmpty() || !info.exists())
        return false;
    QDateTime modified = info.lastModified();
    // Subtracting the millisecond part leaves whole seconds: 12:00:05.734 becomes 12:00:05.
    modified = modified.addMSecs(-modified.time().msec());
    return platform::setFileTimes(destination, modified);
}

QString BytesToMacText(const QByteArray &address)
{
    QStringList pairs;
    for (int i = 0; i < 6; ++i) {
        // A byte of 0x0A is padded to "0A", so every pair has two digits.
        const uint byte = i < address.size() ? static_cast<unsigned char>(address.at(i)) : 0;
        pairs.append(QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
    }
    return pairs.join(u'-');
}

int IsWow64()
{
    return 0;
}

QStringList GetMacAddresses()
{
    QStringList texts;
    const QList<QByteArray> addresses = platform::networkAdapterAddresses();
    for (const QByteArray &address : addresses)
        texts.append(BytesToMacText(address));
    return texts;
}

} // namespace vtr
