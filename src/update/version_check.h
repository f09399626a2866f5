#pragma once

#include "update/download_file.h"

#include <QByteArray>
#include <QString>

namespace vtr {

// VersionFile: on the server under the download folder, and for a moment in
// the work folder.
inline const QString kVersionFileName = QStringLiteral("Vantorclip.txt");

// The version text of a version file: its first line (CR LF, LF or CR end a
// line) with the spaces at both ends removed; tabs and other blanks stay.
// The file is in the system's ANSI code page; a byte-order mark (UTF-8,
// UTF-16) is honoured and dropped. Without a mark the bytes are kept as they
// are, which is exact for the ASCII version texts the server publishes.
QString versionFileText(const QByteArray &fileBytes);

// Whether a version text is shaped like a version, whatever the tabs around
// it: 1 to 32 ASCII letters, digits and ". - _ +", holding at least one digit
// ("073", "1.2.3", "v1a"). An HTML page, "404 Not Found" or any other
// sentence that a captive portal or a misconfigured server answers with
// status 200 is not.
bool looksLikeVersion(const QString &text);

// Orders two version texts: negative when a comes before b, 0 when they
// name the same version, positive after. The texts are compared piece by
// piece, a piece being a run of digits or a run of other characters; digit
// runs compare as numbers ("072" and "72" are equal, "9" < "10"), other runs
// as text, and a digit run comes before any other run. A text that ends
// where the other goes on comes first ("072" < "072a", "1.2" < "1.2.1").
int compareVersions(const QString &a, const QString &b);

// Whether the version file names another version than the built-in one:
// an exact, case-sensitive comparison, so an older version text counts too.
// A file whose first line is not shaped like a version (empty, blank, a web
// page, an error text) says nothing about a newer version and gives false.
bool versionDiffers(const QByteArray &fileBytes, const QString &builtin);

// The start-up check: downloads baseUrl + "Vantorclip.txt" into
// workDir/Vantorclip.txt, reads it and deletes it again (also when the
// download or the reading failed). True when the update should be offered;
// a failed download or an unreadable file offers nothing. Silent.
bool checkForNewVersion(const QString &baseUrl, const QString &workDir, const QString &builtin,
                        int timeoutMs = kDownloadTimeoutMs);

} // namespace vtr
