/*
 * Builds PTZ presets from a source profile id, a token and a friendly name, and compares and
 * orders them by token alone. It maps them to and from JSON objects keyed source_profile_id,
 * ptz_token and friendly_name.
 */
#include <halvoran/application/ptz/PtzPreset.h>

#include <utility>

namespace Halvoran::Application::Ptz {

PtzPreset::PtzPreset(std::string sourceProfileId, std::string token, std::string friendlyName)
    : m_sourceProfileId(std::move(sourceProfileId)), m_token(std::move(token)), m_friendlyName(std::move(friendlyName))
{
}

// Only the token counts: presets with equal tokens but different profiles or names compare equal,
// and sorting orders by token alone.
bool operator==(PtzPreset const& left, PtzPreset const& right) { return left.Token() == right.Token(); }
bool operator!=(PtzPreset const& left, PtzPreset const& right) { return !(left == right); }
bool operator<(PtzPreset const& left, PtzPreset const& right) { return left.Token() < right.Token(); }
bool operator<=(PtzPreset const& left, PtzPreset const& right) { return !(right < left); }
bool operator>(PtzPreset const& left, PtzPreset const& right) { return right < left; }
bool operator>=(PtzPreset const& left, PtzPreset const& right) { return !(left < right); }

void to_json(nlohmann::json& json, PtzPreset const& preset)
{
    json["source_profile_id"] = preset.SourceProfileId();
    json["ptz_token"] = preset.Token();
    json["friendly_name"] = preset.FriendlyName();
}

void from_json(nlohmann::json const& json, PtzPreset& preset)
{
    // Builds a complete new preset and then assigns it, so every member is replaced, and a throw
    // while reading leaves the old preset untouched.
    preset = nlohmann::adl_serializer<PtzPreset>::from_json(json);
}

} // namespace Halvoran::Application::Ptz

Halvoran::Application::Ptz::PtzPreset
nlohmann::adl_serializer<Halvoran::Application::Ptz::PtzPreset>::from_json(nlohmann::json const& json)
{
    // json.at throws if any of the three keys is missing, and get<std::string> throws if a value
    // is not a string; none of the three is optional.
    auto sourceProfileId = json.at("source_profile_id").get<std::string>();
    auto token = json.at("ptz_token").get<std::string>();
    auto friendlyName = json.at("friendly_name").get<std::string>();
    return {std::move(sourceProfileId), std::move(token), std::move(friendlyName)};
}

void nlohmann::adl_serializer<Halvoran::Application::Ptz::PtzPreset>::to_json(
    nlohmann::json& json, Halvoran::Application::Ptz::PtzPreset const& preset)
{
    Halvoran::Application::Ptz::to_json(json, preset);
}
