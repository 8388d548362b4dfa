// The EVP layer re-creates its provider context on every initialisation,
// which costs as much as hashing a short text; the plain MD5 functions,
// deprecated in OpenSSL 3 but kept, do not.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "halvoran/application/core/Checksum.h"

#include <boost/algorithm/hex.hpp>
#include <fmt/format.h>
#include <openssl/md5.h>
#include <zlib.h>

#include <iterator>

namespace Halvoran::Application::Core {

std::uint32_t CalculateCRC(std::string const& text)
{
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<Bytef const*>(text.data()), static_cast<z_size_t>(text.size())));
}

std::string CalculateCRCAsHex(std::string const& text)
{
    return fmt::format("{:x}", CalculateCRC(text));
}

namespace detail {

std::vector<unsigned char> Md5Digest(void const* data, std::size_t size)
{
    std::vector<unsigned char> digest(MD5_DIGEST_LENGTH);
    MD5(static_cast<unsigned char const*>(data), size, digest.data());
    return digest;
}

} // namespace detail

std::string DigestToHexString(std::vector<unsigned char> const& digest)
{
    std::string text;
    text.reserve(digest.size() * 2);
    boost::algorithm::hex_lower(digest.begin(), digest.end(), std::back_inserter(text));
    return text;
}

} // namespace Halvoran::Application::Core
