/*
 * Parses and checks signature files, and hashes files with OpenSSL. verify takes the text apart
 * line by line, rebuilds the signed statement from the parsed facts with statementText, and tries
 * each stored Ed25519 key on it. verifyFile also checks the file's size and its SHA-256 from
 * fileSha256, which feeds a Sha256 one buffer at a time. A Sha256 yields a single result, after
 * which its context is freed.
 */
#include "update/signed_file.h"

#include "update/update_keys.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

namespace vtr {

namespace {

// The maker's public keys, from the build option VTR_UPDATE_PUBLIC_KEYS.
// There is room for two: when the signing key is replaced, a release carries
// both, and files signed with either are accepted.
constexpr auto kBuiltInKeys = update_keys::kConfigured;
// The build must supply one or two keys; any other count stops compilation.
static_assert(kBuiltInKeys.size() >= 1 && kBuiltInKeys.size() <= 2);

const QByteArray kFirstLine = "Vantorclip signed file 1";

bool isEmptyKey(const SignatureVerifier::PublicKey &key)
{
    for (unsigned char c : key) {
        if (c != 0)
            return false;
    }
    return true;
}

bool signatureMatches(const SignatureVerifier::PublicKey &key, const QByteArray &message, const QByteArray &signature)
{
    EVP_PKEY *pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    if (!pkey)
        return false;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool ok = false;
    // Ed25519 is checked in one shot with EVP_DigestVerify, so no digest is named at init and no
    // update calls are made.
    if (ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1) {
        ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                              static_cast<size_t>(signature.size()),
                              reinterpret_cast<const unsigned char *>(message.constData()),
                              static_cast<size_t>(message.size()))
             == 1;
    }
    // Both free calls accept null, so a failed EVP_MD_CTX_new needs no separate branch.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

// "key: value" with the key as given; the value must be non-empty.
std::optional<QByteArray> field(const QByteArray &line, const QByteArray &key)
{
    const QByteArray prefix = key + ": ";
    // A line that is exactly the prefix, e.g. "size: ", has an empty value and is refused.
    if (!line.startsWith(prefix) || line.size() == prefix.size())
        return std::nullopt;
    return line.mid(prefix.size());
}

bool isDecimal(const QByteArray &text)
{
    // At most 12 digits and no leading zero, so each size has one spelling and toLongLong cannot
    // overflow; "0" alone passes.
    if (text.isEmpty() || text.size() > 12 || (text.size() > 1 && text.startsWith('0')))
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool isLowerHex(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

QByteArray statementText(const SignedFacts &facts)
{
    return kFirstLine + "\nname: " + facts.name.toUtf8() + "\nsize: " + QByteArray::number(facts.size)
           + "\nsha256: " + facts.sha256.toHex() + "\n";
}

SignatureVerifier::SignatureVerifier()
    : SignatureVerifier(QList<PublicKey>(kBuiltInKeys.cbegin(), kBuiltInKeys.cend()))
{
}

SignatureVerifier::SignatureVerifier(const QList<PublicKey> &keys)
{
    for (const PublicKey &key : keys) {
        if (!isEmptyKey(key))
            m_keys.append(key);
    }
}

std::optional<SignedFacts> SignatureVerifier::verify(const QByteArray &signatureFile, const QString &expectedName) const
{
    if (signatureFile.size() > kMaxSignatureFileBytes || !signatureFile.endsWith('\n'))
        return std::nullopt;
    // The final LF is cut before splitting, so a well-formed file gives exactly five lines; a
    // trailing blank line would make six and fail.
    const QList<QByteArray> lines = signatureFile.chopped(1).split('\n');
    if (lines.size() != 5 || lines.at(0) != kFirstLine)
        return std::nullopt;
    const auto name = field(lines.at(1), "name");
    const auto size = field(lines.at(2), "size");
    const auto hash = field(lines.at(3), "sha256");
    const auto signature64 = field(lines.at(4), "signature");
    if (!name || !size || !hash || !signature64 || !isDecimal(*size) || hash->size() != 64 || !isLowerHex(*hash))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(*signature64, QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding refuses any stray character, and the decoded signature must be exactly 64
    // bytes.
    if (!decoded || decoded.decoded.size() != 64)
        return std::nullopt;

    SignedFacts facts;
    facts.name = QString::fromUtf8(*name);
    facts.size = size->toLongLong();
    facts.sha256 = QByteArray::fromHex(*hash);
    if (facts.name != expectedName || facts.size > kMaxSignedBytes)
        return std::nullopt;
    // The statement is rebuilt from the facts, so only one spelling of it is signed.
    const QByteArray statement = statementText(facts);
    // The file's first four lines must equal the rebuilt statement byte for byte; a name whose
    // bytes change in the UTF-8 round trip, for instance, fails here.
    if (!signatureFile.startsWith(statement))
        return std::nullopt;
    // Any one stored key suffices; with no keys, every file is refused.
    for (const PublicKey &key : m_keys) {
        if (signatureMatches(key, statement, decoded.decoded))
            return facts;
    }
    return std::nullopt;
}

bool SignatureVerifier::verifyFile(const QString &path, const QByteArray &signatureFile,
                                   const QString &expectedName) const
{
    const auto facts = verify(signatureFile, expectedName);
    const QFileInfo info(path);
    // The size is compared before hashing, so a file of the wrong length is never read.
    if (!facts || info.isSymLink() || !info.isFile() || info.size() != facts->size)
        return false;
    const QByteArray hash = fileSha256(path);
    // An unreadable file hashes to empty, which never equals the 32 parsed bytes.
    return !hash.isEmpty() && hash == facts->sha256;
}

struct Sha256::State {
    EVP_MD_CTX *ctx = nullptr;
};

Sha256::Sha256()
    : m_state(new State)
{
    m_state->ctx = EVP_MD_CTX_new();
    if (m_state->ctx)
        EVP_DigestInit_ex(m_state->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_state->ctx);
    delete m_state;
}

void Sha256::add(const char *data, qint64 size)
{
    if (m_state->ctx && size > 0)
        EVP_DigestUpdate(m_state->ctx, data, static_cast<size_t>(size));
}

QByteArray Sha256::result()
{
    QByteArray out(32, '\0');
    unsigned int n = 0;
    // On failure the context stays set and is freed by the destructor.
    if (!m_state->ctx || EVP_DigestFinal_ex(m_state->ctx, reinterpret_cast<unsigned char *>(out.data()), &n) != 1
        || n != 32)
        return {};
    // Freeing the context here makes later add calls do nothing and a second result return empty.
    EVP_MD_CTX_free(m_state->ctx);
    m_state->ctx = nullptr;
    return out;
}

QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    // Reads one mebibyte at a time, so large archives are hashed without being loaded whole; a
    // read error discards the partial hash.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.add(buffer.constData(), n);
    }
    return hash.result();
}

} // namespace vtr
