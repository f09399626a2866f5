#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vtr {

// Everything the program downloads and later runs or installs (the update
// archive, the setup archive, the media tool) is published with a signature
// file beside it: the same URL followed by ".sig". That file holds a
// statement of the file's server name, byte size and SHA-256, signed with the
// maker's Ed25519 key:
//
//     Vantorclip signed file 1
//     name: Vantorclip.rar
//     size: 1234567
//     sha256: <64 lower-case hex digits>
//     signature: <base64 of the 64-byte Ed25519 signature of the four lines above>
//
// Each line ends with LF; the signature covers the first four lines exactly as
// they stand, their line ends included. Signing the name keeps a genuine file
// from being served in place of another one (a genuine archive as the tool).

// Largest file a statement may announce.
inline constexpr qint64 kMaxSignedBytes = qint64(1) << 30;
// Largest signature file read.
inline constexpr qint64 kMaxSignatureFileBytes = 4096;
inline const QString kSignatureSuffix = QStringLiteral(".sig");

struct SignedFacts {
    QString name;      // the file's name on the server
    qint64 size = 0;   // bytes
    QByteArray sha256; // 32 bytes
};

// The four signed lines for the given facts.
QByteArray statementText(const SignedFacts &facts);

// Checks signature files against public keys. A default-constructed verifier
// knows only the keys built into the program, which the build sets
// (VTR_UPDATE_PUBLIC_KEYS); nothing in the environment or the settings can
// add one.
class SignatureVerifier {
public:
    using PublicKey = std::array<unsigned char, 32>; // raw Ed25519 public key

    SignatureVerifier();
    // Other keys in place of the built-in ones. Only tests make their own.
    explicit SignatureVerifier(const QList<PublicKey> &keys);

    // The keys it checks against.
    const QList<PublicKey> &keys() const { return m_keys; }

    // The facts of a signature file when it is well formed, signed by one of
    // the keys and names expectedName (exactly); otherwise no value.
    std::optional<SignedFacts> verify(const QByteArray &signatureFile, const QString &expectedName) const;

    // Whether the file at path is the one the signature file vouches for
    // under expectedName: signature, size and SHA-256. A link is refused.
    bool verifyFile(const QString &path, const QByteArray &signatureFile, const QString &expectedName) const;

private:
    QList<PublicKey> m_keys;
};

// SHA-256 over data that arrives in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;
    void add(const char *data, qint64 size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    QByteArray result(); // 32 bytes; the object is spent afterwards

private:
    struct State;
    State *m_state;
};

// SHA-256 of a whole file; empty when it cannot be read.
QByteArray fileSha256(const QString &path);

} // namespace vtr
