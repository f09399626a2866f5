/*
 * Reads each adapter folder's ifindex and address files and parses the address text into bytes. It
 * returns the addresses sorted by interface number.
 */
#include "platform/net_adapters.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>

namespace vtr::platform {

namespace {

QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 256 bytes are read. Trimming drops the newline these files end with, and a file that
    // cannot be opened gives empty text.
    return QString::fromLatin1(file.read(256)).trimmed();
}

} // namespace

QByteArray parseHardwareAddress(const QString &text)
{
    // Each pair must be one or two hex digits: "02:fc" gives bytes 0x02 and 0xFC. Empty text
    // splits into one empty pair, which fails to parse and gives an empty result.
    const QStringList pairs = text.trimmed().split(u':');
    QByteArray bytes;
    for (const QString &pair : pairs) {
        bool ok = false;
        const uint value = pair.toUInt(&ok, 16);
        if (!ok || pair.size() > 2 || value > 0xFF)
            return {};
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

QList<QByteArray> networkAdapterAddresses(const QString &adapterFolder)
{
    struct Adapter {
        int index;
        QByteArray address;
    };
    QList<Adapter> adapters;
    const QDir dir(adapterFolder);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        bool ok = false;
        const int index = readSmallFile(dir.filePath(name + QStringLiteral("/ifindex"))).toInt(&ok);
        // An unreadable ifindex sorts as the largest int, so those adapters come last. stable_sort
        // keeps equal indexes in name order.
        adapters.append({ok ? index : std::numeric_limits<int>::max(),
                         parseHardwareAddress(readSmallFile(dir.filePath(name + QStringLiteral("/address"))))});
    }
    std::stable_sort(adapters.begin(), adapters.end(),
                     [](const Adapter &a, const Adapter &b) { return a.index < b.index; });
    QList<QByteArray> addresses;
    for (const Adapter &a : adapters)
        addresses.append(a.address);
    return addresses;
}

} // namespace vtr::platform
