// Optional members of JSON objects: an absent member and a member holding
// null read alike as "no value", and an empty optional is not written.
// Conversions are the JSON library's own, except that a floating-point
// number a numeric type cannot hold is refused (see JsonNumber.h); the
// library's errors pass to the caller. A JSON value must not be changed by one thread while another
// uses it.
#pragma once

#include "halvoran/utility/JsonNumber.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <type_traits>

namespace Halvoran::Utility::Json {

// Empty when object is not a JSON object, lacks the member or holds null.
template <typename T>
std::optional<T> GetOptionalAttribute(nlohmann::json const& object, std::string const& name)
{
    if (!object.is_object())
        return std::nullopt;
    auto const member = object.find(name);
    if (member == object.end() || member->is_null())
        return std::nullopt;
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
        return GetNumber<T>(*member);
    else
        return member->template get<T>();
}

// The member's value, or defaultValue where GetOptionalAttribute gives none.
template <typename T>
T GetAttributeIfPresent(nlohmann::json const& object, std::string const& name, T const& defaultValue)
{
    if (auto value = GetOptionalAttribute<T>(object, name))
        return std::move(*value);
    return defaultValue;
}

// Pushes {name, value} when value is set: an object, or null (made an
// object first), gains the member (one that exists keeps its old value); an
// array gains the pair as an element; any other JSON type throws the
// library's type error 308.
template <typename T>
void AddOptionalAttribute(nlohmann::json& object, std::string const& name, std::optional<T> const& value)
{
    if (!value)
        return;
    // The library's push_back would make null an array of pairs.
    if (object.is_null())
        object = nlohmann::json::object();
    object.push_back({name, nlohmann::json(*value)});
}

} // namespace Halvoran::Utility::Json
