#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vtr::platform {

// Physical addresses of the network adapters, one per adapter in the order of
// their interface numbers; an adapter without a readable address gives an
// empty array. The folder is the system's adapter list (one sub-folder per
// adapter); tests pass a folder of their own.
QList<QByteArray> networkAdapterAddresses(const QString &adapterFolder = QStringLiteral("/sys/class/net"));

// Bytes of an address written as hexadecimal pairs joined by ":"
// ("02:fc:00:00:00:01"); empty when the text is not of that form.
QByteArray parseHardwareAddress(const QString &text);

} // namespace vtr::platform
