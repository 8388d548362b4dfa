/*
 * Compares and serialises PTZ vectors whose pan, tilt and zoom are each optional. Only present
 * components are written, and only keys that exist are read.
 */
#include <halvoran/application/ptz/PtzVector.h>

#include <halvoran/utility/JsonNumber.h>

namespace Halvoran::Application::Ptz {

namespace {

bool SameComponent(std::optional<float> const& left, std::optional<float> const& right)
{
    if (left.has_value() != right.has_value()) {
        return false;
    }
    // Two absent components count as equal; two present ones are compared as floats exactly, with
    // no tolerance.
    return !left || *left == *right;
}

void WriteComponent(nlohmann::json& json, char const* key, std::optional<float> const& component)
{
    if (component) {
        json[key] = static_cast<double>(*component);
    }
}

void ReadComponent(nlohmann::json const& json, char const* key, std::optional<float>& component)
{
    auto const member = json.find(key);
    if (member != json.end()) {
        // An absent key leaves the component as it was, so reading into a reused vector can keep
        // its old values.
        component = Utility::Json::GetNumber<float>(*member);
    }
}

} // namespace

bool operator==(PtzVector const& left, PtzVector const& right)
{
    return SameComponent(left.pan, right.pan) && SameComponent(left.tilt, right.tilt) &&
           SameComponent(left.zoom, right.zoom);
}

bool operator!=(PtzVector const& left, PtzVector const& right) { return !(left == right); }

void to_json(nlohmann::json& json, PtzVector const& vector)
{
    WriteComponent(json, "pan", vector.pan);
    WriteComponent(json, "tilt", vector.tilt);
    WriteComponent(json, "zoom", vector.zoom);
}

void from_json(nlohmann::json const& json, PtzVector& vector)
{
    // Input that is not an object is ignored, leaving the vector unchanged rather than throwing.
    if (!json.is_object()) {
        return;
    }
    ReadComponent(json, "pan", vector.pan);
    ReadComponent(json, "tilt", vector.tilt);
    ReadComponent(json, "zoom", vector.zoom);
}

} // namespace Halvoran::Application::Ptz
