// The NVR settings document: the storage array mode, reap time and index
// timestamp, the RTSP server's connection limits, whether the web site is
// served, and a read-only list of the system's sources. It is also the
// content of the NVR settings file.
//
// ToJson writes the pending values of a settings object (and, given a
// router, the sources with their inputs, outputs and tokens); FromJson
// validates a whole document before it stages anything. Neither takes a
// lock of its own: each read or staging call of the settings object takes
// that value's lock for that call only.
#pragma once

#include <halvoran/application/core/QzRouter.h>
#include <halvoran/application/nvr/RestfulNvrSource.h>
#include <halvoran/onvif/OnvifTokens.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Halvoran::Application::NVR {

class NVRConfiguration;

struct RestfulRtspSettings {
    std::optional<std::int32_t> max_total_connections;
    std::optional<std::int32_t> max_connections_per_stream;
};

struct RestfulWebSiteSettings {
    std::optional<bool> enabled;
};

struct RestfulNvrSettings {
    // "Full Mirrored Pair" or "Basalt Mirror".
    std::optional<std::string> array_mode;
    // 0, or 3600000 to 315569260000.
    std::optional<std::uint64_t> reap_time_ms;
    std::vector<RestfulNvrSource> available_sources;
    RestfulRtspSettings rtsp_server_settings;
    RestfulWebSiteSettings website_settings;
    // "SourceTime" or "StorageTime".
    std::optional<std::string> index_mode;
};

// Writers expect every optional to be set (ToJson sets them). Readers take
// absent or null keys as unset, except "enabled" inside a present
// "website_settings".
void to_json(nlohmann::json& json, RestfulRtspSettings const& settings);
void from_json(nlohmann::json const& json, RestfulRtspSettings& settings);
void to_json(nlohmann::json& json, RestfulWebSiteSettings const& settings);
void from_json(nlohmann::json const& json, RestfulWebSiteSettings& settings);
// Also writes the constant lists "supported_array_modes" and
// "supported_index_modes", which are never read.
void to_json(nlohmann::json& json, RestfulNvrSettings const& settings);
void from_json(nlohmann::json const& json, RestfulNvrSettings& settings);

// The compact document of the settings object's pending values. With a
// router, the sources of every device but the recorder's own, sorted by id,
// with tokens from the manager when one is given; errors of the devices, the
// locators and the token manager pass out.
std::string ToJson(NVRConfiguration const& configuration, std::shared_ptr<Core::QzRouter> router,
                   std::shared_ptr<Onvif::TokenManager> tokens);

// Parses and validates the whole document, then stages every value that
// differs as a pending change; true when anything was staged. A document
// that fails (the JSON library's errors, or std::runtime_error for an
// invalid array mode, reap time or index mode, or for nesting deeper than
// Utility::Json::MaxJsonNesting levels) stages nothing.
bool FromJson(std::string const& text, NVRConfiguration& configuration);

} // namespace Halvoran::Application::NVR
