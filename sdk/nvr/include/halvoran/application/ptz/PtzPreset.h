// PtzPreset: a stored camera position known by its token. Presets compare
// and order by token alone. A plain value.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Halvoran::Application::Ptz {

class PtzPreset {
public:
    PtzPreset(std::string sourceProfileId, std::string token, std::string friendlyName);

    std::string const& SourceProfileId() const { return m_sourceProfileId; }
    std::string const& Token() const { return m_token; }
    std::string const& FriendlyName() const { return m_friendlyName; }

private:
    std::string m_sourceProfileId;
    std::string m_token;
    std::string m_friendlyName;
};

bool operator==(PtzPreset const& left, PtzPreset const& right);
bool operator!=(PtzPreset const& left, PtzPreset const& right);
// Byte order of the tokens.
bool operator<(PtzPreset const& left, PtzPreset const& right);
bool operator<=(PtzPreset const& left, PtzPreset const& right);
bool operator>(PtzPreset const& left, PtzPreset const& right);
bool operator>=(PtzPreset const& left, PtzPreset const& right);

// Sets "source_profile_id", "ptz_token" and "friendly_name" on a null or
// object value (other members stay).
void to_json(nlohmann::json& json, PtzPreset const& preset);
// Needs the three keys as strings, in that order; the target changes only
// when all have been read.
void from_json(nlohmann::json const& json, PtzPreset& preset);

} // namespace Halvoran::Application::Ptz

// Presets have no default value, so lists of them are read through this.
template <>
struct nlohmann::adl_serializer<Halvoran::Application::Ptz::PtzPreset> {
    static Halvoran::Application::Ptz::PtzPreset from_json(nlohmann::json const& json);
    static void to_json(nlohmann::json& json, Halvoran::Application::Ptz::PtzPreset const& preset);
};
