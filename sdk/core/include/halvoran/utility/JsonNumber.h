// Numbers read from JSON values as the JSON library converts them (a
// fraction cut off, integers narrowed modulo the target's range, booleans
// where the library takes them), except that a floating-point number the
// target type cannot hold is refused: C++ leaves that conversion undefined.
// The refusal is the library's out_of_range error 406, so callers that handle
// the library's errors handle it too.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace Halvoran::Utility::Json {

template <typename T>
T GetNumber(nlohmann::json const& value)
{
    static_assert(std::is_arithmetic_v<T>);
    if (value.is_number_float()) {
        auto const number = value.get<double>();
        bool fits = true;
        if constexpr (std::is_integral_v<T>) {
            double const bound = std::ldexp(1.0, std::numeric_limits<T>::digits);
            fits = std::trunc(number) >= (std::is_signed_v<T> ? -bound : 0.0) && number < bound;
        } else {
            fits = std::fabs(number) <= static_cast<double>(std::numeric_limits<T>::max());
        }
        if (!fits) {
            throw nlohmann::json::out_of_range::create(406, "number overflow converting " + value.dump(), &value);
        }
    }
    return value.get<T>();
}

// Empty when object is not a JSON object, lacks the member or holds null.
template <typename T>
std::optional<T> GetOptionalNumber(nlohmann::json const& object, std::string const& name)
{
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto const member = object.find(name);
    if (member == object.end() || member->is_null()) {
        return std::nullopt;
    }
    return GetNumber<T>(*member);
}

template <typename T>
T GetNumberIfPresent(nlohmann::json const& object, std::string const& name, T defaultValue)
{
    return GetOptionalNumber<T>(object, name).value_or(defaultValue);
}

// An array of numbers, element by element (the library's type error 302 for
// anything but an array).
template <typename T>
std::vector<T> GetNumbers(nlohmann::json const& array)
{
    if (!array.is_array()) {
        return array.get<std::vector<T>>();
    }
    std::vector<T> numbers;
    numbers.reserve(array.size());
    for (auto const& element : array) {
        numbers.push_back(GetNumber<T>(element));
    }
    return numbers;
}

} // namespace Halvoran::Utility::Json
