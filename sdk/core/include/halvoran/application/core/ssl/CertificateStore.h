// Where the system keeps trusted CA certificates, and a few operations on
// them: creating the store directories, rebuilding the operating system's
// trust store, pointing TLS contexts at it, generating self-signed
// certificates and turning Base64 DER into PEM.
//
// The local store holds the product's own ".crt" files among the system's
// locally added CA certificates; the root store is the system's directory of
// trusted ".pem" certificates. Both directories and the update command are
// settings, so that tests and unusual hosts can move them. No function keeps
// shared state except those settings, which are guarded.
#pragma once

#include <cstdint>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace boost::asio::ssl {
class context;
}

namespace Halvoran::Application::Core::Ssl {

struct CertificateStoreSettings {
    std::string localStorePath = "/usr/local/share/ca-certificates/basalt/";
    std::string rootStorePath = "/etc/ssl/certs/";
    // Run through the system shell by UpdateOSCertificateStore.
    std::string updateCommand = "update-ca-certificates -f";
};

// Process-wide; thread-safe.
void SetCertificateStoreSettings(CertificateStoreSettings settings);
CertificateStoreSettings GetCertificateStoreSettings();

std::string LocalCertificateStorePath();
std::string LocalStoreExtensionType(); // ".crt"
std::string RootCertificateStorePath();
std::string RootStoreExtensionType(); // ".pem"

// Creates the local and then the root store directory with their parents.
// Throws std::runtime_error for the first one that cannot be created.
void InitialiseLocalCertificateStore();

// Runs the update command and waits for it; throws std::runtime_error when it
// ends abnormally or with a non-zero code.
void UpdateOSCertificateStore();

// Adds the root store directory as the context's CA directory; true when
// OpenSSL accepts it.
bool SetDefaultVerifyPaths(SSL_CTX* context);
bool SetDefaultVerifyPaths(boost::asio::ssl::context& context);

// Writes a new RSA-2048 key (unencrypted PKCS #8 PEM, readable by its owner
// only) and a self-signed SHA-256 certificate valid for `validityDays` with
// OU "BASALT" and CN "BASALT-" + name. False when a file cannot be written.
bool GenerateX509(std::string const& certificatePath, std::string const& privateKeyPath, std::int64_t validityDays,
                  std::string const& name);

// The PEM text of a Base64 DER certificate; empty for anything else.
std::string ConvertDerToPem(std::string derBase64);

} // namespace Halvoran::Application::Core::Ssl
