// QzLogSeverity: the severities of the SDK's log records, with their text,
// stream and JSON forms. A larger value is more severe; a record of
// severity s is written only when the log's GetMaxSeverity() <= s.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Halvoran::Application::Core {

enum QzLogSeverity : std::uint32_t {
    QZLS_DEBUG = 0,
    QZLS_INFO = 1,
    QZLS_WARN = 2,
    QZLS_ERROR = 3,
    QZLS_SYSLOG = 4,
};

// "debug", "info", "warning", "error" or "syslog" in any case; throws
// std::runtime_error for any other text.
QzLogSeverity ToQzLogSeverity(std::string const& text);

// Writes "QzLogSeverity::QZLS_DEBUG" and so on; "?" for other values.
std::ostream& operator<<(std::ostream& stream, QzLogSeverity severity);

// Written as "Debug", "Info", "Warning", "Error" or "Syslog"; read back in
// any case. Both throw std::runtime_error for values they do not know.
void to_json(nlohmann::json& json, QzLogSeverity const& severity);
void from_json(nlohmann::json const& json, QzLogSeverity& severity);

} // namespace Halvoran::Application::Core
