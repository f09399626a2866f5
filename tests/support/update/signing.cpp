/*
 * Backs the test signing key with an OpenSSL Ed25519 EVP_PKEY held as an untyped pointer, and
 * builds in memory the archives the update tests hand to the updater, using libarchive. A
 * signature file is the statement text followed by one line holding the base64 signature of
 * exactly that text, so the bytes a verifier reads back are the bytes that were signed. Both
 * archive builders write through appendOut, which appends every block libarchive emits to a
 * QByteArray, so nothing touches disk.
 */
#include "signing.h"

#include <QCryptographicHash>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

namespace vtr::test {

TestSigningKey::TestSigningKey()
{
    // Generates a fresh key pair; m_key stays null unless both the context and the key generation
    // succeed, and the context is freed in every case.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY *key = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx) == 1)
        EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    m_key = key;
}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY *>(m_key));
}

SignatureVerifier::PublicKey TestSigningKey::publicKey() const
{
    SignatureVerifier::PublicKey raw{};
    // n carries the buffer size into OpenSSL and the written length back out.
    size_t n = raw.size();
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY *>(m_key), raw.data(), &n);
    return raw;
}

SignatureVerifier TestSigningKey::verifier() const
{
    return SignatureVerifier({publicKey()});
}

QString TestSigningKey::publicKeyHex() const
{
    const auto raw = publicKey();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw.data()), raw.size()).toHex());
}

QByteArray TestSigningKey::sign(const QByteArray &message) const
{
    // Ed25519 signatures are 64 bytes, and Ed25519 signs the whole message in one pass with no
    // separate digest, which is why the digest type passed to the init is null.
    QByteArray signature(64, '\0');
    size_t n = 64;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY *>(m_key));
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &n,
                   reinterpret_cast<const unsigned char *>(message.constData()), static_cast<size_t>(message.size()));
    EVP_MD_CTX_free(ctx);
    return signature;
}

QByteArray TestSigningKey::signatureFileFor(const SignedFacts &facts) const
{
    // The statement is both signed and copied verbatim ahead of the signature line.
    const QByteArray statement = statementText(facts);
    return statement + "signature: " + sign(statement).toBase64() + "\n";
}

QByteArray TestSigningKey::signatureFile(const QString &name, const QByteArray &content, const QString &version) const
{
    SignedFacts facts;
    facts.name = name;
    // Size and SHA-256 are taken from the content itself, so these facts are true;
    // signatureFileFor is the way to sign facts that are not.
    facts.size = content.size();
    facts.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    facts.version = version;
    return signatureFileFor(facts);
}

namespace {
// Write callback for libarchive: returning the full length tells it every byte was accepted.
la_ssize_t appendOut(struct archive *, void *data, const void *buffer, size_t length)
{
    static_cast<QByteArray *>(data)->append(static_cast<const char *>(buffer), static_cast<qsizetype>(length));
    return static_cast<la_ssize_t>(length);
}
} // namespace

QByteArray makeArchive(const QList<ArchiveEntry> &entries, const QString &format)
{
    QByteArray out;
    struct archive *a = archive_write_new();
    // Any format other than "zip" gives a restricted pax tar.
    if (format == u"zip")
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    archive_write_open(a, &out, nullptr, appendOut, nullptr);
    for (const ArchiveEntry &e : entries) {
        struct archive_entry *entry = archive_entry_new();
        const QByteArray name = e.name.toUtf8();
        archive_entry_set_pathname(entry, name.constData());
        // A hard-link entry has size 0 and names its target in content instead of holding data.
        if (e.hardLink) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_hardlink(entry, e.content.constData());
            archive_entry_set_size(entry, 0);
            archive_write_header(a, entry);
        } else if (e.content.startsWith("->")) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, e.content.mid(2).constData());
            archive_write_header(a, entry);
        } else if (e.name.endsWith(u'/')) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            archive_write_header(a, entry);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, e.executable ? 0755 : 0644);
            archive_entry_set_size(entry, e.content.size());
            archive_write_header(a, entry);
            archive_write_data(a, e.content.constData(), static_cast<size_t>(e.content.size()));
        }
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

QByteArray makeZerosArchive(const QString &name, qint64 size, const QString &format)
{
    QByteArray out;
    struct archive *a = archive_write_new();
    const bool sparse = format == u"sparse tar";
    if (sparse)
        archive_write_set_format_pax(a);
    else
        archive_write_set_format_zip(a);
    archive_write_open(a, &out, nullptr, appendOut, nullptr);
    struct archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.toUtf8().constData());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, size);
    if (sparse) {
        // One data region of a single byte at offset size-1: for size 1000 the file is a 999-byte
        // hole followed by the byte at offset 999, which is the "x" written next.
        archive_entry_sparse_add_entry(entry, size - 1, 1);
        archive_write_header(a, entry);
        archive_write_data(a, "x", 1);
    } else {
        archive_write_header(a, entry);
        // Zeros go out in 1 MiB chunks, with the last chunk cut to what is left: 2.5 MiB is
        // written as 1, 1 and 0.5 MiB.
        const QByteArray zeros(1 << 20, '\0');
        for (qint64 left = size; left > 0; left -= zeros.size())
            archive_write_data(a, zeros.constData(), static_cast<size_t>(qMin<qint64>(left, zeros.size())));
    }
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

} // namespace vtr::test
