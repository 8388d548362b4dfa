// One salt of the file store: 16 random bytes in a file named after the
// salt id's hash, created on first use and readable by its owner only.
// Creating a salt file is not guarded; the first use of a salt id must not
// run in two threads at once.
#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Halvoran::Encryption {

class CryptographicSalt {
public:
    // Reads the salt file, creating it first when missing.
    CryptographicSalt(std::string const& saltId, boost::filesystem::path const& directory);

    std::string Get() const { return salt_; }

    // 16 bytes from OpenSSL's generator; throws std::runtime_error
    // "Failed to initialise random buffer" when it fails.
    static std::string GenerateSalt();
    bool HasSaltFile() const;
    void MakeSaltFile() const;
    std::string ReadSaltFile() const;

private:
    std::string salt_;
    boost::filesystem::path path_;
};

} // namespace Halvoran::Encryption
