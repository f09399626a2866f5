/*
 * Fetches a file's signature and checks it before handing the download to dl, so the download runs
 * only against facts a built-in key vouches for. The signature can also be saved beside the file.
 */
#include "update/signed_download.h"

#include "update/download_file.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace vtr {

QString serverFileName(const QString &url)
{
    // StrictMode rejects a malformed URL. That gives an empty name, which signedDownload then
    // refuses.
    return QUrl(url, QUrl::StrictMode).fileName();
}

bool signedDownload(DrellsDL &dl, const QString &url, const QString &path, const SignatureVerifier &verifier,
                    const PayloadRules &rules)
{
    const QString name = serverFileName(url);
    if (name.isEmpty() || dl.isBusy())
        return false;
    const std::optional<QByteArray> signature =
        downloadBytes(url + kSignatureSuffix, kDownloadTimeoutMs, kMaxSignatureFileBytes);
    if (!signature)
        return false;
    const std::optional<SignedFacts> facts = verifier.verify(*signature, name);
    if (!facts)
        return false;
    // The download must succeed and yield a value; an empty optional counts as failure, just like
    // false.
    if (!dl.startTheStinkinDownLoad(url, path, *facts, rules.requiredHead).value_or(false))
        return false;
    if (rules.keepSignature) {
        const QString sigPath = path + kSignatureSuffix;
        // A link at the signature path is refused rather than written through.
        if (QFileInfo(sigPath).isSymLink())
            return false;
        QSaveFile file(sigPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(*signature) != signature->size() || !file.commit())
            return false;
    }
    return true;
}

} // namespace vtr
