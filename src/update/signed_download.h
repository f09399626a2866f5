#pragma once

#include "update/drells_dl.h"
#include "update/signed_file.h"

#include <QByteArray>
#include <QString>

namespace vtr {

// What a downloaded file must be beyond its signature.
struct PayloadRules {
    QByteArray requiredHead;    // its first bytes (e.g. "\x7f" "ELF" for a program)
    bool keepSignature = false; // also save the signature file beside it (path + ".sig")
};

// The ELF magic: a program that runs here.
inline const QByteArray kProgramHead = QByteArrayLiteral("\x7f"
                                                         "ELF");

// The name of the file a download URL names (its last path segment).
QString serverFileName(const QString &url);

// Fetches url + ".sig" (silently, small), checks it with the verifier for the
// URL's file name, then lets dl download url into path against the signed
// facts. path is a local file name taken exactly as given: "?", "#", "%" or
// "&" in it are characters of a folder or file name, never a query. False,
// with the older file at path untouched, when the signature is missing or
// does not hold, or the download fails.
bool signedDownload(DrellsDL &dl, const QString &url, const QString &path, const SignatureVerifier &verifier,
                    const PayloadRules &rules = {});

} // namespace vtr
