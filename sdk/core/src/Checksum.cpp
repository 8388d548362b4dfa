#include "halvoran/application/core/Checksum.h"

#include <boost/algorithm/hex.hpp>
#include <boost/crc.hpp>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <iterator>
#include <memory>
#include <stdexcept>

namespace Halvoran::Application::Core {

std::uint32_t CalculateCRC(std::string const& text)
{
    boost::crc_32_type crc;
    crc.process_bytes(text.data(), text.size());
    return crc.checksum();
}

std::string CalculateCRCAsHex(std::string const& text)
{
    return fmt::format("{:x}", CalculateCRC(text));
}

namespace detail {

std::vector<unsigned char> Md5Digest(void const* data, std::size_t size)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data, size) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        throw std::runtime_error("Failed to calculate MD5 digest");
    digest.resize(length);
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
