/*
 * Builds the keys and certificates that the TLS tests use, either by running the openssl command
 * line tool in the working directory or in memory through libcrypto. MakeCertificate creates a
 * P-256 key and a version 3 certificate with serial 1, the given validity and the given subject.
 * It signs the certificate with SHA-256, using either its own key, in which case it is marked as a
 * CA, or an issuer's key read back from that issuer's PEM text. Owning pointers with per-type
 * deleters free every OpenSSL object, including when Check throws partway through. VerifyCases
 * lists which host and flag combinations a client's verification must accept or refuse.
 */
#include "TlsFixture.h"

#include <testing/Subprocess.h>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tls_test {

namespace {

// Adapts an OpenSSL free function into a unique_ptr deleter, so each object is released when its
// owner leaves scope on any path.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// BIO_get_mem_data points `data` at the BIO's own buffer and returns its length, so the bytes are
// copied into the string before the BIO is freed.
std::string Drain(BIO* bio)
{
    char* data = nullptr;
    long const size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Turns a failed OpenSSL call into an exception carrying the step's name, so the failing test
// shows which step broke.
void Check(bool ok, char const* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace

std::string Openssl(std::vector<std::string> const& arguments)
{
    auto const result = testing_support::RunProcess("/usr/bin/openssl", arguments, {"PATH=/usr/bin:/bin"});
    // EXPECT rather than ASSERT: a non-zero exit is recorded with the tool's standard error, but
    // standard output is still returned.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
}

void MakeSelfSigned(std::string const& subject)
{
    // -nodes writes the key unencrypted, and -days 30 counts the validity from the moment the tool
    // runs.
    Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             "key.pem", "-out", "cert.pem", "-subj", subject, "-days", "30"});
}

Pem MakeCertificate(std::vector<std::pair<std::string, std::string>> const& subject, std::string const& notBefore,
                    std::string const& notAfter, Pem const* issuer)
{
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "EVP_EC_gen");
    X509Ptr certificate(X509_new());
    // The stored value 2 means X.509 version 3, which extensions such as basicConstraints require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // The text uses the GeneralizedTime form, for example "20240101000000Z"; the call returns 1
    // only if it accepts the text.
    Check(ASN1_TIME_set_string(X509_getm_notBefore(certificate.get()), notBefore.c_str()) == 1, "notBefore");
    Check(ASN1_TIME_set_string(X509_getm_notAfter(certificate.get()), notAfter.c_str()) == 1, "notAfter");
    X509_NAME* name = X509_get_subject_name(certificate.get());
    // A length of -1 reads each value up to its NUL, and location -1 with set 0 appends each entry
    // as a new RDN in the given order.
    for (auto const& [field, value] : subject)
        Check(X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                         reinterpret_cast<unsigned char const*>(value.c_str()), -1, -1, 0)
                  == 1,
              "X509_NAME_add_entry_by_txt");
    X509_set_pubkey(certificate.get(), key.get());

    KeyPtr issuerKey;
    X509Ptr issuerCertificate;
    if (issuer) {
        // The issuer's PEM texts are parsed back from memory; with no password callback, the
        // issuer's key must be unencrypted.
        BioPtr keyBio(BIO_new_mem_buf(issuer->key.data(), static_cast<int>(issuer->key.size())));
        issuerKey.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
        BioPtr certBio(BIO_new_mem_buf(issuer->certificate.data(), static_cast<int>(issuer->certificate.size())));
        issuerCertificate.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
        Check(issuerKey && issuerCertificate, "issuer");
        // Copying the issuer's subject into this issuer field is what lets a verifier link the
        // certificate to the issuer's certificate.
        X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuerCertificate.get()));
    } else {
        // A self-signed certificate names itself as issuer.
        X509_set_issuer_name(certificate.get(), name);
        // Self-signed ones also serve as the root of a chain.
        X509_EXTENSION* ca = X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "critical,CA:TRUE");
        Check(ca != nullptr, "basicConstraints");
        X509_add_ext(certificate.get(), ca, -1);
        // X509_add_ext stores its own copy, so the local extension is freed right away.
        X509_EXTENSION_free(ca);
    }
    // Signs with the issuer's key when one is given, otherwise with the certificate's own key;
    // X509_sign returns the signature size, which is 0 on failure.
    Check(X509_sign(certificate.get(), issuer ? issuerKey.get() : key.get(), EVP_sha256()) > 0, "X509_sign");

    Pem pem;
    BioPtr keyOut(BIO_new(BIO_s_mem()));
    // A null cipher writes the private key as unencrypted PEM.
    PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    pem.key = Drain(keyOut.get());
    BioPtr certOut(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certOut.get(), certificate.get());
    pem.certificate = Drain(certOut.get());
    return pem;
}

std::vector<VerifyCase> VerifyCases()
{
    using qor::protocol::network::ssl::Flags;
    return {
        {"trusted and named", "localhost", {Flags::UseTls}, true},
        {"address not in the certificate", "127.0.0.1", {Flags::UseTls}, false},
        {"verification turned off", "127.0.0.1", {Flags::UseTls, Flags::NoVerifyPeer}, true},
    };
}

} // namespace tls_test
