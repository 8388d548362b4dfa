/*
 * Gives each target string a short token and maps tokens back to targets. It also converts disk
 * slot numbers to and from storage configuration tokens. TokenManager keeps two maps under one
 * mutex, target to token and token to target, and CreateToken fills them together, so every stored
 * token resolves to one target. GetDeviceIdFromToken resolves a token through the manager and
 * takes the first path part of the target. The slot conversions need no manager: a token is a
 * fixed prefix followed by the decimal slot.
 */
#include <halvoran/onvif/OnvifTokens.h>

#include <halvoran/application/core/Checksum.h>
#include <halvoran/application/core/QzTarget.h>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace Halvoran::Onvif {

namespace {

constexpr std::string_view STORAGE_TOKEN_PREFIX = "StorageConfigurationToken";
// Hashes tried per target before giving up: the target itself, then the target with one to four
// trailing 'A' characters.
constexpr int TOKEN_ATTEMPTS = 5;

} // namespace

std::shared_ptr<TokenManager> TokenManager::Create(std::size_t maxTargets)
{
    return std::shared_ptr<TokenManager>(new TokenManager(maxTargets));
}

TokenManager::TokenManager(std::size_t maxTargets) : m_maxTargets(maxTargets) {}

std::string TokenManager::CreateToken(std::string const& target)
{
    std::lock_guard lock(m_mutex);
    // A known target gets its existing token back even when the map is full, so looking up a
    // registered target never throws.
    if (auto const known = m_targetToToken.find(target); known != m_targetToToken.end()) {
        return known->second;
    }
    if (m_targetToToken.size() >= m_maxTargets) {
        throw TokenConversionException("Token map is full");
    }
    // A collision changes only what is hashed, never the recorded target.
    std::string input = target;
    // The 'A' is appended only after an attempt collides, so attempt 0 hashes the target
    // unchanged: "cam", then "camA", up to "camAAAA".
    for (int attempt = 0; attempt < TOKEN_ATTEMPTS; ++attempt, input.push_back('A')) {
        auto token = Application::Core::CalculateCRCAsHex(input);
        if (!m_tokenToTarget.contains(token)) {
            m_tokenToTarget.emplace(token, target);
            m_targetToToken.emplace(target, token);
            return token;
        }
    }
    throw TokenConversionException("Could not generate token, too many hash collisions.");
}

// Lookup and registration are one step here: asking for an unknown target's token registers it,
// and this can throw when the map is full.
std::string TokenManager::GetTokenForTarget(std::string const& target) { return CreateToken(target); }

std::optional<std::string> TokenManager::GetTargetForToken(std::string const& token) const
{
    std::lock_guard lock(m_mutex);
    auto const found = m_tokenToTarget.find(token);
    if (found == m_tokenToTarget.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> GetDeviceIdFromToken(TokenManager& manager, std::string const& token)
{
    auto const target = manager.GetTargetForToken(token);
    if (!target) {
        return std::nullopt;
    }
    Application::Core::QzTarget const split(*target, true);
    // A target with no path parts yields an empty string, not nullopt; nullopt means only that the
    // token is unknown.
    return split.PathParts().empty() ? std::string() : split.PathParts().front();
}

std::string DiskSlotToStorageConfigurationToken(std::size_t slot)
{
    return std::string(STORAGE_TOKEN_PREFIX) + std::to_string(slot);
}

std::size_t StorageConfigurationTokenToDiskSlot(std::string const& token)
{
    if (std::string_view(token).substr(0, STORAGE_TOKEN_PREFIX.size()) != STORAGE_TOKEN_PREFIX) {
        throw TokenConversionException("Invalid StorageConfigurationToken (Token prefix did not match)");
    }
    auto const digits = std::string_view(token).substr(STORAGE_TOKEN_PREFIX.size());
    // Digits alone: no sign, blank or trailing text, so every slot has one
    // token and a malformed token never names some other disk.
    bool const digitsOnly = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!digitsOnly) {
        throw TokenConversionException(
            "Invalid StorageConfigurationToken (Token does not contain a numeric slot index)");
    }
    std::size_t slot = 0;
    // The digits were checked above, so out of range is the only failure left; twenty-one nines,
    // for example, exceed a 64-bit size_t.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), slot).ec == std::errc::result_out_of_range) {
        throw TokenConversionException("Invalid StorageConfigurationToken (Token contains a slot index that cannot "
                                       "be represented as a std::size_t)");
    }
    return slot;
}

} // namespace Halvoran::Onvif
