#pragma once

#include <QString>
#include <QVariant>

namespace vtr::platform {

// The per-user settings store: application name "Vantorclip", group "Default".
QVariant readSetting(const QString &key, const QVariant &fallback = {});
void writeSetting(const QString &key, const QVariant &value);
bool hasSetting(const QString &key);
void removeSetting(const QString &key);

} // namespace vtr::platform
