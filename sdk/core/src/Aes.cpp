/*
 * Encrypts a text into bytes and decrypts bytes back into a text with AES-256 in CBC mode through
 * OpenSSL's EVP interface, using EVP's default block padding. Each call creates its own cipher
 * context and holds it in a unique_ptr, so the context is freed on return and also when any failed
 * EVP step throws a runtime_error. Only CBC with a 16-byte IV and a 32-byte key is instantiated at
 * the bottom, so callers must use exactly those sizes.
 */
#include <halvoran/encoding/internal/Aes.h>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace Halvoran::Encoding::Internal {

namespace {

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// Maps the mode to an EVP cipher; the static_assert turns any mode other than CBC into a compile
// error rather than a wrong cipher at run time.
template <AesEcryptType Mode>
EVP_CIPHER const* Cipher()
{
    static_assert(Mode == AesEcryptType::Cbc, "only CBC is offered");
    return EVP_aes_256_cbc();
}

} // namespace

template <AesEcryptType Mode, std::size_t IvSize, std::size_t KeySize>
std::vector<std::uint8_t> AesEncrypt(std::string const& text, std::array<std::uint8_t, KeySize> const& key,
                                     std::array<std::uint8_t, IvSize> const& iv)
{
    Context context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), Cipher<Mode>(), nullptr, key.data(), iv.data()) != 1)
        throw std::runtime_error("EVP_EncryptInit_ex failed");
    // Padding adds 1 to 16 bytes, so the input size plus one block always fits. For example, a
    // 20-byte text becomes 32 bytes, and a 32-byte text becomes 48 because a full padding block is
    // added.
    std::vector<std::uint8_t> out(text.size() + 16);
    int length = 0;
    if (EVP_EncryptUpdate(context.get(), out.data(), &length, reinterpret_cast<unsigned char const*>(text.data()),
                          static_cast<int>(text.size())) != 1)
        throw std::runtime_error("EVP_EncryptUpdate failed");
    int finalLength = 0;
    // Final writes the padded last block straight after the bytes Update produced, which is why it
    // is given out.data() + length.
    if (EVP_EncryptFinal_ex(context.get(), out.data() + length, &finalLength) != 1)
        throw std::runtime_error("EVP_EncryptFinal_ex failed");
    out.resize(static_cast<std::size_t>(length + finalLength));
    return out;
}

template <AesEcryptType Mode, std::size_t IvSize, std::size_t KeySize>
std::string AesDecrypt(std::vector<std::uint8_t> const& ciphertext, std::array<std::uint8_t, KeySize> const& key,
                       std::array<std::uint8_t, IvSize> const& iv)
{
    Context context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), Cipher<Mode>(), nullptr, key.data(), iv.data()) != 1)
        throw std::runtime_error("EVP_DecryptInit_ex failed");
    // EVP may write up to one block more than its input during Update, so the buffer gets 16 bytes
    // of headroom; the resize below trims it to the real plaintext length.
    std::string out(ciphertext.size() + 16, '\0');
    auto* buffer = reinterpret_cast<unsigned char*>(out.data());
    int length = 0;
    if (EVP_DecryptUpdate(context.get(), buffer, &length, ciphertext.data(), static_cast<int>(ciphertext.size())) != 1)
        throw std::runtime_error("EVP_DecryptUpdate failed");
    int finalLength = 0;
    // Final checks the padding, so a wrong key or IV, or damaged ciphertext, usually fails here
    // and throws instead of returning garbage.
    if (EVP_DecryptFinal_ex(context.get(), buffer + length, &finalLength) != 1)
        throw std::runtime_error("EVP_DecryptFinal_ex failed");
    out.resize(static_cast<std::size_t>(length + finalLength));
    return out;
}

// The explicit instantiations are the only definitions emitted, because the template bodies live
// in this source file.
template std::vector<std::uint8_t> AesEncrypt<AesEcryptType::Cbc, 16, 32>(std::string const&,
                                                                          std::array<std::uint8_t, 32> const&,
                                                                          std::array<std::uint8_t, 16> const&);
template std::string AesDecrypt<AesEcryptType::Cbc, 16, 32>(std::vector<std::uint8_t> const&,
                                                            std::array<std::uint8_t, 32> const&,
                                                            std::array<std::uint8_t, 16> const&);

} // namespace Halvoran::Encoding::Internal
