// Ownership of OpenSSL memory objects (BIO) through std::unique_ptr, and
// reading one back as text.
#pragma once

#include <qor/protocol/Export.h>

#include <memory>
#include <string>

struct bio_st;

namespace qor::protocol::network::ssl {

// A std::unique_ptr deleter that calls `fn` on the pointer.
template <typename F, F fn>
struct DeleterFromFn {
    template <typename T>
    void operator()(T* pointer) const noexcept
    {
        fn(pointer);
    }
};

QOR_PROTOCOL_API void BioFree(bio_st* bio) noexcept;

using Bio = std::unique_ptr<bio_st, DeleterFromFn<decltype(&BioFree), &BioFree>>;

// At most the first 4,095 bytes of `bio`; std::runtime_error "Failed to parse
// openssl BIO string" when nothing can be read.
QOR_PROTOCOL_API std::string BioToString(Bio const& bio);

} // namespace qor::protocol::network::ssl
