// Member readers shared by the Tallow records: each fetches a required key
// with the JSON library's throwing access and converts it by the member's
// rules, so a missing key, a non-object and a wrong kind raise the
// library's own errors (a floating number beyond the member's range too).
#pragma once

#include <halvoran/utility/JsonNumber.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Halvoran::Modules::Tallow::detail {

inline std::string ReadString(nlohmann::json const& json, char const* key) { return json.at(key).get<std::string>(); }

inline bool ReadBool(nlohmann::json const& json, char const* key) { return json.at(key).get<bool>(); }

// Any JSON number, not a boolean.
inline std::uint64_t ReadUnsigned64(nlohmann::json const& json, char const* key)
{
    return Utility::Json::GetNumber<std::uint64_t>(json.at(key));
}

// Any JSON number (negative values wrap) or a boolean.
inline std::uint32_t ReadUnsigned32(nlohmann::json const& json, char const* key)
{
    return Utility::Json::GetNumber<std::uint32_t>(json.at(key));
}

// Any JSON number or a boolean.
inline std::int32_t ReadSigned32(nlohmann::json const& json, char const* key) { return Utility::Json::GetNumber<int>(json.at(key)); }

// Any JSON number, not a boolean.
inline std::int32_t ReadSigned32NotBoolean(nlohmann::json const& json, char const* key)
{
    return static_cast<std::int32_t>(Utility::Json::GetNumber<std::int64_t>(json.at(key)));
}

} // namespace Halvoran::Modules::Tallow::detail
