/*
 * Loads a PEM private key and certificate, either from files or from strings, and keeps their text
 * in shared buffers. Every constructor ends in ReadCertificateProperties. That step parses both
 * texts with OpenSSL, checks that the key belongs to the certificate, and records the subject and
 * the validity window. Any failure throws certificate::Error, so a constructed object always holds
 * a matching pair. The raw texts stay available through GetKey and GetCert for a TLS context to
 * use.
 */
#include "qor/protocol/network/ssl/Certificate.h"

#include "qor/protocol/network/ssl/Bio.h"

#include <qor/container/Buffer.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <ctime>
#include <limits>

namespace qor::protocol::network::ssl {

namespace certificate {

namespace {

// Maps each error type to its message; a value outside the enum falls through the switch and
// throws invalid_argument instead.
char const* ErrorText(error::Type type)
{
    switch (type) {
    case error::Type::CertificateLoad:
        return "Failed to load certificate";
    case error::Type::PrivateKeyLoad:
        return "Failed to load private key";
    case error::Type::KeyMismatch:
        return "Couldn't authenticate the certificate using the provided key";
    }
    throw std::invalid_argument("Unknown error type");
}

} // namespace

Error::Error(error::Type type) : std::runtime_error(ErrorText(type)), type_(type) {}

} // namespace certificate

namespace {

using X509Ptr = std::unique_ptr<X509, DeleterFromFn<decltype(&X509_free), &X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, DeleterFromFn<decltype(&EVP_PKEY_free), &EVP_PKEY_free>>;

// The memory BIO reads the bytes in place, so the buffer must outlive it. Text longer than INT_MAX
// cannot be passed as the int length, so it gives an empty Bio, which the callers treat as a load
// failure.
Bio ReadOnlyBio(boost::string_view text)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return Bio();
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// A null time, or one OpenSSL cannot parse, throws CertificateLoad; the result has whole-second
// precision.
Certificate::TimePoint ToTimePoint(ASN1_TIME const* time)
{
    std::tm utc{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &utc) != 1)
        throw certificate::Error(certificate::error::Type::CertificateLoad);
    // timegm reads the fields as UTC, whatever the host's zone.
    std::chrono::seconds const since_epoch(::timegm(&utc));
    return Certificate::TimePoint(since_epoch);
}

} // namespace

Certificate::Certificate(boost::filesystem::path const& key, boost::filesystem::path const& certificate)
    : key_(qor::container::Buffer::FromFile(key)), certificate_(qor::container::Buffer::FromFile(certificate))
{
    ReadCertificateProperties();
}

// Expects the files key.pem and cert.pem inside the given directory.
Certificate::Certificate(boost::filesystem::path const& directory)
    : Certificate(directory / "key.pem", directory / "cert.pem")
{
}

Certificate::Certificate(std::string key, std::string certificate)
    : key_(std::make_shared<qor::container::Buffer>(std::move(key))),
      certificate_(std::make_shared<qor::container::Buffer>(std::move(certificate)))
{
    ReadCertificateProperties();
}

boost::string_view Certificate::GetKey() const
{
    auto const view = key_->ToStringView();
    return {view.data(), view.size()};
}

boost::string_view Certificate::GetCert() const
{
    auto const view = certificate_->ToStringView();
    return {view.data(), view.size()};
}

std::string const& Certificate::GetSubject() const
{
    // When the subject could not be printed, this shared empty string is returned.
    static std::string const none;
    return subject_ ? *subject_ : none;
}

void Certificate::ReadCertificateProperties()
{
    // The configuration file is not loaded: it could change how keys and
    // certificates are read for the whole process.
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS
                            | OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_NO_LOAD_CONFIG,
                        nullptr);

    // PEM_read_bio_X509_AUX takes only the first certificate in the text; any further chain
    // certificates are left for the TLS context.
    X509Ptr certificate;
    if (Bio bio = ReadOnlyBio(GetCert()))
        certificate.reset(PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr));
    if (!certificate)
        throw certificate::Error(certificate::error::Type::CertificateLoad);

    KeyPtr key;
    // An empty pass phrase callback keeps OpenSSL from prompting on the terminal.
    static constexpr pem_password_cb* no_pass_phrase = [](char*, int, int, void*) { return 0; };
    if (Bio bio = ReadOnlyBio(GetKey()))
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr));
    if (!key)
        throw certificate::Error(certificate::error::Type::PrivateKeyLoad);

    // Returns 1 only when the key is the private half of the certificate's public key.
    if (X509_check_private_key(certificate.get(), key.get()) != 1)
        throw certificate::Error(certificate::error::Type::KeyMismatch);

    // Cleared first so that a print that fails leaves no subject at all.
    subject_.reset();
    if (Bio bio{BIO_new(BIO_s_mem())}) {
        // With flags 0 the name is printed in OpenSSL's older one-line form; a negative result
        // leaves the subject unset.
        if (X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificate.get()), 0, 0) >= 0) {
            try {
                subject_ = BioToString(bio);
            } catch (std::runtime_error const&) {
                // A certificate without a printable subject is still usable.
            }
        }
    }

    // The validity window comes from notBefore and notAfter; a missing or unreadable time fails
    // the whole load.
    issued_ = ToTimePoint(X509_get0_notBefore(certificate.get()));
    expires_ = ToTimePoint(X509_get0_notAfter(certificate.get()));
}

} // namespace qor::protocol::network::ssl
