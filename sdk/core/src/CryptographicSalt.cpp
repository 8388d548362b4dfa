/*
 * Holds a 16-byte random salt for an id, stored in a directory under a file named from
 * StringHashText of the id plus ".salt". Construction creates the file when it is missing or when
 * a directory stands at that path, then reads the file back. The salt in memory is therefore
 * whatever the file held at that moment, and a failure to create the file surfaces as a failure of
 * that read.
 */
#include <halvoran/encryption/CryptographicSalt.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/encryption/Encryption.h>
#include <halvoran/platformconfiguration/Exception.h>

#include <boost/filesystem/operations.hpp>

#include <openssl/rand.h>

#include <stdexcept>

namespace Halvoran::Encryption {
namespace fs = boost::filesystem;

CryptographicSalt::CryptographicSalt(std::string const& saltId, fs::path const& directory)
    : path_(directory / (StringHashText(saltId) + ".salt"))
{
    if (!HasSaltFile())
        MakeSaltFile();
    salt_ = ReadSaltFile();
}

std::string CryptographicSalt::GenerateSalt()
{
    std::string salt(16, '\0');
    // RAND_bytes returns 1 only when it could produce cryptographically strong bytes; anything
    // else throws instead of yielding a weak salt.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("Failed to initialise random buffer");
    return salt;
}

bool CryptographicSalt::HasSaltFile() const
{
    // A directory at the salt path counts as no file.
    return fs::exists(path_) && !fs::is_directory(path_);
}

void CryptographicSalt::MakeSaltFile() const
{
    std::string const salt = GenerateSalt();
    Application::Core::CreateParentDirectories(path_);
    // The verified write creates the file owner-only and never leaves a
    // truncated salt behind, which would silently change every key.
    try {
        Application::Core::Filesystem().VerifiedFileWrite(path_, salt);
    } catch (PlatformConfiguration::exception const&) {
        // Reported by the read that follows.
    }
}

std::string CryptographicSalt::ReadSaltFile() const { return Application::Core::ReadFileAsString(path_); }

} // namespace Halvoran::Encryption
