#pragma once

#include "shared/app_state.h"
#include "update/signed_file.h"

#include <QByteArray>
#include <QString>

namespace vtr::test {

// An Ed25519 key pair made for one test run: signs files the way the maker
// publishes them, and gives a verifier that knows only its public key.
class TestSigningKey {
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    SignatureVerifier::PublicKey publicKey() const;
    SignatureVerifier verifier() const;
    QString publicKeyHex() const;

    // The signature file of content published as name for a release (the
    // program's own by default; empty: a statement without a version line).
    QByteArray signatureFile(const QString &name, const QByteArray &content,
                             const QString &version = kBuiltinVersion) const;
    // The signature file of any facts (a statement that lies about the file).
    QByteArray signatureFileFor(const SignedFacts &facts) const;
    QByteArray sign(const QByteArray &message) const;

private:
    void *m_key = nullptr; // EVP_PKEY
};

// A zip or tar archive made by libarchive. Each entry: name and content; a
// content starting with "->" makes a symbolic link to the rest.
struct ArchiveEntry {
    QString name;
    QByteArray content;
    bool executable = false;
    bool hardLink = false; // a hard link to the entry named by content
};
QByteArray makeArchive(const QList<ArchiveEntry> &entries, const QString &format = QStringLiteral("zip"));

// One file of `size` zero bytes, which compress to almost nothing: a zip
// (deflated) or, for "sparse tar", a tar whose file is one hole with a
// single byte "x" at its end (stored as a sparse file, so only that byte is
// in the archive).
QByteArray makeZerosArchive(const QString &name, qint64 size, const QString &format);

} // namespace vtr::test
