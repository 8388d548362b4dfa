/*
 * Manages TLS certificate material for the process. Store paths and the update command live in one
 * settings object guarded by a mutex, and every getter copies it under the lock. The remaining
 * functions do five jobs: create the store directories, run the configured update command, point
 * an SSL context at the root store directory, write a self-signed RSA certificate with its private
 * key, and convert a base64 DER certificate into PEM text. OpenSSL objects and FILE handles are
 * held in unique_ptrs with matching free functions, so early returns release them.
 */
#include <halvoran/application/core/ssl/CertificateStore.h>

#include <halvoran/application/core/FileUtilities.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/filesystem/operations.hpp>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Halvoran::Application::Core::Ssl {

namespace {

// Guards the function-local static below. GetCertificateStoreSettings returns a copy, so no caller
// keeps a reference that a concurrent Set could change.
std::mutex settingsMutex;
CertificateStoreSettings& CurrentSettings()
{
    static CertificateStoreSettings settings;
    return settings;
}

// Adapts an OpenSSL free function to unique_ptr's deleter interface.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The key file is created owner-only, and tightened when it already existed.
File OpenPrivate(std::string const& path)
{
    // The 0600 mode in open applies only when the file is created, which is why fchmod follows. On
    // fdopen failure the descriptor is closed here and a null File is returned; on success the
    // FILE owns the descriptor.
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    ::fchmod(fd, 0600);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return File(file);
}

void CreateStoreDirectory(std::string const& path)
{
    boost::system::error_code ec;
    boost::filesystem::create_directories(path, ec);
    if (ec)
        throw std::runtime_error("Failed to create basalt certificate directory at " + path +
                                 ". Error message was: " + ec.message());
}

std::uint64_t NextSerial()
{
    thread_local std::mt19937_64 generator{std::random_device{}()};
    for (;;) {
        std::uint64_t const value = generator();
        if ((value >> 63) == 0)
            return value;
    }
}

// A length of -1 makes OpenSSL take the length of the C string, and a location of -1 appends the
// entry after the existing ones.
bool AddNameEntry(X509_NAME* name, char const* field, std::string const& value)
{
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC, reinterpret_cast<unsigned char const*>(value.c_str()),
                                      -1, -1, 0) == 1;
}

} // namespace

void SetCertificateStoreSettings(CertificateStoreSettings settings)
{
    std::lock_guard lock(settingsMutex);
    CurrentSettings() = std::move(settings);
}

CertificateStoreSettings GetCertificateStoreSettings()
{
    std::lock_guard lock(settingsMutex);
    return CurrentSettings();
}

std::string LocalCertificateStorePath() { return GetCertificateStoreSettings().localStorePath; }

std::string LocalStoreExtensionType() { return ".crt"; }

std::string RootCertificateStorePath() { return GetCertificateStoreSettings().rootStorePath; }

std::string RootStoreExtensionType() { return ".pem"; }

void InitialiseLocalCertificateStore()
{
    CertificateStoreSettings const settings = GetCertificateStoreSettings();
    CreateStoreDirectory(settings.localStorePath);
    CreateStoreDirectory(settings.rootStorePath);
}

void UpdateOSCertificateStore()
{
    // std::system returns a wait status. Non-zero low 7 bits mean the process ended by a signal;
    // otherwise the exit code is in bits 8 to 15. For example, status 512 reports error code 2. A
    // return of -1 also has low bits set, so it is reported as abnormal termination.
    int const status = std::system(GetCertificateStoreSettings().updateCommand.c_str());
    if (status == 0)
        return;
    if ((status & 0x7f) != 0)
        throw std::runtime_error("Failed to update certificate store. Abnormal process termination.");
    throw std::runtime_error("Failed to update certificate store. Error code was: " +
                             std::to_string((status >> 8) & 0xff));
}

