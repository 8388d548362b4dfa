// Keys and certificates for the TLS tests: made by the openssl command line
// tool where its output is the reference, and through libcrypto where a test
// needs dates or names that the tool cannot set.
#pragma once

#include "qor/protocol/network/ssl/Flags.h"

#include <testing/TempDirTest.h>

#include <string>
#include <vector>

namespace tls_test {

// Runs /usr/bin/openssl with `arguments` in the working directory; fails the
// test unless it exits with 0. Returns its standard output.
std::string Openssl(std::vector<std::string> const& arguments);

// A self-signed P-256 certificate "cert.pem" and its key "key.pem" in the
// working directory, made by `openssl req` with `subject` ("/C=US/CN=x").
void MakeSelfSigned(std::string const& subject);

struct Pem {
    std::string key;
    std::string certificate;
};

// A self-signed P-256 certificate with the given validity ("20240101000000Z")
// and subject entries (field, value), or a certificate issued by `issuer`.
Pem MakeCertificate(std::vector<std::pair<std::string, std::string>> const& subject, std::string const& notBefore,
                    std::string const& notAfter, Pem const* issuer = nullptr);

// What a TLS client must do with a certificate issued to "localhost" that it
// trusts: connect by that name, refuse an address the certificate does not
// name, and connect anyway when verification is turned off.
struct VerifyCase {
    char const* name;
    std::string host;
    qor::protocol::network::ssl::FlagSet flags;
    bool verifies;
};
std::vector<VerifyCase> VerifyCases();

} // namespace tls_test
