#include "halvoran/application/core/Checksum.h"

#include <boost/algorithm/hex.hpp>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <iterator>
#include <memory>
#include <stdexcept>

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

namespace {

// Fetching the algorithm and making a context cost more than hashing a short
// text: the algorithm is fetched once, and each thread keeps one context.
EVP_MD const* Md5Algorithm()
{
    static std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> const md5(EVP_MD_fetch(nullptr, "MD5", nullptr),
                                                                     &EVP_MD_free);
    return md5.get();
}

EVP_MD_CTX* ThreadContext()
{
    thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> const context(EVP_MD_CTX_new(),
                                                                                       &EVP_MD_CTX_free);
    return context.get();
}

} // namespace

std::vector<unsigned char> Md5Digest(void const* data, std::size_t size)
{
    EVP_MD const* md5 = Md5Algorithm();
    EVP_MD_CTX* context = ThreadContext();
    std::vector<unsigned char> digest(16);
    unsigned int length = 0;
    if (!md5 || !context || EVP_DigestInit_ex2(context, md5, nullptr) != 1 ||
        EVP_DigestUpdate(context, data, size) != 1 || EVP_DigestFinal_ex(context, digest.data(), &length) != 1 ||
        length != digest.size())
        throw std::runtime_error("Failed to calculate MD5 digest");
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
