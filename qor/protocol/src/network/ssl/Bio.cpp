/*
 * Frees OpenSSL BIOs through a deleter and copies a BIO's readable content into a string.
 */
#include "qor/protocol/network/ssl/Bio.h"

#include <openssl/bio.h>

#include <stdexcept>

namespace qor::protocol::network::ssl {

void BioFree(bio_st* bio) noexcept
{
    BIO_free(bio);
}

std::string BioToString(Bio const& bio)
{
    char text[4096];
    // One read of at most 4095 bytes; an empty or failed read throws.
    int const read = BIO_read(bio.get(), text, sizeof text - 1);
    if (read <= 0)
        throw std::runtime_error("Failed to parse openssl BIO string");
    return std::string(text, static_cast<std::size_t>(read));
}

} // namespace qor::protocol::network::ssl
