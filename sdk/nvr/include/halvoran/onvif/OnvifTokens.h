// ONVIF tokens: short opaque texts by which ONVIF clients address inputs,
// outputs and storage configurations, mapped to and from the system's
// target texts.
//
// TokenManager is a two-way map, shared through std::shared_ptr and safe to
// use from any thread (one mutex guards both maps). A target's token is the
// CRC-32 of its text in lower-case hexadecimal; when that token is taken, the
// text with one, two, ... four "A" appended is hashed instead. A pair, once
// made, lasts as long as the manager, so the map holds at most
// `maxTargets` targets (DEFAULT_MAX_TARGETS unless Create is told
// otherwise); a new target beyond that is refused.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace Halvoran::Onvif {

class TokenConversionException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TokenManager {
public:
    static constexpr std::size_t DEFAULT_MAX_TARGETS = 1 << 20;

    static std::shared_ptr<TokenManager> Create(std::size_t maxTargets = DEFAULT_MAX_TARGETS);
    TokenManager(TokenManager const&) = delete;
    TokenManager& operator=(TokenManager const&) = delete;

    // The target's token, made and recorded on first use. Throws
    // TokenConversionException "Could not generate token, too many hash
    // collisions." when five candidates are taken, and "Token map is full"
    // when a new target would exceed the limit; the maps are unchanged then.
    std::string CreateToken(std::string const& target);
    // Exactly CreateToken.
    std::string GetTokenForTarget(std::string const& target);
    // The target recorded for the token, if any.
    std::optional<std::string> GetTargetForToken(std::string const& token) const;

private:
    explicit TokenManager(std::size_t maxTargets);

    std::size_t const m_maxTargets;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_targetToToken;
    std::unordered_map<std::string, std::string> m_tokenToTarget;
};

// The first "/"-separated part of the token's target ("" for an empty
// target), or nothing for a token never made.
std::optional<std::string> GetDeviceIdFromToken(TokenManager& manager, std::string const& token);

// "StorageConfigurationToken" followed by the slot in decimal.
std::string DiskSlotToStorageConfigurationToken(std::size_t slot);
// The slot of such a token. Anything but the exact prefix followed by
// decimal digits alone that fit std::size_t throws TokenConversionException.
std::size_t StorageConfigurationTokenToDiskSlot(std::string const& token);

} // namespace Halvoran::Onvif
