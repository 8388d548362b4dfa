// Md5: the MD5 digest (RFC 1321) of a byte string, computed on construction.
#pragma once

#include <qor/hash/Export.h>

#include <boost/utility/string_view.hpp>

#include <array>
#include <cstddef>
#include <string>

namespace qor::hash {

class QOR_HASH_API Md5 {
public:
    using Digest = std::array<unsigned char, 16>;

    explicit Md5(boost::string_view data);
    Md5(void const* data, std::size_t size);

    Digest const& GetDigest() const noexcept { return digest_; }

    // The digest as 32 lower-case hexadecimal digits.
    std::string GetHexString() const;

private:
    Digest digest_{};
};

} // namespace qor::hash
