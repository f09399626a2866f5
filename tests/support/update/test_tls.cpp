/*
 * Builds a two-level certificate chain in memory with OpenSSL: a self-signed P-256 authority, and
 * a server certificate it signs for 127.0.0.1. Both certificates and the server key are then
 * turned into Qt types by way of PEM text. OpenSSL objects are held in unique_ptrs with their free
 * functions, so every early return releases them. make() returns whatever it had finished by then,
 * leaving a member null when a step fails, which is what isNull reports.
 */
#include "test_tls.h"

#include <QSslConfiguration>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace vtr::test {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr newKey()
{
    // EVP_EC_gen returns null when it fails, and make() checks for that before using the key.
    return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

bool addExtension(X509 *cert, X509V3_CTX *ctx, int nid, const char *value)
{
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    // X509_add_ext copies the extension, so the local one is freed whether or not adding it
    // worked.
    const bool ok = ext && X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `key` named `commonName`, issued by `issuer` (signed with
// issuerKey), or by itself when issuer is null.
CertPtr makeCertificate(EVP_PKEY *key, const char *commonName, long serial, X509 *issuer, EVP_PKEY *issuerKey)
{
    CertPtr cert(X509_new(), X509_free);
    X509 *x = cert.get();
    // Version value 2 means X.509 v3, the version that can carry extensions. Validity runs from an
    // hour in the past to a day ahead, so the certificate is already valid when it is made.
    if (!x || X509_set_version(x, 2) != 1 || ASN1_INTEGER_set(X509_get_serialNumber(x), serial) != 1
        || !X509_gmtime_adj(X509_getm_notBefore(x), -3600) || !X509_gmtime_adj(X509_getm_notAfter(x), 86400)
        || X509_set_pubkey(x, key) != 1)
        return CertPtr(nullptr, X509_free);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(commonName), -1, -1,
                               0);
    // With no issuer, the issuer name is the certificate's own subject, which makes it
    // self-signed.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context names the issuer so that the authority key identifier can be taken from the
    // issuer's subject key identifier.
    X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
    const bool authority = issuer == nullptr;
    const bool ok =
        addExtension(x, &ctx, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE")
        && addExtension(x, &ctx, NID_key_usage,
                        authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment")
        && addExtension(x, &ctx, NID_subject_key_identifier, "hash")
        && (authority
            || (addExtension(x, &ctx, NID_authority_key_identifier, "keyid:always")
                && addExtension(x, &ctx, NID_ext_key_usage, "serverAuth")
                && addExtension(x, &ctx, NID_subject_alt_name, "IP:127.0.0.1")));
    if (!ok || X509_sign(x, issuerKey, EVP_sha256()) <= 0)
        return CertPtr(nullptr, X509_free);
    return cert;
}

template <typename Write> QByteArray pem(Write write)
{
    BIO *bio = BIO_new(BIO_s_mem());
    QByteArray text;
    if (bio && write(bio)) {
        char *data = nullptr;
        // The data pointer points into the BIO's own buffer, so the QByteArray copies it before
        // BIO_free releases that buffer.
        const long n = BIO_get_mem_data(bio, &data);
        text = QByteArray(data, n);
    }
    BIO_free(bio);
    return text;
}

QSslCertificate toQt(X509 *cert)
{
    if (!cert)
        return QSslCertificate();
    return QSslCertificate(pem([cert](BIO *bio) { return PEM_write_bio_X509(bio, cert) == 1; }));
}

} // namespace

TestTls TestTls::make()
{
    TestTls tls;
    const KeyPtr authorityKey = newKey();
    const KeyPtr serverKey = newKey();
    if (!authorityKey || !serverKey)
        return tls;
    const CertPtr authority =
        makeCertificate(authorityKey.get(), "Vantorclip test authority", 1, nullptr, authorityKey.get());
    if (!authority)
        return tls;
    const CertPtr server = makeCertificate(serverKey.get(), "127.0.0.1", 2, authority.get(), authorityKey.get());
    tls.authority = toQt(authority.get());
    tls.server = toQt(server.get());
    // The private key is written as unencrypted PEM and read back as an EC key.
    tls.serverKey =
        QSslKey(pem([&](BIO *bio) {
                    return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
                }),
                QSsl::Ec);
    return tls;
}

void TestTls::trustInThisProcess() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Only requests set up after this call start from the widened default.
    config.addCaCertificate(authority);
    QSslConfiguration::setDefaultConfiguration(config);
}

} // namespace vtr::test
