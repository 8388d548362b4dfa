// The EVP layer re-creates its provider context on every initialisation,
// which costs as much as hashing a short text; the plain MD5 functions,
// deprecated in OpenSSL 3 but kept, do not.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "qor/hash/Md5.h"

#include <openssl/md5.h>

#include <tuple>

namespace qor::hash {

Md5::Md5(boost::string_view data) : Md5(data.data(), data.size()) {}

Md5::Md5(void const* data, std::size_t size)
{
    static_assert(std::tuple_size_v<Digest> == MD5_DIGEST_LENGTH);
    MD5(static_cast<unsigned char const*>(data), size, digest_.data());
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
