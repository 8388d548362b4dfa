#include "qor/hash/Md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qor::hash {

Md5::Md5(boost::string_view data) : Md5(data.data(), data.size()) {}

Md5::Md5(void const* data, std::size_t size)
{
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest_.data(), &length, EVP_md5(), nullptr) != 1 || length != digest_.size())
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
