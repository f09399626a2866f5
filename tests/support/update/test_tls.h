#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace vtr::test {

// A certificate authority made for one test run, and a server certificate it
// issued for the address 127.0.0.1 (made with OpenSSL, nothing read from
// disk). Once the authority is trusted, a local HTTPS server passes the
// program's own TLS checks: the tests ignore no TLS error.
struct TestTls {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // Null certificates when OpenSSL could not make them.
    static TestTls make();
    bool isNull() const { return authority.isNull() || server.isNull() || serverKey.isNull(); }
    // Adds the authority to this process's default TLS settings, which every
    // request starts from.
    void trustInThisProcess() const;
};

} // namespace vtr::test
