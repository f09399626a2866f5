/*
 * Keeps per-user settings in one QSettings object made on first use, with every key placed under
 * the "Default/" group.
 */
#include "platform/settings_store.h"

#include <QSettings>

namespace vtr::platform {

namespace {
QSettings &store()
{
    static QSettings settings(QStringLiteral("Vantorclip"), QStringLiteral("Vantorclip"));
    return settings;
}
QString keyPath(const QString &key)
{
    return QStringLiteral("Default/") + key;
}
} // namespace

QVariant readSetting(const QString &key, const QVariant &fallback)
{
    return store().value(keyPath(key), fallback);
}

void writeSetting(const QString &key, const QVariant &value)
{
    store().setValue(keyPath(key), value);
    // Each write and each removal is flushed at once with sync().
    store().sync();
}

bool hasSetting(const QString &key)
{
    return store().contains(keyPath(key));
}

void removeSetting(const QString &key)
{
    store().remove(keyPath(key));
    store().sync();
}

} // namespace vtr::platform
