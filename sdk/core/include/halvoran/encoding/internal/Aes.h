// AES through OpenSSL's EVP interface. Only CBC with a 16-byte IV and a
// 32-byte key is instantiated. Failures throw std::runtime_error naming the
// EVP step that failed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Halvoran::Encoding::Internal {

enum class AesEcryptType : std::int32_t {
    Ecb = 1,
    Cbc = 2,
};

// PKCS#7 padding stays on: the result is the next multiple of 16 above the
// text's length.
template <AesEcryptType Mode, std::size_t IvSize, std::size_t KeySize>
std::vector<std::uint8_t> AesEncrypt(std::string const& text, std::array<std::uint8_t, KeySize> const& key,
                                     std::array<std::uint8_t, IvSize> const& iv);

template <AesEcryptType Mode, std::size_t IvSize, std::size_t KeySize>
std::string AesDecrypt(std::vector<std::uint8_t> const& ciphertext, std::array<std::uint8_t, KeySize> const& key,
                       std::array<std::uint8_t, IvSize> const& iv);

extern template std::vector<std::uint8_t> AesEncrypt<AesEcryptType::Cbc, 16, 32>(
    std::string const&, std::array<std::uint8_t, 32> const&, std::array<std::uint8_t, 16> const&);
extern template std::string AesDecrypt<AesEcryptType::Cbc, 16, 32>(
    std::vector<std::uint8_t> const&, std::array<std::uint8_t, 32> const&, std::array<std::uint8_t, 16> const&);

} // namespace Halvoran::Encoding::Internal