bool SetDefaultVerifyPaths(SSL_CTX* context)
{
    // Passes no CA file and the root store directory as the CA path; OpenSSL then looks
    // certificates up by hashed file name in that directory.
    return SSL_CTX_load_verify_locations(context, nullptr, RootCertificateStorePath().c_str()) == 1;
}

bool SetDefaultVerifyPaths(boost::asio::ssl::context& context)
{
    return SetDefaultVerifyPaths(context.native_handle());
}

// Returns false on any failure, without throwing. The certificate is self-signed: its issuer is
// its own subject, and it is signed with its own 2048-bit RSA key using SHA-256. It is valid from
// now for validityDays * 86400 seconds; for example, 365 days gives 31,536,000 seconds.
bool GenerateX509(std::string const& certificatePath, std::string const& privateKeyPath, std::int64_t validityDays,
                  std::string const& name)
{
    CreateParentDirectories(certificatePath);
    CreateParentDirectories(privateKeyPath);
    File certificateFile(std::fopen(certificatePath.c_str(), "wb"));
    File keyFile = OpenPrivate(privateKeyPath);
    if (!certificateFile || !keyFile)
        return false;

    Key key(EVP_RSA_gen(2048));
    Certificate certificate(X509_new());
    if (!key || !certificate)
        return false;

    std::time_t now = std::time(nullptr);
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    bool const built =
        ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), NextSerial()) == 1 &&
        X509_time_adj(X509_getm_notBefore(certificate.get()), 0, &now) != nullptr &&
        X509_time_adj(X509_getm_notAfter(certificate.get()), static_cast<long>(validityDays * 86400), &now) != nullptr &&
        X509_set_pubkey(certificate.get(), key.get()) == 1 && AddNameEntry(subject, "O", "Halvoran") &&
        AddNameEntry(subject, "OU", "BASALT") && AddNameEntry(subject, "CN", "BASALT-" + name) &&
        X509_set_issuer_name(certificate.get(), subject) == 1 &&
        X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    if (!built)
        return false;

    int const keyWritten = PEM_write_PKCS8PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    int const certificateWritten = PEM_write_X509(certificateFile.get(), certificate.get());
    // A full disk may only show when the buffered data reach the file.
    bool const keyClosed = std::fclose(keyFile.release()) == 0;
    bool const certificateClosed = std::fclose(certificateFile.release()) == 0;
    return keyWritten == 1 && certificateWritten == 1 && keyClosed && certificateClosed;
}

// Returns an empty string on every failure. The source BIO is freed by hand only before the push;
// after BIO_push it belongs to the decoder chain, which BIO_free_all releases.
std::string ConvertDerToPem(std::string derBase64)
{
    Bio decoder(BIO_new(BIO_f_base64()));
    BIO* source = BIO_new_mem_buf(derBase64.c_str(), -1);
    if (!decoder || !source) {
        BIO_free(source);
        return {};
    }
    BIO_set_flags(decoder.get(), BIO_FLAGS_BASE64_NO_NL);
    BIO_push(decoder.get(), source);

    // Base64 yields 3 bytes per 4 characters, so 1,600 characters give a buffer of 1,201 bytes.
    std::vector<unsigned char> der(derBase64.size() / 4 * 3 + 1);
    std::size_t kept = 0;
    // Reads until the buffer is full or BIO_read reports no more data or an error.
    while (kept < der.size()) {
        int const read = BIO_read(decoder.get(), der.data() + kept, static_cast<int>(der.size() - kept));
        if (read <= 0)
            break;
        kept += static_cast<std::size_t>(read);
    }

    unsigned char const* cursor = der.data();
    Certificate certificate(d2i_X509(nullptr, &cursor, static_cast<long>(kept)));
    if (!certificate)
        return {};
    Bio pem(BIO_new(BIO_s_mem()));
    if (!pem || PEM_write_bio_X509(pem.get(), certificate.get()) != 1)
        return {};
    char* data = nullptr;
    long const size = BIO_get_mem_data(pem.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace Halvoran::Application::Core::Ssl
