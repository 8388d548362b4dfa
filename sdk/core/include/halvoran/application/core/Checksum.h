// CRC-32 of a text, MD5 digests and the hexadecimal form of a digest.
// Stateless; safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

// The standard CRC-32 (ISO-HDLC, Ethernet, zlib): 0 for an empty text.
std::uint32_t CalculateCRC(std::string const& text);
// Lower-case hexadecimal without leading zeros or prefix; 0 gives "0".
std::string CalculateCRCAsHex(std::string const& text);

namespace detail {
std::vector<unsigned char> Md5Digest(void const* data, std::size_t size);
}

// The 16-byte MD5 digest (RFC 1321) of the bytes of a contiguous text.
template <typename TString>
std::vector<unsigned char> Md5Digest(TString const& text)
{
    return detail::Md5Digest(text.data(), text.size() * sizeof(*text.data()));
}

// Two lower-case hexadecimal digits per byte.
std::string DigestToHexString(std::vector<unsigned char> const& digest);

} // namespace Halvoran::Application::Core
