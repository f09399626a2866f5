#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vtr {

// Waits the given seconds while the thread's events go on being handled, so
// handlers may run inside the wait. Sleeps briefly between rounds of events.
void DelaySeconds(double seconds);

// Gives the destination the source's modification time (whole seconds) as its
// access and modification time. False when the source is missing or the
// destination's times cannot be set.
bool CopyFileDate(const QString &source, const QString &destination);

// The first six bytes of an adapter address as "00-1A-2B-3C-4D-5E"; missing
// bytes count as 00.
QString BytesToMacText(const QByteArray &address);

// 1 for a 32-bit process on a 64-bit system under WOW64; always 0 here.
int IsWow64();

// Address texts of the network adapters in the system's order; empty when
// none can be listed.
QStringList GetMacAddresses();

} // namespace vtr
