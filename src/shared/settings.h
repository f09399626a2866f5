#pragma once

#include <QString>

namespace vtr::settings {

// Each key of the "Default" group, with its text and default written once.

// Accelerate: "1" once a test encode worked.
bool accelerate();
bool hasAccelerate();
void setAccelerate(bool on);
int accIndex(); // AccIndex
void setAccIndex(int index);
QString accs(); // Accs: the working accelerators, as stored
void setAccs(const QString &value);
QString speed();  // Speed (only read)
QString cmbAcc(); // CmbAcc (only read)
bool noTips();    // NoTips
void setNoTips(bool on);
QString lSubFold(); // LSubFold
void setLSubFold(const QString &folder);
// DownloadBaseUrl: where the program fetches its version file and resources.
QString downloadBaseUrl();

} // namespace vtr::settings
