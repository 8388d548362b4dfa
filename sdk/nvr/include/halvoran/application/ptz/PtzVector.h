// PtzVector: a pan/tilt/zoom position or movement whose components may each
// be absent, with its comparison and JSON form. A plain value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace Halvoran::Application::Ptz {

struct PtzVector {
    std::optional<float> pan;
    std::optional<float> tilt;
    std::optional<float> zoom;
};

// Component by component: both unset, or both set and equal as floats (so a
// NaN never equals anything).
bool operator==(PtzVector const& left, PtzVector const& right);
bool operator!=(PtzVector const& left, PtzVector const& right);

// Sets "pan", "tilt" and "zoom" for the components that are set, widened to
// double; a vector without components leaves the JSON value as it was. A
// value that is neither null nor an object is the JSON library's type error
// 305.
void to_json(nlohmann::json& json, PtzVector const& vector);
// For an object, each of the three keys present is read as a number (or
// boolean) and sets its component; absent keys, and every key of a value
// that is not an object, leave the components as they were.
void from_json(nlohmann::json const& json, PtzVector& vector);

} // namespace Halvoran::Application::Ptz
