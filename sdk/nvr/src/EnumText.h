// JSON texts of small enumerations: a table of (value, text) rows shared by
// the reader and the writer of each enumeration.
#pragma once

#include <halvoran/utility/JsonNesting.h>

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace Halvoran::Application::detail {

template <typename Enum, std::size_t N>
using EnumTexts = std::array<std::pair<Enum, char const*>, N>;

// A known value replaces the JSON value by its text; any other value leaves
// it as it was, so a fresh value stays null.
template <typename Enum, std::size_t N>
void WriteEnumText(nlohmann::json& json, Enum value, EnumTexts<Enum, N> const& texts)
{
    for (auto const& [known, text] : texts) {
        if (known == value) {
            json = text;
            return;
        }
    }
}

// The row whose text equals the JSON value (a JSON string, case-sensitive);
// no match throws std::runtime_error with `what` and the compact JSON text.
template <typename Enum, std::size_t N>
Enum ReadEnumText(nlohmann::json const& json, EnumTexts<Enum, N> const& texts, char const* what)
{
    if (json.is_string()) {
        auto const& text = json.get_ref<std::string const&>();
        for (auto const& [value, known] : texts) {
            if (text == known) {
                return value;
            }
        }
    }
    // The text of a value too deep to write is the nesting error.
    Utility::Json::CheckJsonNesting(json);
    throw std::runtime_error(std::string(what) + json.dump());
}

// The text of a known value, else fallback.
template <typename Enum, std::size_t N>
char const* EnumTextOr(Enum value, EnumTexts<Enum, N> const& texts, char const* fallback)
{
    for (auto const& [known, text] : texts) {
        if (known == value) {
            return text;
        }
    }
    return fallback;
}

} // namespace Halvoran::Application::detail
