/*
 * Maps each named setting to its key text and converts between the stored text and a typed value,
 * using the platform settings store for every read and write. Booleans are written as "1" or "0"
 * and read back through one lenient test; the index is kept as decimal text.
 */
#include "shared/settings.h"

#include "platform/settings_store.h"

namespace vtr::settings {

using platform::readSetting;
using platform::writeSetting;

namespace {
const QString kAccelerate = QStringLiteral("Accelerate");
const QString kAccIndex = QStringLiteral("AccIndex");
const QString kAccs = QStringLiteral("Accs");
const QString kSpeed = QStringLiteral("Speed");
const QString kCmbAcc = QStringLiteral("CmbAcc");
const QString kNoTips = QStringLiteral("NoTips");
const QString kLSubFold = QStringLiteral("LSubFold");
const QString kDownloadBaseUrl = QStringLiteral("DownloadBaseUrl");
// Our own placeholder; a deployment sets the real folder in the settings.
const QString kDefaultDownloadBaseUrl = QStringLiteral("https://downloads.vantorclip.invalid/downs/");

bool truthValue(const QString &text)
{
    // Trimmed and lowercased first, so " TRUE " and "-1" both count as on; any other text, empty
    // included, counts as off.
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("-1");
}
} // namespace

bool accelerate()
{
    return truthValue(readSetting(kAccelerate).toString());
}
bool hasAccelerate()
{
    return platform::hasSetting(kAccelerate);
}
void setAccelerate(bool on)
{
    writeSetting(kAccelerate, on ? QStringLiteral("1") : QStringLiteral("0"));
}
int accIndex()
{
    // Text that is not a whole number also reads as 0 through toInt, the same as the default.
    return readSetting(kAccIndex, 0).toInt();
}
void setAccIndex(int index)
{
    writeSetting(kAccIndex, QString::number(index));
}
QString accs()
{
    return readSetting(kAccs).toString();
}
void setAccs(const QString &value)
{
    writeSetting(kAccs, value);
}
QString speed()
{
    return readSetting(kSpeed).toString();
}
QString cmbAcc()
{
    return readSetting(kCmbAcc).toString();
}
bool noTips()
{
    return truthValue(readSetting(kNoTips).toString());
}
void setNoTips(bool on)
{
    writeSetting(kNoTips, on ? QStringLiteral("1") : QStringLiteral("0"));
}
QString lSubFold()
{
    return readSetting(kLSubFold).toString();
}
void setLSubFold(const QString &folder)
{
    writeSetting(kLSubFold, folder);
}

QString downloadBaseUrl()
{
    QString url = readSetting(kDownloadBaseUrl, kDefaultDownloadBaseUrl).toString();
    // A value without a trailing slash gets one, so a caller can append a file name directly; a
    // value that already ends in "/" comes back unchanged.
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

} // namespace vtr::settings
