#include "qor/hash/Md5.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace qor::hash {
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

Md5::Md5(boost::string_view data) : Md5(data.data(), data.size()) {}

Md5::Md5(void const* data, std::size_t size)
{
    EVP_MD const* md5 = Md5Algorithm();
    EVP_MD_CTX* context = ThreadContext();
    unsigned int length = 0;
    if (!md5 || !context || EVP_DigestInit_ex2(context, md5, nullptr) != 1 ||
        EVP_DigestUpdate(context, data, size) != 1 || EVP_DigestFinal_ex(context, digest_.data(), &length) != 1 ||
        length != digest_.size())
        throw std::runtime_error("Failed to compute the MD5 digest");
}

std::string Md5::GetHexString() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest_.size());
    for (unsigned char byte : digest_) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

} // namespace qor::hash
